// Stand-in of the configuration bullets (Actor_Bullet, the second bullet
// family, and its system BattleSys_Bullet). Nothing in the battle launches a
// configuration bullet yet; this holds only the state that the shared bullet
// rules (BulletUtil) read and write, so the area hits and rebounds work and
// are tested until the family's launch, movement strategies and buffs land.
// The bullet's buff container is reached through `buffTrigger`.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "battle/units/BattleActor.h"
#include "battle/units/BattleEnums.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics2d/Collider2D.h"
#include "framework/core/Actor.h"

namespace cfg {
class BulletConfig;
}
class Actor_Bullet;

// The contact tracker of an area bullet: units and bullets inside the area,
// and those that entered or left since the last hit step. The lists are
// filled by the trigger contacts of the area's collider and emptied by the
// hit step (BulletUtil::CheckCollision). Entries are handles, so a unit
// released meanwhile is skipped rather than touched.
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

class Actor_Bullet : public Actor {
public:
    Actor_Bullet() = default;
    Actor_Bullet(const Actor_Bullet& o) : Actor(o) {}

    bool isActive = false;
    const cfg::BulletConfig* bulletConfig = nullptr;
    AreaTrigger* areaTrigger = nullptr;
    BattleActorUnit owner, target;
    int32_t camp = 0;
    float damage = 0.0f, damageFactor = 1.0f, critRate = 0.0f, critDamgeRate = 1.0f;
    int32_t hitTimes = 0;
    bool checkCollision = true;
    float lastActiveTime = 0.0f;
    float activeFixedFrameCount = 0.0f;
    bool bDelaySetInactive = false;
    engine::Vector3 launchDir{1.0f, 0.0f, 0.0f};

    // The bullet's buff container: fires a trigger with the other unit or
    // bullet of the moment (either may be none). Default: nothing.
    std::function<void(E_ActionTriggerType trigger, BattleActor* unit, Actor_Bullet* bullet)> buffTrigger;
    void FireTrigger(E_ActionTriggerType t, BattleActor* unit, Actor_Bullet* bullet) {
        if (buffTrigger) buffTrigger(t, unit, bullet);
    }
    // A hit on `target` (none for a hit without a unit): the buff container's
    // OnBulletHit. The area spawn and hit feedback come with the family.
    void FireOnHit(BattleActor* hitTarget) { FireTrigger(E_ActionTriggerType::OnBulletHit, hitTarget, nullptr); }

    engine::Vector3 Position() const;
};

// The configuration bullets' system: the physics-step count the interval
// areas compare with, and the destruction of a bullet.
struct BattleSys_Bullet {
    static inline int32_t fixedFrameCount = 0;
    // Ends an active bullet: its area's stay lists get their exit triggers
    // and are emptied, OnEnd fires, and it leaves the world. A second call
    // logs "Repeat destroy bullet".
    static void DestroyBullet(Actor_Bullet& bullet);
};
