// Keeps the hand-outs of the gain towers right. A gain tower (a player tower
// whose current merge level carries a gain) strengthens the towers on the four
// cells beside it (up, down, left, right in index space). Whenever a tower is
// created, moves, merges, is released or leaves or enters its advertisement
// bubble, the affected towers give back what they received and take it again
// from their current neighbours. A battle system on the battle game mode.
//
// A gain tower never receives gains; a tower or gain tower inside its
// advertisement bubble neither gives nor is recomputed; a cell outside the
// board, an empty cell and an enemy unit on the board (an obstacle) are
// skipped. A gain tower that enters its bubble, or stops being a gain tower
// at a new merge level, stops giving at once.
#pragma once

#include <vector>

#include "battle/units/IPassComponent.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleSys_Unit.h"
#include "engine/core/Math.h"

class BattleSys_GainTower : public BattleSystemBase<BattleSys_GainTower>, public IPassComponent {
public:
    BattleSys_GainTower() = default;
    BattleSys_GainTower(const BattleSys_GainTower& o) : BattleSystemBase<BattleSys_GainTower>(o) {}

    // The gain towers created and not yet released, in creation order.
    std::vector<engine::WeakRef<BattleActor>> GainTowerList;

    // The neighbour offsets, in visiting order: up, down, left, right.
    static constexpr engine::Vector2Int kNeighbours[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};

    void OnMoveTower(BattleActor* actor);
    void OnCreateTower(BattleActor* actor);
    void OnCombineTower(BattleActor* actor);
    void OnReleaseBuff(BattleActor* actor);
    void OnChangeTowerAD(BattleActor* actor);
    void OnJumpToLevel(int passID) override;
    void RestartLevel() override;
    void ResetData() { GainTowerList.clear(); }

    // A receiving tower: gives back all it received, then takes the gains of
    // its four neighbours (nothing while it shows its advertisement bubble).
    static void CalculateTowerGain(BattleActor* battle);
    // The towers on the four cells around `pos` are recomputed.
    static void CalculateTowerGain(engine::Vector2Int pos);
    // Around the tower's former cell, then around its present one.
    static void CalculateGainTower(BattleActor* gainTower);
    static void AddGainTower(engine::Vector2Int gainIndex, BattleActor* tower);

    void OnIniting() override;
    void OnRelease() override;

private:
    void Listen(bool on);
    // The neighbours of a gain-tower template (whatever its current level)
    // and the tower itself are recomputed.
    static void RecomputeAround(BattleActor* gainTower);
    bool m_listening = false;
};
