// The spawning helpers of BattleUtil: a tower on a cell, a monster (with its
// road orders) or a monster chain at the start of its road, and the board
// pieces a level places on cells (obstacles, source wheels, source axes).
// Each wraps BattleSys_Unit::SpawnUnit; the callbacks bind the new unit to its
// cell or give a monster its road. ObstacleUtils draws the reward for a
// cleared obstacle or a killed monster: crystals, a gift tower or a
// three-for-one draw.
//
// Road indexes and reward ranges come from designer data and are checked: a
// bad road index or crystal range logs and spawns or gives nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "battle/units/BattleActor.h"

class Grid;
namespace cfg {
class GroupConfig;
class UnitRewardsConfig;
}  // namespace cfg

namespace BattleUtil {

using SpawnCallback = std::function<void(BattleActorUnit)>;

// A tower of `unitId` on the cell (camp 0, level 1); the cell binds it, then
// `callback` runs. The gain label, price and merge level are only reported
// (analytics). No cell: "grid is null", nothing spawned.
void SpawnTower(Grid* grid, int32_t unitId, SpawnCallback callback, const std::string& getType, int32_t price,
                int32_t hierarchy);
void SpawnObstacle(Grid* grid, SpawnCallback callback);
void SpawnSourceWheel(Grid* grid, SpawnCallback callback);
void SpawnSourceAxis(Grid* grid, SpawnCallback callback);
// One monster at node 0 of the group's road, with a move order per further
// node and a final order that explodes it at the road's end.
void SpawnMonster(const cfg::GroupConfig& groupConfig);
// One monster chain head at node 0 of the group's road.
void SpawnZuma(const cfg::GroupConfig& groupConfig);
// Gives the monster its road orders (the callback of SpawnMonster).
void GiveRoadOrders(BattleActor& unit, const cfg::GroupConfig& groupConfig);
// Raises a random tower of merge level 2 or lower by `hierarchy`.
void RandomAddHierarchy(int hierarchy);

}  // namespace BattleUtil

struct ObstacleUtils {
    using CrystalCallback = std::function<void(BattleActor* unit, int crystals)>;
    static void GiveObstacleRewards(BattleActor* obstacle, CrystalCallback giveCrystalCallback);
    static void GiveMonsterRewards(BattleActor* monster, CrystalCallback giveCrystalCallback);
    static void GiveTowerRewards(const cfg::UnitRewardsConfig& row, Grid* grid);
    // A gift tower of a weighted random merge level from the carried,
    // unlocked towers; `durationList` gives its lifetime by level (none: 0).
    static void RandomAcquireCarryTower(const std::vector<float>& weights, Grid* grid,
                                        const std::vector<float>* durationList);
    // A weighted random index, or -1 (no positive total, or the draw equal to it).
    static int GetWeightIndex(const std::vector<float>& weights);
};
