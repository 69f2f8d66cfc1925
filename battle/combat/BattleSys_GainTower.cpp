/*
 * Keeps the gains that towers receive from gain towers on neighbouring cells in step with the
 * board. Event handlers decide which cells are affected, CalculateTowerGain empties a tower's
 * gains, and AddGainTower puts back what its neighbours give now. Because gains are rebuilt from
 * the board instead of being patched, a repeated event does not stack them. The board and the
 * position components therefore have to be up to date before an event is sent.
 */
#include "battle/combat/BattleSys_GainTower.h"

#include <algorithm>

#include "battle/board/BACmpt_GainTower.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "framework/events/EventModule.h"

namespace {
// Shared gate of the move, create, combine and release handlers. OnChangeTowerAD does without it
// because it has to act on towers for which ShowsAD holds.
bool Usable(const BattleActor* actor) {
    return actor && actor->IsPlayer() && !BACmpt_GainTower::ShowsAD(*actor);
}

// No map, an index off the board and an empty cell all give null, so callers can probe around an
// edge tower without checking bounds.
BattleActor* TryGetTower(engine::Vector2Int index) {
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (!map || !map->ValidIndex(index)) return nullptr;
    Grid* cell = map->GetGrid(index);
    return cell ? cell->Battle() : nullptr;
}

engine::Vector2Int Offset(engine::Vector2Int a, engine::Vector2Int d) { return {a.x + d.x, a.y + d.y}; }
}  // namespace

void BattleSys_GainTower::OnIniting() {
    ResetData();
    Listen(true);
}

void BattleSys_GainTower::OnRelease() {
    // The reverse of OnIniting: listening stops first, so no event can refill data that was just
    // reset.
    Listen(false);
    ResetData();
}

void BattleSys_GainTower::Listen(bool on) {
    // Guards against binding twice, and keeps the pass events registered and unregistered in
    // pairs.
    if (on == m_listening) return;
    m_listening = on;
    EventModule::SetListener<E_GameEvent::MoveTower, &BattleSys_GainTower::OnMoveTower>(this, on);
    EventModule::SetListener<E_GameEvent::CreateTower, &BattleSys_GainTower::OnCreateTower>(this, on);
    EventModule::SetListener<E_GameEvent::CombineTower, &BattleSys_GainTower::OnCombineTower>(this, on);
    EventModule::SetListener<E_GameEvent::ReleaseTower, &BattleSys_GainTower::OnReleaseBuff>(this, on);
    EventModule::SetListener<E_GameEvent::ChangeTowerAD, &BattleSys_GainTower::OnChangeTowerAD>(this, on);
    if (on) IPassComponentExtensions::RegisterEvent(this);
    else IPassComponentExtensions::UnRegisterEvent(this);
}

void BattleSys_GainTower::OnJumpToLevel(int) { ResetData(); }
void BattleSys_GainTower::RestartLevel() { ResetData(); }

// gainIndex is the giver's cell and tower the receiver. A gain tower never receives, so gains do
// not chain from one gain tower to the next.
void BattleSys_GainTower::AddGainTower(engine::Vector2Int gainIndex, BattleActor* tower) {
    if (!tower || BACmpt_GainTower::ShowsAD(*tower) || BACmpt_GainTower::IsGainTower(tower)) return;
    BACmpt_GainTower* receiver = BACmpt_GainTower::Of(tower);
    BattleActor* giver = TryGetTower(gainIndex);
    if (!receiver || !giver || giver == tower || !giver->IsPlayer()) return;
    if (!BACmpt_GainTower::IsGainTower(giver) || BACmpt_GainTower::ShowsAD(*giver)) return;
    // The IsGainTower test has to come first, as the giver's component is used here without a null
    // check of its own.
    receiver->AddBuff(BACmpt_GainTower::Of(giver)->GainBuff());
}

void BattleSys_GainTower::CalculateTowerGain(BattleActor* battle) {
    if (!battle || BACmpt_GainTower::ShowsAD(*battle)) return;
    BACmpt_GainTower* g = BACmpt_GainTower::Of(battle);
    if (!g || !battle->positionCmpt) return;
    // Without this, each event would add the same gains again. For a gain tower it is the whole
    // effect, since AddGainTower then refuses it as receiver.
    g->RemoveAllBuff();
    const engine::Vector2Int at = battle->positionCmpt->Index;
    for (engine::Vector2Int d : kNeighbours) AddGainTower(Offset(at, d), battle);
}

// Recomputes the towers around a cell, whatever stands on the cell itself. Each one looks at its
// own neighbours again, so gains from other givers are kept.
void BattleSys_GainTower::CalculateTowerGain(engine::Vector2Int pos) {
    for (engine::Vector2Int d : kNeighbours) {
        BattleActor* occupant = TryGetTower(Offset(pos, d));
        // Enemy units on the board (obstacles) hold no gains.
        if (occupant && occupant->IsPlayer()) CalculateTowerGain(occupant);
    }
}

void BattleSys_GainTower::CalculateGainTower(BattleActor* gainTower) {
    if (!BACmpt_GainTower::IsGainTower(gainTower) || !gainTower->positionCmpt) return;
    const engine::Vector2Int pre = gainTower->positionCmpt->PreIndex, now = gainTower->positionCmpt->Index;
    // Neighbours of the old cell lose the gain, those of the new cell take it. In a move from
    // (2,3) to (4,3), a tower beside both cells is rebuilt twice with the same result. If the two
    // indices agree, one pass is enough.
    CalculateTowerGain(pre);
    if (!(now == pre)) CalculateTowerGain(now);
}

// Unlike CalculateGainTower, this does not ask whether the tower gives a gain now, because a merge
// may just have ended that and the neighbours still have to drop it.
void BattleSys_GainTower::RecomputeAround(BattleActor* gainTower) {
    if (!gainTower || !gainTower->positionCmpt) return;
    // Its own received gains first: a tower that became a gain tower gives
    // them back, one that stopped being one takes them.
    CalculateTowerGain(gainTower);
    CalculateTowerGain(gainTower->positionCmpt->Index);
}

void BattleSys_GainTower::OnMoveTower(BattleActor* actor) {
    // A cell that lost its occupant reports none.
    if (!Usable(actor)) return;
    // A plain tower gives nothing, so when it moves only its own gains change.
    if (BACmpt_GainTower::IsGainTower(actor)) CalculateGainTower(actor);
    else CalculateTowerGain(actor);
}

void BattleSys_GainTower::OnCreateTower(BattleActor* actor) {
    if (!Usable(actor) || !BACmpt_GainTower::IsGainTower(actor)) return;
    // Held as a weak reference: the list does not keep a tower alive.
    GainTowerList.emplace_back(actor);
    CalculateGainTower(actor);
}

void BattleSys_GainTower::OnCombineTower(BattleActor* actor) {
    if (!Usable(actor)) return;
    const BACmpt_GainTower* g = BACmpt_GainTower::Of(actor);
    // After the merge: the gain is the new level's, and a level without one
    // stops giving the old level's.
    if (g && g->HasAnyGain()) RecomputeAround(actor);
}

void BattleSys_GainTower::OnReleaseBuff(BattleActor* actor) {
    if (!Usable(actor) || !BACmpt_GainTower::IsGainTower(actor)) return;
    // The board has already let the tower go: its neighbours lose its gain.
    CalculateGainTower(actor);
    auto it = std::find_if(GainTowerList.begin(), GainTowerList.end(),
                           [actor](const engine::WeakRef<BattleActor>& w) { return w.Get() == actor; });
    // A tower that was never listed is simply not found, and nothing is erased.
    if (it != GainTowerList.end()) GainTowerList.erase(it);
}

void BattleSys_GainTower::OnChangeTowerAD(BattleActor* actor) {
    if (!actor || !actor->IsPlayer()) return;
    // The flag has already changed when this runs, so AddGainTower refuses the tower as giver and
    // the rebuilt neighbours end up without its gain.
    if (BACmpt_GainTower::ShowsAD(*actor)) {
        // A gain tower that enters its bubble stops giving at once.
        if (BACmpt_GainTower::IsGainTower(actor) && actor->positionCmpt)
            CalculateTowerGain(actor->positionCmpt->Index);
        return;
    }
    // Leaving that state is treated like a move: a gain tower gives to its neighbours again, a
    // plain one collects its gains afresh.
    OnMoveTower(actor);
}
