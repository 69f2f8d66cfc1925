/*
 * Decides where a player tower may be put, carries a tower along with the pointer, and turns taps
 * into ad requests, obstacle removal or a focus target. Ground turns screen points into world
 * points, finds a unit there and hands it to BACmpt_Click or to its own BACmpt_Drag. Picking a
 * tower up frees its cells; from then on each change of cell reruns the BattleUtil checks and
 * repaints the footprint. A drag ends either in OnEndDrag, which reports the tower and canUse by
 * event, or in Cancel, which binds the tower to its cell again. The static s_SsDraging keeps a
 * second drag from starting anywhere.
 */
#include "battle/board/BoardDrag.h"

#include <algorithm>

#include "battle/board/BACmpt_GainTower.h"
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/GearWheel.h"
#include "battle/board/ActorCmpt_View.h"
#include "battle/units/BattleConstants.h"
#include "battle/units/BattleSys_Unit.h"
#include "config/records/TowerConfig.h"
#include "config/records/UnitConfig.h"
#include "config/records/UnitRewardsConfig.h"
#include "battle/units/UnitFsm.h"
#include "foundation/SimplePool.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/RenderSystem.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"

namespace {

// Overwritten by each CheckPutIn call, so a reader must use it before the next check. The pointers
// do not own the units. After a refusal it may hold only the occupants met before the failing
// cell.
std::vector<const BattleActor*> g_cacheBattleList;

// These small readers turn a missing part into a neutral value (0, false or None), so the checks
// below can compare units without testing each component.
int IdOf(const BattleActor& u) { return u.config ? u.config->Id : 0; }
int PreLevel(const BattleActor& u) { return u.hierarchyCmpt ? u.hierarchyCmpt->Hierarchy() : 0; }
bool ShowsAD(const BattleActor& u) { return u.viewCmpt && u.viewCmpt->IsAD(); }
E_GearWhellMode GearMode(const BattleActor& u) { return u.gearWheelCmpt ? u.gearWheelCmpt->Mode() : E_GearWhellMode::None; }

// Null both when the tables are not loaded and when the id has no row; PairListAllows takes either
// as a refusal.
const cfg::TowerConfig* TowerRow(int id) {
    const auto* tables = DataTableModule::Tables();
    return tables ? tables->TblTower.GetOrDefault(id) : nullptr;
}
// A gain tower by its gain part at its current merge level (a set gain whose
// target is not None), not by the tower table.
bool IsGainTower(const BattleActor& u) { return BACmpt_GainTower::IsGainTower(&u); }
bool Level5Merge(int id) {
    auto& f = DragNeighbours::Get().level5Merge;
    return f && f(id);
}
// The footprint's offsets; a footprint without any is the origin alone.
std::vector<engine::Vector2Int> Offsets(const BattleActor& u) {
    if (u.positionCmpt && !u.positionCmpt->location.local.empty()) return u.positionCmpt->location.local;
    return {{0, 0}};
}
// The carrier's pairing list entry for its variant equals `partnerId`, and
// both kinds have their level-5 merge.
bool PairListAllows(const BattleActor& carrier, int partnerId) {
    const cfg::TowerConfig* row = TowerRow(IdOf(carrier));
    if (!row) return false;
    // The sub-hierarchy is the position in the pairing list. With a list of {12, 15} and
    // sub-hierarchy 1 only partner 15 can match; sub-hierarchy 2 is out of range and refuses
    // instead of reading past the end.
    const int v = carrier.hierarchyCmpt ? carrier.hierarchyCmpt->SubHierarchy() : 0;
    if (v < 0 || v >= static_cast<int>(row->AppendTowerIDList.size())) return false;
    const int entry = row->AppendTowerIDList[static_cast<size_t>(v)];
    return entry == partnerId && Level5Merge(entry) && Level5Merge(IdOf(carrier));
}

}  // namespace

namespace BattleUtil {

const std::vector<const BattleActor*>& CacheBattleList() { return g_cacheBattleList; }

// Walks the footprint cell by cell and stops at the first one that refuses. The dragged tower must
// already be off the board, as OnBeginDrag arranges; otherwise a footprint overlapping its old
// cells would meet the tower itself as an occupant.
bool CheckPutIn(const BattleActor& battle, engine::Vector2Int originIndex) {
    g_cacheBattleList.clear();
    if (battle.hierarchyCmpt) {
        const BACmpt_Hierarchy& h = *battle.hierarchyCmpt;
        auto& fourth = DragNeighbours::Get().fourthMergeIndex;
        const int choice = fourth ? fourth(IdOf(battle)) : 0;
        // Only a negative choice blocks. With preHierarchy 3 and totalHierarchy 4 a choice of -1
        // refuses every cell, while 0, also the value when nothing is bound, lets the check go on.
        if (choice < 0 && h.preHierarchy > 0 && h.totalHierarchy == h.preHierarchy + 1) return false;
    }
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (!map) return false;
    const std::vector<engine::Vector2Int> offsets = battle.positionCmpt && !battle.positionCmpt->location.local.empty()
                                                        ? battle.positionCmpt->location.local
                                                        : std::vector<engine::Vector2Int>{};
    const std::vector<engine::Vector2Int> cells = offsets.empty() ? std::vector<engine::Vector2Int>{{0, 0}} : offsets;
    for (engine::Vector2Int off : cells) {
        const engine::Vector2Int idx{originIndex.x + off.x, originIndex.y + off.y};
        // One footprint cell off the board refuses the whole placement; nothing is clipped here,
        // unlike in SetGridBodyColor.
        if (!map->ValidIndex(idx)) return false;
        const Grid* g = map->GetGrid(idx);
        if (!g || g->Mode() != E_GridMode::Build) return false;
        const BattleActor* o = g->Battle();
        if (!o) continue;
        if (GearMode(*o) == E_GearWhellMode::Source) return false;
        // Added once per cell, not once per unit: a partner covering both cells of a two-cell
        // footprint is entered twice. The final size comparison relies on this. One held cell out
        // of two gives 1 against 2 and is refused, two held cells give 2 against 2 and pass.
        g_cacheBattleList.push_back(o);
        if (ShowsAD(*o)) return false;
        if (IdOf(*o) == IdOf(battle)) {
            const int oh = o->hierarchyCmpt ? o->hierarchyCmpt->hierarchy : 0;
            const int ot = o->hierarchyCmpt ? o->hierarchyCmpt->totalHierarchy : 0;
            // An occupant without a hierarchy part has 0 for both values, and 0 >= 0 refuses it.
            // With a total of 3, an occupant at 2 can still take a merge, one at 3 cannot.
            if (PreLevel(*o) != PreLevel(battle) || oh == 3 || oh >= ot) return false;
        } else if (!CheckGain(battle, *g)) {
            return false;
        }
    }
    // All free, or all partners; a footprint partly free and partly held fails.
    return g_cacheBattleList.empty() || g_cacheBattleList.size() == cells.size();
}

// Exactly one of the two must be a gain tower, and both must be at level 3. The other one is the
// carrier, and its pairing list decides, whichever of the two is being dragged.
bool CheckGain(const BattleActor& battle, const Grid& grid) {
    const BattleActor* o = grid.Battle();
    if (!o) return false;
    const bool dragGain = IsGainTower(battle), occGain = IsGainTower(*o);
    if (dragGain == occGain) return false;
    if (PreLevel(battle) != 3 || PreLevel(*o) != 3) return false;
    if (dragGain) return PairListAllows(*o, IdOf(battle));
    return PairListAllows(battle, IdOf(*o));
}

// Null is a plain refusal, so OnDrag can pass the occupant of a free cell unchecked. Offsets are
// compared in list order, and a unit without a position part counts as having no offsets and a
// default origin.
bool CheckSwap(const BattleActor* a, const BattleActor* b) {
    if (!a || !b) return false;
    if (a->campId != 0 || b->campId != 0) return false;
    if (ShowsAD(*a) || ShowsAD(*b)) return false;
    if (GearMode(*a) == E_GearWhellMode::Source) return false;
    const std::vector<engine::Vector2Int> la = a->positionCmpt ? a->positionCmpt->location.local : std::vector<engine::Vector2Int>{};
    const std::vector<engine::Vector2Int> lb = b->positionCmpt ? b->positionCmpt->location.local : std::vector<engine::Vector2Int>{};
    if (la.size() != lb.size()) return false;
    const engine::Vector2Int oa = a->positionCmpt ? a->positionCmpt->location.origin : engine::Vector2Int{};
    const engine::Vector2Int ob = b->positionCmpt ? b->positionCmpt->location.origin : engine::Vector2Int{};
    if (oa != ob) return false;
    return la == lb;
}

// Cells off the board are skipped, so a footprint hanging over the edge is painted only where
// cells exist. A true revert wins over canUse.
void SetGridBodyColor(engine::Vector2Int originIndex, const BattleActor& battle, bool canUse, bool revert) {
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (!map) return;
    for (engine::Vector2Int off : Offsets(battle)) {
        const engine::Vector2Int idx{originIndex.x + off.x, originIndex.y + off.y};
        if (!map->ValidIndex(idx)) continue;
        Grid* g = map->GetGrid(idx);
        if (!g) continue;
        if (revert) g->Revert();
        else if (canUse) g->CanUse();
        else g->CanNotUse();
    }
}

}  // namespace BattleUtil

// ---------------------------------------------------------------- tower drag

BACmpt_Drag::BACmpt_Drag() {
    // The listeners are registered with this object's address, so the destructor must remove the
    // same two; this is also why the class cannot be copied.
    EventModule::SetListener<E_GameEvent::CancelAllTouch, &BACmpt_Drag::OnCancelAllTouch>(this, true);
    EventModule::SetListener<E_GameEvent::FreezingTime, &BACmpt_Drag::OnFreezingTime>(this, true);
}

BACmpt_Drag::~BACmpt_Drag() {
    EventModule::SetListener<E_GameEvent::CancelAllTouch, &BACmpt_Drag::OnCancelAllTouch>(this, false);
    EventModule::SetListener<E_GameEvent::FreezingTime, &BACmpt_Drag::OnFreezingTime>(this, false);
    // The flag is shared by all drags. If a drag dies while running and leaves it set, OnBeginDrag
    // would refuse every later one.
    if (isDraging) s_SsDraging = false;
}

bool BACmpt_Drag::OnBeginDrag(BattleActor& unit, engine::Vector3 pointerWorld) {
    canUse = false;
    if (unit.campId != 0 || ShowsAD(unit) || GearMode(unit) == E_GearWhellMode::Source || s_SsDraging || isDraging)
        return false;
    // Only towers on a cell are picked up (wheels' axes and obstacles stay).
    if (!unit.positionCmpt || !unit.hierarchyCmpt) return false;
    isDraging = true;
    s_SsDraging = true;
    m_unit = BattleActorUnit(&unit);
    World* world = World::Current();
    // Saved even when frozen time leaves the scale alone, because Finish writes this value back in
    // either case.
    oldTimeScale = world ? world->TimeScale() : 1.0f;
    if (!freezingTime) {
        if (world)
            if (const auto* t = DataTableModule::Tables()) world->SetTimeScale(t->TblGlobal.DragingTimeScale());
        EventModule::BroadCast<E_GameEvent::OnBeginDragTower>();
    }
    // Stands for no cell yet, so the first cell reached on the board counts as a change and gets
    // checked.
    lastIndex = {-1, -1};
    lastPosition = pointerWorld;
    oldWorldPosition = unit.Position();
    unit.hierarchyCmpt->SendToBack();
    unit.SetRuning(false);
    // Sent while the cell still holds the tower; the footprint is released only afterwards.
    // Releasing leaves Index as it was, which is how Cancel finds the way back.
    EventModule::BroadCast<E_GameEvent::StartDragBattleUnit>(&unit);
    if (BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc())
        if (map->ValidIndex(unit.positionCmpt->Index))
            if (Grid* g = map->GetGrid(unit.positionCmpt->Index)) g->SetBattle(nullptr);
    return true;
}

// Moves the tower on every real pointer movement but runs the checks only when the cell under the
// pointer changes. If the unit has died meanwhile, the drag is cancelled so that the time scale
// and the shared flag are restored.
void BACmpt_Drag::OnDrag(engine::Vector3 p) {
    if (!isDraging) return;
    BattleActor* unit = m_unit.Actor();
    if (!unit) {
        Cancel();
        return;
    }
    const float dx = p.x - lastPosition.x, dy = p.y - lastPosition.y;
    // Squared distance, so movement under about 0.00001 units is ignored. A final call from
    // Ground::OnEndDrag at an unchanged position therefore costs nothing.
    if (dx * dx + dy * dy < 1e-10f) return;
    unit->transform()->SetPosition({p.x, p.y, oldWorldPosition.z});
    lastPosition = p;
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (!map) return;
    const engine::Vector2Int index = map->CoordinateToIndex(map->GetCoordinate(p));
    if (index == lastIndex) return;
    // The old footprint is cleared before the new one is painted. Two neighbouring footprints can
    // share cells, and the reverse order would wipe part of the fresh tint.
    if (map->ValidIndex(lastIndex)) BattleUtil::SetGridBodyColor(lastIndex, *unit, false, true);
    if (index != unit->positionCmpt->Index && map->ValidIndex(index)) {
        if (BattleUtil::CheckPutIn(*unit, index)) {
            canUse = true;
            BattleUtil::SetGridBodyColor(index, *unit, true, false);
        } else {
            // A possible swap is painted green too, yet canUse stays false: the flag means free or
            // mergeable only. Whoever handles EndDragBattleUnit has to test for a swap separately.
            canUse = false;
            const Grid* g = map->GetGrid(index);
            BattleUtil::SetGridBodyColor(index, *unit, g && BattleUtil::CheckSwap(unit, g->Battle()), false);
        }
    }
    lastIndex = index;
}

// Shared end of OnEndDrag and Cancel. It needs m_unit for the footprint whose tint it removes, so
// both callers clear the handle only after this call.
void BACmpt_Drag::Finish() {
    if (World* world = World::Current()) world->SetTimeScale(oldTimeScale);
    EventModule::BroadCast<E_GameEvent::OnEndDragTower>();
    isDraging = false;
    s_SsDraging = false;
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (BattleActor* unit = m_unit.Actor(); unit && map && map->ValidIndex(lastIndex))
        BattleUtil::SetGridBodyColor(lastIndex, *unit, false, true);
}

// The handle is emptied before the broadcast, so Unit() already gives none while listeners run and
// the tower reaches them as the argument. Unlike Cancel, this neither sets the tower running nor
// binds it to a cell. A unit that has died is not reported.
void BACmpt_Drag::OnEndDrag() {
    if (!isDraging) return;
    Finish();
    BattleActor* unit = m_unit.Actor();
    m_unit = {};
    if (unit) EventModule::BroadCast<E_GameEvent::EndDragBattleUnit>(unit, canUse);
}

// Does nothing without a running drag, so CancelAllTouch may arrive at any time. It undoes
// OnBeginDrag: running again, back to front, and bound to the cell at Index, which was cleared at
// pick-up as SetBattle requires.
void BACmpt_Drag::Cancel() {
    if (!isDraging) return;
    Finish();
    BattleActor* unit = m_unit.Actor();
    m_unit = {};
    canUse = false;
    if (!unit) return;
    unit->SetRuning(true);
    if (unit->hierarchyCmpt) unit->hierarchyCmpt->SendToFront();
    if (BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc())
        if (map->ValidIndex(unit->positionCmpt->Index))
            if (Grid* g = map->GetGrid(unit->positionCmpt->Index)) g->SetBattle(unit);
}

// ---------------------------------------------------------------- taps

void BACmpt_Click::OnClick(BattleActor& unit) {
    if (unit.campId == 0) {
        ActorCmpt_View* view = unit.viewCmpt;
        if (!view || !view->IsAD()) return;
        auto& ads = DragNeighbours::Get().openAds;
        if (!ads) return;
        // The advertisement answers later: it acts only on the same live unit.
        BattleActorUnit handle(&unit);
        ads("ads_tower", "TowerGame", [handle](bool ok) {
            BattleActor* u = handle.Actor();
            if (!ok || !u || !u->viewCmpt) return;
            LogUtil::Info("Telvane打点---ads_tower");
            u->viewCmpt->SetIsAD(false);
            u->SetRuning(true);
        });
        return;
    }
    const cfg::Tables* tables = DataTableModule::Tables();
    const cfg::UnitRewardsConfig* row =
        tables && unit.config ? tables->TblUnitRewardsConfig.GetOrDefault(unit.config->Id) : nullptr;
    // A unit without a reward row, or with clean mode None or Kill, goes on to the targeting step.
    // AD asks for an advertisement first, and any other mode makes the tap do nothing.
    if (row) {
        if (row->CleanMode == cfg::E_ObstacleCleanMode::AD) {
            auto& ads = DragNeighbours::Get().openAds;
            if (!ads) return;
            BattleActorUnit handle(&unit);
            ads("ads_obstacle", "PackinGame", [handle](bool ok) {
                BattleActor* u = handle.Actor();
                // A refused advertisement, or a unit that died while it was showing, leaves
                // everything as it is.
                if (!ok || !u || !u->fsmMgrCmpt) return;
                u->fsmMgrCmpt->ChangeFSM(Quarn::StaticSimplePool::GetPool<UnitDeathFSM>().Get(),
                                         E_FsmInterruptPriority::Always);
            });
            return;
        }
        if (row->CleanMode != cfg::E_ObstacleCleanMode::None && row->CleanMode != cfg::E_ObstacleCleanMode::Kill) return;
    }
    if (unit.Tags() == static_cast<int32_t>(cfg::E_TagType::CanNotTarget)) return;
    BattleSys_Unit* units = BattleSys_Unit::Instance();
    if (!units) return;
    // Tapping the current focus target clears it; tapping another unit replaces it, so there is at
    // most one.
    if (units->firstSearchEnemy.Actor() == &unit) units->firstSearchEnemy = {};
    else units->firstSearchEnemy = BattleActorUnit(&unit);
}

// ---------------------------------------------------------------- touch surface

engine::Vector3 Ground::ScreenToWorld(engine::Vector2 screen) {
    // The depth given by the camera is dropped, since the board lookups and the drag work in x and
    // y and the tower keeps its own z.
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return {};
    engine::Vector3 w = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    return {w.x, w.y, 0};
}

// The collider may sit on a child object, hence the search through its parents. A collider that
// belongs to no BattleActor does not end the search; the cell under the point is still asked.
BattleActor* Ground::FindUnit(engine::Vector3 p) const {
    const engine::ContactFilter2D filter = engine::ContactFilter2D::Layers(static_cast<uint32_t>(ColliderLayerDefine::UnitFlag()), false);
    engine::Collider2D* c = engine::Physics2D::NearestOverlapping({p.x, p.y}, touchRadius, filter);
    BattleActor* unit = c ? c->gameObject()->GetComponentInParent<BattleActor>() : nullptr;
    if (unit) return unit;
    // A tower's cell answers too, so a tower is found wherever its cell is touched.
    if (BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc()) {
        const engine::Vector2Int idx = map->CoordinateToIndex(map->GetCoordinate(p));
        if (map->ValidIndex(idx))
            if (Grid* g = map->GetGrid(idx)) return g->Battle();
    }
    return nullptr;
}

void Ground::OnPointerClick(engine::PointerEventData& e) {
    if (BattleActor* u = FindUnit(ScreenToWorld(e.position))) BACmpt_Click::OnClick(*u);
}

void Ground::OnBeginDrag(engine::PointerEventData& e) {
    // The search starts from where the finger went down, because the pointer may have moved on
    // before the drag is recognised. The OnDrag call below then brings the tower to the current
    // position at once.
    const engine::Vector3 start = ScreenToWorld(e.pressPosition);
    BattleActor* u = FindUnit(start);
    m_dragging = u && m_drag.OnBeginDrag(*u, start);
    if (m_dragging) m_drag.OnDrag(ScreenToWorld(e.position));
}

void Ground::OnDrag(engine::PointerEventData& e) {
    if (m_dragging) m_drag.OnDrag(ScreenToWorld(e.position));
}

// The last move comes before the drop, so canUse is judged at the release point. If CancelAllTouch
// already ended the drag, m_dragging is still true here, but both calls return at once because
// isDraging is false.
void Ground::OnEndDrag(engine::PointerEventData& e) {
    if (!m_dragging) return;
    m_dragging = false;
    m_drag.OnDrag(ScreenToWorld(e.position));
    m_drag.OnEndDrag();
}

void Ground::OnPointerCancel(engine::PointerEventData&) {
    if (!m_dragging) return;
    // Cleared so that an end event following the cancel cannot report a drop.
    m_dragging = false;
    m_drag.Cancel();
}
