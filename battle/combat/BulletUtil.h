// The rules both bullet families share, beside the emitter bullets' own in
// BulletActor.h: the camp and tag filters that decide whom a bullet may hit,
// the hit step of area configuration bullets with their contact tracker, the
// search for a rebound target.
//
// Tag tests run in two directions: an emitter bullet hits a unit whose tag
// bits all lie within the bullet's allowed mask; an area configuration bullet
// hits a unit whose tags contain every bit of the row's mask.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/combat/BulletActor.h"
#include "battle/combat/AreaTrigger.h"
#include "battle/combat/ConfigBullet.h"
#include "config/records/Enums.h"
#include "engine/core/Math.h"

namespace BulletUtil {

bool IsAOE(cfg::E_BulletType bulletType);
// Equal camps fail EnemyCamp, different camps fail SelfCamp; then every bit
// of `filter` must lie in `source`.
bool CheckCampAndTags(cfg::E_CampFilter campFilter, int selfCamp, int targetCamp, int32_t source, int32_t filter);
// Tags only: every bit of targetTag within spellTag; the camps take no part.
bool CheckCampAndTags(const BattleActor& speller, const BattleActor& target, int32_t spellTag, int32_t targetTag);
// True when `filter` is empty or one of its members is in `source`.
bool CheckTags(const std::vector<cfg::E_TagType>& source, const std::vector<cfg::E_TagType>& filter);
// No ray hits in this battle: always false, `hitPos` zero.
bool RayCastDamage(const Actor_Bullet& bullet, engine::Vector3 prevPos, engine::Vector3 nowPos, float dist,
                   float hitObstacleDist, engine::Vector3& hitPos);

// The hit step of an area bullet (AOE or AOE_Interval rows with an area
// trigger, while the bullet checks collisions), once per frame: interval
// areas pulse their collider for one physics step per interval; the units
// that entered are hit up to the row's HitTimes (-1 never runs out), then the
// contact triggers fire; a bullet out of hits is destroyed.
void CheckCollision(Actor_Bullet& bullet);
// At a bullet's launch: an area row whose object carries an AreaTrigger binds
// it to the bullet and resets it (its collider on, the lists empty); any other
// bullet has no area.
void InitArea(Actor_Bullet& bullet);
// At a bullet's end: what is still inside gets its OnUnitExit / OnBulletExit
// and the lists are emptied.
void EndArea(Actor_Bullet& bullet);
// OnUnitEnter / OnUnitExit / OnBulletEnter / OnBulletExit for what entered
// or left, moving it into or out of the stay lists.
void FireTriggerEvent(Actor_Bullet& bullet);
// The first enemy of the bullet's owner strictly within `randomTargetRadius`
// of the bullet, other than its current target, whose direction lies less
// than half of `randomTargetAngle` (degrees) off the bullet's launch
// direction; none without an owner or a candidate.
BattleActor* GetReflectTarget(const Actor_Bullet& bullet, float randomTargetRadius, float randomTargetAngle);

}  // namespace BulletUtil
