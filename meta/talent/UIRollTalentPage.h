// The talent roll page (UI_RollTalentPage, 10100): a castle of floors that
// grows upward, three slots a floor, each slot a property type drawn by
// weight (or empty). A new floor is bought for the price of TblRollTalentLevel;
// a floor's unlocked slots are re-rolled for a price set by how many are
// locked (two or more locked cost the same, three locked cannot re-roll);
// equal types on a floor raise each other by the pair or three-of-a-kind rate.
// Only the floors in view exist (a virtual list over an overlap tree). Every
// payment is all or nothing through the run currencies and the main save
// record is written with it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "framework/ui/UIPageBase.h"
#include "framework/ui/VirtualLayout.h"

namespace engine {
class Image;
class Text;
class RectTransform;
class ScrollRect;
class ClipAnimation;
}  // namespace engine
class UITweenButton;
class ImageModel;
class CurrencyStructWeight;

struct BottomToTopWeight {
    engine::Vector2 size;  // width, height of a floor
    float spaceY = 0.0f;
    float paddingTop = 0.0f;
    float paddingBottom = 0.0f;

    float Height(int floors) const {
        if (floors <= 0) return paddingBottom + paddingTop;
        return paddingBottom + paddingTop + spaceY * static_cast<float>(floors - 1) + size.y * static_cast<float>(floors);
    }
    // Floor i counted from the bottom, as {x, y, width, height}.
    engine::Rect FloorRect(int i) const {
        return {0.0f, paddingBottom + (size.y + spaceY) * static_cast<float>(i), size.x, size.y};
    }
};

class UIRollTalentSlot : public engine::Component {
public:
    static constexpr int kTurns = 4;
    static constexpr float kSpinSeconds = 0.6f;

    UIRollTalentSlot();
    UIRollTalentSlot(const UIRollTalentSlot& o);
    ~UIRollTalentSlot() override;

    engine::Text* propName = nullptr;
    engine::Text* value = nullptr;
    engine::Text* baseValue = nullptr;
    engine::Text* bonusRate = nullptr;
    engine::GameObject* bonus = nullptr;
    engine::Image* icon1 = nullptr;
    engine::Image* icon2 = nullptr;
    engine::Image* bg = nullptr;
    engine::Image* lockTag = nullptr;
    UITweenButton* lockBtn = nullptr;
    std::string lockTagOn = "UI/RollTalent/LockOn.png";
    std::string lockTagOff = "UI/RollTalent/LockOff.png";
    std::vector<std::string> slotBgs = {"UI/RollTalent/Slot1.png", "UI/RollTalent/Slot2.png",
                                        "UI/RollTalent/Slot3.png"};
    engine::ClipAnimation* anim = nullptr;
    std::unique_ptr<ImageModel> iconMod1, iconMod2;
    int floor = -1;
    int slot = -1;
    float min = 0.0f;
    float height = 0.0f;
    float iconIndex = -1.0f;

    // The reel's symbols: every property type with a positive weight, and 0
    // (empty), ascending, from the current tables.
    static const std::vector<int>& allTalentProp();
    // The reel index of a type (its insertion place when it is no symbol).
    static int IndexOf(int type);

    void Awake() override;
    void Start() override;
    void ReadFields(engine::FieldReader& reader) override;
    void Init(int floorIndex, int slotIndex, int count, bool play);
    void RefreshLockTag();
    void ToggleLock();
    // The reel at symbol k at once.
    void SetIndex(int k);
    // The reel at a float position (one spin step).
    void SetIndex(float v);
    void Spin(int k);
    bool Spinning() const { return m_spinning; }
    // The symbol shown by icon1 (and icon2) at the last reel change.
    int Symbol1() const { return m_symbol1; }

private:
    void EndSpin();
    void ShowSymbol(ImageModel* model, int symbol);
    bool m_spinning = false;
    int m_symbol1 = -1;
};

class UIRollTalentFloor : public engine::Component {
public:
    UIRollTalentFloor() = default;
    UIRollTalentFloor(const UIRollTalentFloor& o) : engine::Component(o) {}

    engine::Transform* slotParent = nullptr;
    UIRollTalentSlot* slotTemplate = nullptr;
    UITweenButton* rollBtn = nullptr;
    CurrencyStructWeight* cost = nullptr;
    engine::Text* floorName = nullptr;
    engine::GameObject* mask = nullptr;
    engine::Image* panel = nullptr;
    int floor = -1;
    std::vector<UIRollTalentSlot*> talentSlots;

    void Awake() override;
    void Start() override;
    // Subscribed to RefreshTalentRollCost while active: a pooled floor hears nothing.
    void OnEnable() override;
    void OnDisable() override;
    void Init(int floorIndex);
    void Refresh(bool play);
    void RefreshCost();
    void Reroll();
    void OnRefreshCost(int floorIndex);

private:
    bool m_listening = false;
};

class UIRollTalentPage : public UIPageBase<>, public VirtualLayout<UIRollTalentFloor, int>::IInitItem {
public:
    static constexpr float kWidth = 1080.0f;
    static constexpr const char* kBuySound = "SFX/天赋升级.mp3";

    UIRollTalentPage() = default;
    UIRollTalentPage(const UIRollTalentPage& o) : UIPageBase<>(o) {}

    engine::ScrollRect* scrollRect = nullptr;       // child "ScrollView"
    UIRollTalentFloor* floorTemplate = nullptr;     // child "Floor", kept inactive
    engine::RectTransform* castle = nullptr;        // child "castle"
    engine::RectTransform* castleMain = nullptr;    // child "castleMain"
    UITweenButton* upgradeBtn = nullptr;
    // Child "EmptyFloor" of the castle: with no floor built yet, the castle
    // shows where its first floor goes and its three slots, dimmed.
    engine::RectTransform* emptyFloor = nullptr;
    CurrencyStructWeight* cost = nullptr;           // child "cost"
    VirtualLayoutOverlapsAABBTree<int> floorTree;
    VirtualLayout<UIRollTalentFloor, int> virtualLayout;
    BottomToTopWeight layoutWeight;
    float castleTop = 0.0f;
    int prevLevel = -1;

    E_UIPageType PageType() const override { return E_UIPageType::UI_RollTalentPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;
    void Start() override;
    void InitItem(UIRollTalentFloor* item, const int& data) override;

    void Refresh();
    void BuyFloor();
    bool Started() const { return m_started; }
    // The floor view shown for a floor index, or null when it is out of view.
    UIRollTalentFloor* ShownFloor(int floorIndex) const;

private:
    void PlayRise(int top);
    bool m_started = false;
};

namespace MetaTalent {
// Component types of the talent, talent roll pages and their views.
void RegisterComponents();
}  // namespace MetaTalent
