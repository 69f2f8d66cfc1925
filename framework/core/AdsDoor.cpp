/*
 * Builds the placements that depend on a slot, box, item or task, and holds the single service
 * pointer behind AdsDoor. Get falls back to a shared do-nothing instance, so callers need no null
 * check.
 */
#include "framework/core/AdsDoor.h"

namespace Quarn {

namespace AdPlacements {
namespace {
std::string HandSlotId(int handSlot) {
    static const char* const kIds[] = {"GridinGameA", "GridinGameB", "GridinGameC", "GridinGameD"};
    // The range test comes before the index, so slot -1 or 4 gives an empty id instead of reading
    // outside kIds.
    return handSlot >= 0 && handSlot < 4 ? kIds[handSlot] : "";
}
}  // namespace

AdPlacement EndDragTower(int handSlot) { return {"ads_end_drag_tower", HandSlotId(handSlot)}; }
AdPlacement ClickBuyTower(int handSlot) { return {"ads_click_buy_tower_number", HandSlotId(handSlot)}; }
AdPlacement ShopBox(int boxId) { return {"ads_box_reward_ " + std::to_string(boxId), "ChapterPack"}; }
AdPlacement DailyShopItem(int configId, int shopdailyGenre) {
    const char* id = shopdailyGenre == 2 ? "StoreDiamond" : shopdailyGenre == 1 ? "StoreCoin" : "";
    return {"ads_daily_reward_" + std::to_string(configId), id};
}
AdPlacement Task(const std::string& taskId) { return {"ads_task_" + taskId, "TaskAd"}; }
}  // namespace AdPlacements

namespace {
IAdsService& Closed() {
    static IAdsService none;
    return none;
}
// Returns a reference to the pointer itself so that Open can assign through it.
IAdsService*& Current() {
    static IAdsService* s = nullptr;
    return s;
}
}  // namespace

IAdsService& AdsDoor::Get() { return Current() ? *Current() : Closed(); }
void AdsDoor::Open(IAdsService* service) { Current() = service; }
bool AdsDoor::IsOpen() { return Current() != nullptr; }

}  // namespace Quarn
