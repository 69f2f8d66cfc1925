// The static target searches and range tests of the battle. A search walks
// one camp's live unit list of BattleSys_Unit (never a copy), skips units that
// are not available (GameUtils::IsAvailable), filters by tag and range in the
// battle plane (x and y; z ignored) and returns one unit or fills a list.
//
// Tag filter: a unit passes when every bit of its row's Tag lies within
// allowTargetTag. Ranges add the target's reach, Actor::Radius, which is 0
// for every unit, so they run from centre to centre.
//
// The nearest search finds a unit only strictly inside its radius (and of two
// at the same distance the first in list order); the end and random searches
// accept a unit exactly at the radius. Main thread only.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/Math.h"

class Actor;
class BattleActor;

namespace BattleUtil {

using UnitList = std::vector<BattleActor*>;
using ExcludeSet = std::unordered_set<const BattleActor*>;

// The other camp's live list, and the unit's own camp's (the unit included).
const UnitList& GetEnemyUnits(const BattleActor& unit);
const UnitList& GetFriendUnits(const BattleActor& unit);

BattleActor* FindNearestEnemy(engine::Vector3 pos, float radius, const UnitList& enemies,
                              const ExcludeSet* excludeEnemies);
BattleActor* FindNearestEnemy(engine::Vector3 pos, float radius, const UnitList& enemies, int32_t allowTargetTag);
BattleActor* FindNearestEnemy(engine::Vector3 pos, float radius, const UnitList& enemies, int32_t allowTargetTag,
                              const ExcludeSet* excludeEnemies);
// The unit closest to the end of its road (smallest EndDistance).
BattleActor* FindEndEnemy(engine::Vector3 pos, float radius, const UnitList& enemies, int32_t allowTargetTag);
BattleActor* FindRandomEnemy(engine::Vector3 pos, float radius, const UnitList& enemies,
                             const ExcludeSet* excludeEnemies);
BattleActor* FindRandomEnemy(engine::Vector3 pos, float radius, const UnitList& enemies, int32_t allowTargetTag);
BattleActor* FindRandomEnemy(engine::Vector3 pos, float radius, const UnitList& enemies, int32_t allowTargetTag,
                             const ExcludeSet* excludeEnemies);

// The nearest enemy within the larger of the unit's attack and search ranges.
BattleActor* FindAttackTarget(const BattleActor& unit);

// Every available, not excluded enemy strictly within `radius` (no reach
// term), in the camp list's order (not sorted by distance).
void FindNearestEnemyListInRange(const BattleActor& unit, engine::Vector3 pos, float radius,
                                 const ExcludeSet* excludeEnemies, UnitList& outEnemyList);

// 3D squared distance to the target <= (target reach + range)^2.
bool ActorInRange(engine::Vector3 pos, const Actor& target, float range);
bool ActorInRangeXY(engine::Vector2 pos, const Actor& target, float range);
// x and z only, between (pos.x, pos.y, 0) and the target.
bool ActorInRangeXZ(engine::Vector3 pos, const Actor& target, float range);

// The random searches' scratch list (empty between calls).
const UnitList& TempActors();

}  // namespace BattleUtil
