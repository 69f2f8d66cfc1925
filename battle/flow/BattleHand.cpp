/*
 * Turns a pointer drag on a hand card into a tower on the board. Init binds a card to its config
 * rows and builds a probe unit that stands in for the tower in placement checks. A drag runs from
 * BeginDragAt, which slows time and shows the ghost, through DragAt, which repaints the hovered
 * cell, to DropAt, which undoes the drag state and hands the cell to DropOnCell. There savings, an
 * advertisement or crystals pay for a spawn or a merge. The ghost's source must be set before
 * Show, because the merge partners are gathered there.
 */
#include "battle/flow/BattleHand.h"

#include <algorithm>
#include <cmath>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/BoardDrag.h"
#include "battle/board/ActorCmpt_View.h"
#include "battle/board/BACmpt_Duration.h"
#include "battle/board/BACmpt_Price.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/GamePlayDatabase.h"
#include "battle/flow/BattleTeach.h"
#include "config/records/TowerConfig.h"
#include "config/records/UnitConfig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"

using namespace engine;

// ---------------------------------------------------------------- ghost

void UIDragTower::Create(GameObject* pageRoot) {
    GameObject* go = GameObject::Create("DragTower", pageRoot->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetSizeDelta({200, 200});
    auto* img = go->AddComponent<Image>();
    // Otherwise the image under the finger could catch raycasts meant for what lies beneath it.
    img->raycastTarget = false;
    img->SetColor(Color{1, 1, 1, 0.6f});
    m_image = img;
    m_root = go;
    go->SetActive(false);
    // The range circle is placed in board space, so it gets its own object outside the page; Show
    // and Hide have to switch both objects.
    GameObject* w = GameObject::Create("DragTowerRange");
    m_worldRoot = w;
    auto ring = [&](const char* name, Color c, float width, int order) {
        GameObject* o = GameObject::Create(name, w->transform());
        auto* r = o->AddComponent<ShapeRenderer>();
        r->shape = ShapeRenderer::Shape::Ring;
        r->color = c;
        r->lineWidth = width;
        r->sortingLayerName = "Effect";
        r->sortingOrder = order;
        return r;
    };
    m_ringBack = ring("RangeBG", Color{1.0f, 1.0f, 1.0f, 0.18f}, 0.22f, 1);
    m_ring = ring("Range", Color{1.0f, 0.92f, 0.45f, 0.9f}, 0.05f, 2);
    w->SetActive(false);
}

// A board tower wins over a probe, so a card's drag has to clear sourceUnit as well as set
// sourceProbe.
const BattleActor* UIDragTower::Source() const {
    if (BattleActor* u = sourceUnit.Actor()) return u;
    return sourceProbe;
}

// Rebuilds the list of units the source could merge with. A unit qualifies if it is not the
// source, has a position, may merge at all and passes the placement check at its own cell. Without
// a source or a unit system the list stays empty.
void UIDragTower::Collect() {
    canCombineTower.clear();
    const BattleActor* source = Source();
    BattleSys_Unit* units = BattleSys_Unit::Instance();
    if (!source || !units) return;
    for (BattleActor* u : units->Camp1.allUnits) {
        if (!u || u == source || !u->positionCmpt) continue;
        // A tower with a lifetime is nobody's partner.
        if (!BACmpt_Duration::CanMerge(u)) continue;
        if (!BattleUtil::CheckPutIn(*source, u->positionCmpt->Index)) continue;
        // Only a cell actually held by that unit as a partner.
        const auto& held = BattleUtil::CacheBattleList();
        // The cached list is read straight after the check for this cell; another check in between
        // could leave it describing a different cell.
        if (std::find(held.begin(), held.end(), u) == held.end()) continue;
        canCombineTower.push_back(u);
    }
}

void UIDragTower::Show() {
    if (canCombineTower.capacity() < 100) canCombineTower.reserve(100);
    Collect();
    GameObject* w = m_worldRoot.Get();
    // Lines are pooled: the pool grows to the largest partner count so far and is not shrunk. They
    // are siblings of the circle's object rather than children, so moving or hiding that object
    // does not carry them along.
    while (w && m_lines.size() < canCombineTower.size()) {
        GameObject* o = GameObject::Create("JoinLine", w->transform()->parent());
        auto* r = o->AddComponent<ShapeRenderer>();
        r->shape = ShapeRenderer::Shape::Line;
        r->color = Color{0.45f, 1.0f, 0.55f, 0.9f};
        r->lineWidth = 0.12f;
        r->sortingLayerName = "Effect";
        r->sortingOrder = 3;
        m_lines.emplace_back(r);
    }
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (ShapeRenderer* r = m_lines[i].Get()) r->gameObject()->SetActive(i < canCombineTower.size());
    if (GameObject* g = m_root.Get()) g->SetActive(true);
    if (w) w->SetActive(true);
    m_shown = true;
}

// Switches the lines off one by one, since hiding the circle's object does not reach them. Both
// sources are cleared, so the next drag must name its own before Show.
void UIDragTower::Hide() {
    if (GameObject* g = m_root.Get()) g->SetActive(false);
    if (GameObject* w = m_worldRoot.Get()) w->SetActive(false);
    for (auto& l : m_lines)
        if (ShapeRenderer* r = l.Get()) r->gameObject()->SetActive(false);
    m_shown = false;
    sourceUnit = {};
    sourceProbe = nullptr;
}

int UIDragTower::ShownLines() const {
    int n = 0;
    for (const auto& l : m_lines)
        if (const ShapeRenderer* r = l.Get(); r && r->gameObject()->activeSelf()) ++n;
    return n;
}

void UIDragTower::SetPositions(Vector2 screen, Vector3 world) {
    m_screen = screen;
    Vector2 ui{0, 0};
    GameObject* root = m_root.Get();
    if (UIModule* m = UIModule::Instance(); m && root) {
        auto* parent = root->transform()->parent() ? root->transform()->parent()->gameObject()->GetComponent<RectTransform>() : nullptr;
        ui = m->ScreenPositionToUIPosition(parent, screen);
    }
    m_uiPosition = {ui.x, ui.y, 0};
    m_worldPoint = world;
    if (root) root->transform()->SetPosition({ui.x, ui.y, 0});
    if (GameObject* w = m_worldRoot.Get()) w->transform()->SetPosition({world.x, world.y, -2});
    // Line i belongs to partner i, and the loop stops at the shorter list because the pool may be
    // longer than the partner list.
    for (size_t i = 0; i < canCombineTower.size() && i < m_lines.size(); ++i) {
        ShapeRenderer* r = m_lines[i].Get();
        BattleActor* partner = canCombineTower[i];
        if (!r || !partner) continue;
        const Vector3 p = partner->Position();
        r->transform()->SetPosition({p.x, p.y, -2});
        // The end is an offset from the line's own position: a partner at (2, 3) and a board point
        // at (5, 7) give (3, 4).
        r->lineEnd = {world.x - p.x, world.y - p.y};
    }
}

void UIDragTower::SetAttackRange(float range) {
    if (range == m_attackRange) return;
    m_attackRange = range;
    if (ShapeRenderer* r = m_ring.Get()) r->radius = range;
    if (ShapeRenderer* r = m_ringBack.Get()) r->radius = range;
}

void UIDragTower::SetSprite(const std::string& address) {
    if (Image* i = m_image.Get()) i->SetSprite(address);
}

void UIDragTower::SetTowerScale(float value) {
    towerScale = value;
    // The image is 200 units wide unscaled, so a value of 1 shows it at 500.
    if (GameObject* g = m_root.Get()) g->transform()->SetLocalScale({value * 2.5f, value * 2.5f, 1});
}

void UIDragTower::Update(float scaledDelta) {
    if (!m_shown) return;
    // At the default 30 degrees per second a full turn takes 12 seconds of the delta passed in.
    m_rot += attackRangeRotateSpeed * scaledDelta;
    if (ShapeRenderer* r = m_ring.Get()) r->transform()->SetLocalEulerAngles({0, 0, m_rot});
}

// ---------------------------------------------------------------- card

namespace {
const cfg::Tables* Tables() { return DataTableModule::Tables(); }
BattleSys_Map* Map() { return BattleSys_Map::InstanceNoAlloc(); }
}  // namespace

std::string UICard::AdPlacement(int cardIndex) {
    static const char* const kPlacements[] = {"GridinGameA", "GridinGameB", "GridinGameC", "GridinGameD"};
    return cardIndex >= 0 && cardIndex < 4 ? kPlacements[cardIndex] : "";
}

void UICard::Awake() {
    SetBuyTowerNumber(0);
    Subscribe(true);
}

// The probe is an object of its own, not a child of the card, so it has to be destroyed here.
void UICard::OnDestroy() {
    Subscribe(false);
    if (BattleActor* p = m_probe.Get()) engine::Destroy(p->gameObject());
    data = {};
    unitID.clear();
    isUnLock = false;
}

// One list serves both adding and removing, so the two cannot drift apart. The flag makes a
// repeated call with the same value do nothing.
void UICard::Subscribe(bool on) {
    if (m_subscribed == on) return;
    m_subscribed = on;
    using C = UICard;
    EventModule::SetListener<E_GameEvent::DiscountPercent, &C::OnDiscountPercent>(this, on);
    EventModule::SetListener<E_GameEvent::RespondCrystalNumberChanged, &C::OnRespondCrystalNumberChanged>(this, on);
    EventModule::SetListener<E_GameEvent::SetTeachTargetIndex, &C::OnSetTeachTargetIndex>(this, on);
    EventModule::SetListener<E_GameEvent::CancelAllTouch, &C::OnCancelAllTouch>(this, on);
    EventModule::SetListener<E_GameEvent::CancelTeachTargetIndex, &C::OnCancelTeachTargetIndex>(this, on);
    EventModule::SetListener<E_GameEvent::FreezingTime, &C::OnFreezingTime>(this, on);
}

// The price is truncated to whole crystals exactly as it is shown and charged: at 337.5 a player
// with 337 can buy. One saved tower is enough whatever the crystal count.
bool UICard::CanBuy() const {
    return GamePlayDatabase::Instance().CrystalNumber() >= static_cast<int>(buyPrice) || buyTowerNumber > 0;
}

// Negative counts become 0. Affordability is refreshed here because savings alone can make the
// card buyable.
void UICard::SetBuyTowerNumber(int value) {
    buyTowerNumber = std::max(value, 0);
    if (GameObject* r = buyNumberRoot.Get()) r->SetActive(buyTowerNumber > 0);
    RefreshCanBuy();
    if (Text* t = buyTowerNumberText.Get()) t->SetText(std::to_string(buyTowerNumber));
}

void UICard::SetBuyPrice(float value) {
    if (value == buyPrice) return;
    buyPrice = value;
    if (Text* t = costText.Get()) t->SetText(std::to_string(static_cast<int>(buyPrice)));
}

// Must run after any change to price, savings or crystals. The advertisement button appears only
// when the card cannot be bought and no tutorial is running.
void UICard::RefreshCanBuy() {
    const bool can = CanBuy();
    if (Text* t = costText.Get()) t->SetColor(can ? Color{1, 1, 1, 1} : Color{1, 0, 0, 1});
    const bool teach = BattleTeach::GameTeach();
    if (GameObject* tip = TeachTipObj.Get()) tip->SetActive(teach);
    if (GameObject* a = ad.Get()) a->SetActive(!can && !teach);
    m_IsCanBuy = can;
}

void UICard::Lock() {
    isUnLock = false;
    if (GameObject* g = m_Lock.Get()) g->SetActive(true);
    if (GameObject* g = unLock.Get()) g->SetActive(false);
}

void UICard::Unlock() {
    isUnLock = true;
    if (GameObject* g = m_Lock.Get()) g->SetActive(false);
    if (GameObject* g = unLock.Get()) g->SetActive(true);
}

// Binds the card to a tower and its hand slot. Missing rows or a locked tower leave the card
// locked and return before the price is set and the probe is made, so Probe() can be null on a
// card that was never unlocked.
void UICard::Init(const TowerData& towerData, int cardIndex) {
    index = cardIndex;
    data = towerData;
    const cfg::Tables* t = Tables();
    unitConfig = t ? t->TblUnit.GetById(data.TowerId) : nullptr;
    towerConfig = t ? t->TblTower.GetOrDefault(data.TowerId) : nullptr;
    unitID = unitConfig ? unitConfig->Key : std::string();
    if (!unitConfig || !towerConfig) {
        LogUtil::Error("hand card " + std::to_string(cardIndex) + ": no unit or tower row for tower id " +
                       std::to_string(data.TowerId));
        Lock();
        return;
    }
    if (data.TowerType() == E_TowerLockType::Lock) {
        Lock();
        if (Text* l = LockText.Get()) l->SetText(LanguageUtil::GetFormatText(towerConfig->UnlockTip, towerConfig->UnlockParam));
        return;
    }
    Unlock();
    if (Image* b = body.Get(); b && !towerConfig->ResPath.empty()) b->SetSprite(towerConfig->ResPath);
    SetBuyPrice(static_cast<float>(towerConfig->ExpendCount));
    // SetBuyPrice skips the text when the value is unchanged, for example a cost of 0 on a fresh
    // card, so the text is written here regardless.
    if (Text* c = costText.Get()) c->SetText(std::to_string(static_cast<int>(buyPrice)));
    RefreshCanBuy();
    // The probe stands for the card's tower in the placement checks: a unit
    // of the row at merge level 0 with a one-cell footprint, never on the board.
    BattleActor* probe = m_probe.Get();
    // A repeated Init keeps the existing probe and only swaps its config.
    if (!probe) {
        probe = GameObject::CreateUnactivated("CardProbe")->AddComponent<BattleActor>();
        m_probe = probe;
    }
    probe->config = unitConfig;
    probe->campId = 0;
}

// Charges for a tower that already exists. The price is read first, because the last step raises
// it: at 100 with an OverflowFactor of 0.5 the tower's buyPrice grows by 100, 100 crystals are
// requested away and the card then costs 150.
void UICard::GainBuyPrice(BattleActor& tower) {
    const int p = static_cast<int>(buyPrice);
    if (BACmpt_Price* price = BACmpt_Price::Of(&tower)) price->buyPrice += p;
    EventModule::BroadCast<E_GameEvent::RequestCrystalNumberChange>(-p);
    ++buyCount;
    GainBuyPrice();
}

// The fraction is kept between purchases and dropped only for display and charging: 225 becomes
// 337.5, which costs 337, and the next step starts from 337.5. Affordability is refreshed last so
// that it is judged against the new price.
void UICard::GainBuyPrice() {
    SetBuyPrice(buyPrice * (1.0f + (towerConfig ? towerConfig->OverflowFactor : 0.0f)));
    if (Text* c = costText.Get()) c->SetText(std::to_string(static_cast<int>(buyPrice)));
    RefreshCanBuy();
}

// The discount applies to the current price and therefore compounds: two discounts of 50 take 100
// to 50 and then 25. Values of 100 or more make the card free; zero and negative values are
// ignored.
void UICard::OnDiscountPercent(float d) {
    if (d <= 0) return;
    SetBuyPrice(std::clamp(1.0f - d / 100.0f, 0.0f, 1.0f) * buyPrice);
    RefreshCanBuy();
}

// A click matters only on a card that cannot be bought: it offers an advertisement that adds one
// saved tower.
void UICard::OnPointerClick(PointerEventData&) {
    if (isDraging || CanBuy()) return;
    auto& ads = DragNeighbours::Get().openAds;
    if (!ads) return;
    // The card may be destroyed before the advertisement reports back, so the callback holds it
    // weakly.
    WeakRef<UICard> self(this);
    ads("ads_click_buy_tower_number", AdPlacement(index), [self](bool ok) {
        if (UICard* c = self.Get(); c && ok) c->SetBuyTowerNumber(c->buyTowerNumber + 1);
    });
}

Vector2Int UICard::CellAt(Vector2 screen) {
    BattleSys_Map* map = Map();
    if (!map) return {-1, -1};
    return map->CoordinateToIndex(map->GetCoordinate(Ground::ScreenToWorld(screen)));
}

void UICard::BeginDragAt(Vector2 screen) {
    if (isDraging) return;
    if (!isUnLock) {
        LogUtil::Error("都没解锁，先去升级吧");
        return;
    }
    World* world = World::Current();
    // The scale is remembered before it is changed, since EndDragCommon restores this value. While
    // freezingTime is set, the scale is left alone and the begin event is not sent.
    oldTimeScale = world ? world->TimeScale() : 1.0f;
    if (!freezingTime) {
        if (world && Tables()) world->SetTimeScale(Tables()->TblGlobal.DragingTimeScale());
        EventModule::BroadCast<E_GameEvent::OnBeginDragTower>();
    }
    isDraging = true;
    canUse = false;
    // An invalid last cell makes the first DragAt treat any board cell as new, so it is checked
    // and painted at once.
    lastIndex = {-1, -1};
    if (dragTower) {
        // The source is set before Show, which collects partners from it; DragAt at the end then
        // places the lines that Show switched on.
        dragTower->sourceUnit = {};
        dragTower->sourceProbe = Probe();
        dragTower->Show();
        if (towerConfig) dragTower->SetSprite(towerConfig->ResPath);
        dragTower->SetAttackRange(unitConfig ? unitConfig->AtkRange : 0.0f);
    }
    DragAt(screen);
}

// The ghost follows every move, but the placement check and repainting run only when the cell
// changes. The old cell is cleared before the new one is painted.
void UICard::DragAt(Vector2 screen) {
    if (!isDraging) return;
    if (dragTower) dragTower->SetPositions(screen, Ground::ScreenToWorld(screen));
    const Vector2Int index = CellAt(screen);
    if (index == lastIndex) return;
    BattleSys_Map* map = Map();
    const BattleActor* probe = Probe();
    if (map && probe && map->ValidIndex(lastIndex)) BattleUtil::SetGridBodyColor(lastIndex, *probe, false, true);
    if (map && probe && map->ValidIndex(index)) {
        canUse = BattleUtil::CheckPutIn(*probe, index);
        BattleUtil::SetGridBodyColor(index, *probe, canUse, false);
    }
    lastIndex = index;
}

// Shared end of a drop and a cancel. Clearing isDraging makes a later end-drag event after a
// cancel return early in DropAt, so nothing is bought. canUse is left untouched because DropAt
// reads it afterwards.
void UICard::EndDragCommon() {
    if (World* world = World::Current()) world->SetTimeScale(oldTimeScale);
    EventModule::BroadCast<E_GameEvent::OnEndDragTower>();
    isDraging = false;
    BattleSys_Map* map = Map();
    if (const BattleActor* probe = Probe(); map && probe && map->ValidIndex(lastIndex))
        BattleUtil::SetGridBodyColor(lastIndex, *probe, false, true);
    if (dragTower) dragTower->Hide();
}

void UICard::CancelDrag() {
    if (!isDraging) return;
    EndDragCommon();
}

void UICard::InterruptDrag() {
    if (!isDraging) return;
    CancelDrag();
    if (auto& tip = InterruptTip()) tip(kInterruptedKey);
}

std::function<void(const std::string&)>& UICard::InterruptTip() {
    static std::function<void(const std::string&)> tip = [](const std::string& key) {
        UITipsModule::ShowDictTips(key, 2.0f);
    };
    return tip;
}

void UICard::DropAt(Vector2 screen) {
    if (!isDraging) return;
    // The release point may lie on a cell no drag event reported, so canUse is brought up to date
    // before the drag state is torn down.
    DragAt(screen);
    EndDragCommon();
    if (!canUse) return;
    DropOnCell(CellAt(screen));
}

// Only two of the four outcomes are reported: success on the target cell and failure off it. A
// failure on the target stays silent and the tutorial step remains open.
void UICard::TeachReport(bool success, Vector2Int index) const {
    if (!isTeach) return;
    const bool onTarget = index == teachTargetIndex;
    if (success && onTarget) {
        EventModule::BroadCast<E_GameEvent::TeachSuccess>();
        // This card listens to the event too, and its handler clears isTeach.
        EventModule::BroadCast<E_GameEvent::CancelTeachTargetIndex>();
    } else if (!success && !onTarget) {
        EventModule::BroadCast<E_GameEvent::TeachFail>();
    }
}

// Reserves the cell and starts the spawn. Without a charge the tower still records the card's
// price at the time of the drop, but no crystals are taken and the card does not get dearer.
void UICard::SpawnOn(Vector2Int index, const std::string& getType, bool charge, bool) {
    BattleSys_Map* map = Map();
    Grid* g = map ? map->GetGrid(index) : nullptr;
    if (!g || !unitConfig) return;
    // The cell is reserved at once: a second drop before the spawn lands finds it taken.
    g->SetMode(E_GridMode::Reserve);
    // The spawn can finish after the card is gone, so the callback holds the card weakly; with no
    // tower nothing is charged.
    WeakRef<UICard> self(this);
    const int price = static_cast<int>(buyPrice);
    BattleUtil::SpawnTower(g, unitConfig->Id, [self, charge, price](BattleActorUnit u) {
        BattleActor* tower = u.Actor();
        UICard* card = self.Get();
        if (!tower) return;
        if (charge && card) {
            LogUtil::Info("[UICard] bought " + (tower->config ? tower->config->Key : std::string()) + " for " +
                          std::to_string(static_cast<int>(card->buyPrice)));
            card->GainBuyPrice(*tower);
        }
        else if (BACmpt_Price* p = BACmpt_Price::Of(tower)) p->buyPrice = price;
    }, getType, charge ? price : 0, 1);
}

// Resolves a drop in a fixed order: tutorial and cell checks, then savings, then an advertisement
// if crystals fall short, then crystals. A free cell gets a spawn; a mergeable tower of the same
// kind at level 0 is raised to level 1 in place, with no spawn.
void UICard::DropOnCell(Vector2Int index) {
    BattleSys_Map* map = Map();
    Grid* g = map && map->ValidIndex(index) ? map->GetGrid(index) : nullptr;
    if ((isTeach && index != teachTargetIndex) || !g || g->Mode() != E_GridMode::Build) {
        TeachReport(false, index);
        return;
    }
    BattleActor* occupant = g->Battle();
    // A tower with a lifetime never merges.
    const bool sameLevel0 = occupant && occupant->config && occupant->config->Id == data.TowerId &&
                            occupant->hierarchyCmpt && occupant->hierarchyCmpt->Hierarchy() == 0 &&
                            BACmpt_Duration::CanMerge(occupant);
    // A saved tower is used up only when it is placed or merged; on any other occupant the count
    // stays as it was.
    if (buyTowerNumber > 0) {
        if (!occupant) {
            TeachReport(true, index);
            SetBuyTowerNumber(buyTowerNumber - 1);
            SpawnOn(index, "savings_get_tower", false, false);
        } else if (sameLevel0) {
            TeachReport(true, index);
            SetBuyTowerNumber(buyTowerNumber - 1);
            occupant->hierarchyCmpt->SetHierarchy(1);
            BattleTeach::OnMerged(*occupant);
        }
        return;
    }
    if (!CanBuy()) {
        auto& ads = DragNeighbours::Get().openAds;
        if (!ads) return;
        WeakRef<UICard> self(this);
        // Here index is the cell, so the card's slot has to be read through this->index.
        ads("ads_end_drag_tower", AdPlacement(index.x >= 0 ? this->index : this->index), [self, index](bool ok) {
            UICard* c = self.Get();
            if (!ok || !c) {
                LogUtil::Info("看广告失败");
                return;
            }
            // The board may have changed while the advertisement ran, so the cell and its occupant
            // are looked up again instead of using the earlier pointers.
            BattleSys_Map* m = Map();
            Grid* cell = m && m->ValidIndex(index) ? m->GetGrid(index) : nullptr;
            if (!cell || cell->Mode() != E_GridMode::Build) return;
            BattleActor* o = cell->Battle();
            if (!o) {
                c->SpawnOn(index, "ads_get_tower", false, true);
            } else if (o->config && o->config->Id == c->data.TowerId && o->hierarchyCmpt &&
                       o->hierarchyCmpt->Hierarchy() == 0 && BACmpt_Duration::CanMerge(o)) {
                o->hierarchyCmpt->SetHierarchy(1);
                // The tower's recorded price grows as in a paid merge, but no crystals are taken
                // and the card's own price stays.
                if (BACmpt_Price* p = BACmpt_Price::Of(o)) p->buyPrice += static_cast<int>(c->buyPrice);
                BattleTeach::OnMerged(*o);
            }
        });
        return;
    }
    if (!occupant) {
        TeachReport(true, index);
        SpawnOn(index, "crystal_get_tower", true, false);
    } else if (sameLevel0) {
        TeachReport(true, index);
        occupant->hierarchyCmpt->SetHierarchy(1);
        LogUtil::Info("[UICard] merged a card into " + unitID + " at level 1");
        // With the card at 150, a tower whose buyPrice is 100 ends at 250, and 150 crystals are
        // requested away.
        GainBuyPrice(*occupant);
        BattleTeach::OnMerged(*occupant);
    } else {
        TeachReport(false, index);
    }
}
