// The contact tracker of an area config bullet (AOE and AOE_Interval rows):
// the units and bullets inside the area, and those that entered or left since
// the last hit step. The lists are filled by the trigger contacts of the
// area's collider and emptied by the hit step (BulletUtil::CheckCollision).
// Entries are handles, so a unit released meanwhile is skipped rather than
// touched.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/units/BattleActor.h"
#include "engine/core/Object.h"
#include "engine/physics2d/Collider2D.h"

namespace cfg {
class BulletConfig;
}
class Actor_Bullet;

class AreaTrigger : public engine::Component, public engine::ITriggerReceiver2D {
public:
    AreaTrigger() = default;
    AreaTrigger(const AreaTrigger& o) : engine::Component(o) {}

    engine::WeakRef<engine::Collider2D> collider;
    int32_t _targetTags = 0;  // E_TagType mask
    std::vector<BattleActorUnit> stayActors, enterActors, exitActors;
    std::vector<engine::WeakRef<Actor_Bullet>> stayBullets, enterBullets, exitBullets;

    // Takes the collider of its own object when none is set, switches it on,
    // takes the row's AllowTargetTag and empties the six lists.
    void Init(const cfg::BulletConfig& config);
    void SetColliderEnabled(bool on);
    bool ColliderEnabled() const;

    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void OnTriggerExit2D(engine::Collider2D* other) override;
};
