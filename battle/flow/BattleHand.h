// The hand of tower cards at the bottom of the battle screen and the drag
// ghost shared by the cards and the board drags.
//
// A card stands for one carried tower. Dragging it onto a free build cell
// buys a tower of that kind at merge level 0; dropping it on a tower of the
// same kind still at level 0 merges it to level 1. Savings (towers bought in
// advance by an advertisement) are spent before crystals; every purchase with
// crystals makes the card dearer (price x (1 + OverflowFactor)). A drop's cell
// is reserved before the asynchronous spawn, and crystals are charged only
// once the tower exists. A cancelled drag buys nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "battle/units/BattleActor.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/EventSystem.h"
#include "player/save/SaveRecords.h"

namespace engine {
class Image;
class Text;
class GameObject;
class RectTransform;
class ShapeRenderer;
}  // namespace engine
namespace cfg {
class UnitConfig;
class TowerConfig;
}  // namespace cfg

// The ghost: the tower's image under the finger, its range circle and one line
// from each tower it could merge with.
class UIDragTower {
public:
    float attackRangeRotateSpeed = 30.0f;
    float towerScale = 1.0f;
    BattleActorUnit sourceUnit;          // a board tower
    const BattleActor* sourceProbe = nullptr;  // or a card's probe unit
    std::vector<BattleActor*> canCombineTower;

    // Builds the widgets under the page's object.
    void Create(engine::GameObject* pageRoot);
    // Shows the ghost; collects the merge partners once.
    void Show();
    void Hide();
    bool IsShown() const { return m_shown; }
    // The ghost's UI position (pointer or dragged tower) and the board point
    // under it; the lines and the circle follow.
    void SetPositions(engine::Vector2 screen, engine::Vector3 worldPoint);
    engine::Vector3 UIPosition() const { return m_uiPosition; }
    engine::Vector2 ScreenPosition() const { return m_screen; }
    void SetAttackRange(float range);
    float AttackRange() const { return m_attackRange; }
    void SetSprite(const std::string& address);
    void SetTowerScale(float value);
    void Update(float scaledDelta);
    int ShownLines() const;
    const BattleActor* Source() const;

private:
    void Collect();
    engine::WeakRef<engine::GameObject> m_root;      // UI image
    engine::WeakRef<engine::Image> m_image;
    engine::WeakRef<engine::GameObject> m_worldRoot; // circle and lines on the board
    engine::WeakRef<engine::ShapeRenderer> m_ring, m_ringBack;
    std::vector<engine::WeakRef<engine::ShapeRenderer>> m_lines;
    engine::Vector3 m_uiPosition, m_worldPoint;
    engine::Vector2 m_screen;
    float m_attackRange = 0;
    float m_rot = 0;
    bool m_shown = false;
};

class UICard : public engine::Component,
               public engine::IBeginDragHandler,
               public engine::IDragHandler,
               public engine::IEndDragHandler,
               public engine::IPointerDownHandler,
               public engine::IPointerUpHandler,
               public engine::IPointerClickHandler,
               public engine::IPointerExitHandler,
               public engine::IPointerCancelHandler {
public:
    UICard() = default;
    UICard(const UICard& o) : engine::Component(o) {}

    UIDragTower* dragTower = nullptr;
    TowerData data;
    int index = 0;
    std::string unitID;
    const cfg::UnitConfig* unitConfig = nullptr;
    const cfg::TowerConfig* towerConfig = nullptr;
    bool isUnLock = false;
    float buyPrice = 0;
    int buyCount = 0;
    int buyTowerNumber = 0;
    bool isDraging = false, canUse = false;
    engine::Vector2Int lastIndex{-1, -1};
    float oldTimeScale = 1.0f;
    bool freezingTime = false;
    engine::Vector2Int teachTargetIndex;
    bool isTeach = false;
    bool m_IsCanBuy = false;
    bool press = false;

    // Widgets (made by the battle screen).
    engine::WeakRef<engine::GameObject> unLock, m_Lock, ad, buyNumberRoot;
    engine::WeakRef<engine::GameObject> TeachTipObj;  // the tutorial hint
    engine::WeakRef<engine::Image> body;
    engine::WeakRef<engine::Text> buyTowerNumberText, costText, LockText;

    bool CanBuy() const;
    bool Savings() const { return buyTowerNumber > 0; }
    void SetBuyTowerNumber(int value);
    void SetBuyPrice(float value);
    const TowerData& Tower() const { return data; }

    void Init(const TowerData& towerData, int cardIndex);
    void Lock();
    void Unlock();
    // Charges the current price for `tower` (its buyPrice grows by it) and
    // raises the price.
    void GainBuyPrice(BattleActor& tower);
    void GainBuyPrice();
    void RefreshCanBuy();
    // The probe unit the placement checks and merge lines use.
    const BattleActor* Probe() const { return m_probe.Get(); }

    // The drag, by screen positions (the pointer path calls these).
    void BeginDragAt(engine::Vector2 screen);
    void DragAt(engine::Vector2 screen);
    void DropAt(engine::Vector2 screen);
    // A cancelled drag: no purchase, no drop.
    void CancelDrag();
    // A drag the game cut off (a page opening over the battle, a touch the
    // platform cancelled): cancelled as above, and the player is told that
    // the card went back to the hand rather than seeing it vanish.
    void InterruptDrag();
    static constexpr const char* kInterruptedKey = "Drag_Interrupted";
    // Where that message goes (a language key): the floating tips; tests replace it.
    static std::function<void(const std::string& key)>& InterruptTip();

    void OnBeginDrag(engine::PointerEventData& e) override { BeginDragAt(e.position); }
    void OnDrag(engine::PointerEventData& e) override { DragAt(e.position); }
    void OnEndDrag(engine::PointerEventData& e) override { DropAt(e.position); }
    void OnPointerDown(engine::PointerEventData&) override { press = true; }
    void OnPointerUp(engine::PointerEventData&) override { press = false; }
    void OnPointerExit(engine::PointerEventData&) override { press = false; }
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerCancel(engine::PointerEventData&) override { InterruptDrag(); }

    void Awake() override;
    void OnDestroy() override;

    // The cell index under a screen position (invalid off the board).
    static engine::Vector2Int CellAt(engine::Vector2 screen);
    // The placement of the rewarded advertisements by card index.
    static std::string AdPlacement(int cardIndex);

    // Drop resolution on a cell, with the tutorial checks (the pointer path
    // and tests call it once the cell is known).
    void DropOnCell(engine::Vector2Int index);

private:
    void Subscribe(bool on);
    void OnDiscountPercent(float d);
    void OnRespondCrystalNumberChanged(int) { RefreshCanBuy(); }
    void OnSetTeachTargetIndex(engine::Vector2Int i) { teachTargetIndex = i; isTeach = true; }
    void OnCancelTeachTargetIndex() { isTeach = false; }
    void OnCancelAllTouch() { InterruptDrag(); }
    void OnFreezingTime(bool on) { freezingTime = on; }
    void TeachReport(bool success, engine::Vector2Int index) const;
    void EndDragCommon();
    void SpawnOn(engine::Vector2Int index, const std::string& getType, bool charge, bool adPaid);
    engine::WeakRef<BattleActor> m_probe;
    bool m_subscribed = false;
};
