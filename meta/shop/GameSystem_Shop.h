// The shop sub-system behind the shop page: generates the daily-shop and
// gold-shop rows (kept in the shop record, so they stay the same all day and
// across restarts), opens the levelled chip boxes, builds the per-box
// lotteries and the chip lists by quality when the tables load, answers the
// shop's red dot, refills the advertisement counters on a refresh by
// advertisement and resets the per-day counters at the new day.
//
// Everything it must keep lives in the shop record ("ShopData"); the save
// module's periodic and quit saves write it, except a box opening, which is
// saved together with the chips it grants. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/records/ItemConfig.h"
#include "config/records/RoleBoxLevelConfig.h"
#include "config/records/ShopBoxConfig.h"
#include "framework/core/BaseSubSystem.h"
#include "player/save/SaveRecords.h"

struct LotteryData {
    float Weight = 0.0f;
    int Quality = 0;
};

class GameSystem_Shop : public BaseSubSystem<GameSystem_Shop> {
public:
    // Counters of the shop record after a refresh of the daily shop by advertisement.
    static constexpr int kAdsCountAfterRefresh = 3;

    void InitSystem() override;
    void ReleaseSystem() override;
    void OnPlayerDataLoad(GameSaveData*) override {}
    void OnDataTableLoaded() override;
    void OnNewDayReset() override;

    // Today's daily rows, generated on first demand (and kept in the record).
    std::vector<ShopItemData>& GetDailyShopItems();
    // Today's gold rows, generated on first demand.
    std::vector<ShopItemData>& GetGoldenShopItems();
    // A fresh row made from one configuration row (the successor of a bought
    // row), for the slot `index`; nothing when the row, its drop or the draw
    // is missing.
    std::optional<ShopItemData> GetShopDailyItemById(const std::string& id, int index);
    std::optional<ShopItemData> GetShopGoldenItemById(const std::string& id, int index);

    // One opening of a levelled chip box: draws the chips of the box level
    // the opening count gives, then, when `pay` is given, lets it charge the
    // price (false: nothing happens), counts the opening and credits the
    // chips, queued for the reward popup. The count, the payment and the
    // chips are saved together. False, with nothing charged, counted or
    // granted, when the opening would grant nothing.
    bool GetTowerChip(const cfg::ShopBoxConfig& box, const std::function<bool()>& pay = {});
    // One opening of a small box, `count` draws: each draws a quality and a
    // count from the box's lotteries and one chip of that quality; then, when
    // `pay` is given, lets it charge (false: nothing happens), counts the
    // opening for the day and credits the chips, queued for the reward popup,
    // all saved together. False, with nothing charged or counted, when no
    // draw gives a chip.
    bool OpenSmallBox(const cfg::ShopBoxConfig& box, int count, const std::function<bool()>& pay = {});
    // The box level row for a number of earlier openings; past the last row
    // the last row; null without rows.
    static const cfg::RoleBoxLevelConfig* LevelRowForOpenings(int openings);

    // A draw from a box's quality / count lottery; -1 when none.
    int GetQualityByBoxType(const std::string& boxId);
    int GetCountByBoxType(const std::string& boxId);

    // (10 - discount) tenths of the price, rounded up; never below 0.
    static int DiscountedPrice(int count, int discount);

    // Some RoleBox box has a free opening left today.
    bool CanSummonReward() const;
    // The shop's red dot: a free RoleBox opening, an advertisement purchase
    // left, or a chapter box of a passed level not yet claimed.
    bool CanGetReward() const;

    const std::map<int, std::vector<const cfg::ItemConfig*>>& RoleChipConfigList() const { return m_RoleChipConfigList; }
    const std::map<std::string, std::vector<LotteryData>>& BoxLotteries() const { return m_BoxLotteryDataDic; }
    const std::map<std::string, std::vector<LotteryData>>& BoxCountLotteries() const {
        return m_BoxLotteryDataCountDic;
    }

private:
    void CalculateLotteryItems();
    void InitRoleChipData();
    void Internal_GetDailyShopItems();
    void OnRequestAdsUpdateNextShopRequestCallback();
    static int Draw(const std::map<std::string, std::vector<LotteryData>>& lists, const std::string& boxId);

    std::map<std::string, std::vector<LotteryData>> m_BoxLotteryDataDic;
    std::map<std::string, std::vector<LotteryData>> m_BoxLotteryDataCountDic;
    std::map<int, std::vector<const cfg::ItemConfig*>> m_RoleChipConfigList;
    std::vector<ShopItemData> m_ShopDailyItems;
    bool m_listening = false;
};

struct MetaShop {
    // Puts the shop in its sub-system slot and points the shop's red dot at it.
    static void Install();
};
