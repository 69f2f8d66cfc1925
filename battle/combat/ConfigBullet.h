// Config bullets: the bullet family described by a TblBullet row instead of
// an emitter pattern. A config bullet is a pooled world actor that moves in 3D
// (several movements use the XZ plane with Y as height) by one shared,
// stateless movement strategy per E_BulletMovementType, carries its own buff
// container whose triggers react to its launch, hits and end, and may spawn an
// area bullet where it hits.
//
// BattleSys_Bullet launches, moves, checks, times out and recycles them. It
// runs from the engine's per-frame callback of its own component, not from the
// world's pass, so bullets go on while the world is paused; its physics-step
// counter keeps a bullet from timing out in the step of its launch.
//
// Units are held by guid handle: a bullet whose owner or target has gone back
// to its pool sees none rather than the pool's next unit.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/combat/AreaTrigger.h"
#include "battle/units/ActorFsm.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleSys_Unit.h"
#include "engine/core/Math.h"
#include "engine/tween/AnimationCurve.h"
#include "framework/core/Actor.h"

namespace cfg {
class BulletConfig;
}
class ActorCmpt_Buff;
class Buff;
class Actor_Bullet;
template <class TActor, class TArgs>
class ActorSpawnLoader;

struct BulletLaunchArgs {
    std::string Id;  // the TblBullet id
    engine::Vector3 LaunchPos;
    engine::Vector3 LaunchRot;  // Euler degrees; only z is used
    BattleActorUnit Attacker;   // may be none
    BattleActorUnit Target;     // may be none
    int32_t WeaponIdx = -1;     // -1 for area spawns
    float DamageFactor = 1.0f;
    bool HasTargetPos = false;
    engine::Vector3 TargetPos;  // the parabola's aim point when HasTargetPos
};

struct ParabolaMovementParam {
    float OriginSpeed = 0.0f;
    float GravityScale = 0.0f;
    float OriginAngle = 0.0f;  // degrees
    float PredictFactor = 0.0f;
};

class Actor_Bullet : public Actor {
public:
    Actor_Bullet() = default;
    // A pooled copy keeps the designer fields only.
    Actor_Bullet(const Actor_Bullet& o) : Actor(o), speedCurve(o.speedCurve) {}

    bool isActive = false;
    engine::Vector3 Test_spawnPos;
    const cfg::BulletConfig* bulletConfig = nullptr;
    engine::AnimationCurve speedCurve;  // speed over time since launch when MoveSpeed < 0.01
    // The area contact tracker of area bullets, bound at Init by
    // BattleSys_Bullet's area hook (none without it or on other rows).
    AreaTrigger* areaTrigger = nullptr;
    ActorCmpt_Buff* buffCmpt = nullptr;
    BattleActorUnit owner, target;
    float critRate = 0.0f;
    float critDamgeRate = 1.0f;
    float damage = 0.0f;
    int32_t hitTimes = 0;
    int32_t reboundTimes_Wall = 0;
    int32_t reboundTimes_Unit = 0;  // -1: unlimited
    float baseDamageScale = 1.0f;
    float damageScale = 1.0f;
    float damageFactor = 1.0f;
    int32_t camp = 0;
    std::vector<engine::WeakRef<engine::GameObject>> _bindingFxs;
    engine::Vector3 lastFramePos;
    float spawnedTime = 0.0f;
    int32_t spawnedFixedFrameCount = 0;
    int64_t spawnedFrameCount = 0;
    float durationTimer = 0.0f;
    float moveSpeed = 0.0f;
    engine::Vector3 launchDir;
    engine::Vector3 cachedTargetPos;
    bool isPlayer = false;
    bool checkCollision = true;
    float lastActiveTime = 0.0f;
    float activeFixedFrameCount = 0.0f;
    bool bDelaySetInactive = false;
    float autoAim_StartDistance = 1.0f;
    float autoAim_StartDistanceH = 1.0f;
    engine::Vector3 autoAim_LinearPos;
    float autoAim_StartY = 0.0f;
    float autoAim_NearestY = 0.0f;
    float autoAim_AngleX = 0.0f;
    float autoAim_AngleY = 0.0f;
    ParabolaMovementParam parabolaParam;
    engine::Vector3 parabola_Velocity;
    // Shows a flip: the bullet faces the other way when its x scale is negative.
    bool Flipped() const;
    engine::Vector3 Position() const;

    // ---- Actor ----
    bool AutoAddToWorld() const override { return false; }
    float MoveSpeed() const override { return moveSpeed; }
    // A bullet object destroyed outside the bullet system leaves its lists.
    void OnDestroy() override;

    // The target's aim position (plus the hit offset) while it is available,
    // else the last one seen.
    engine::Vector3 targetPos() const;
    BattleActor* Owner() const { return owner.Actor(); }
    BattleActor* Target() const { return target.Actor(); }

    void Init(const cfg::BulletConfig& config, const BattleActorUnit& owner, const BattleActorUnit& target,
              bool isPlayer);
    // A hit: the buffs' OnBulletHit, the area bullet of the row, the hit
    // reaction of the target and the camera shake.
    void FireOnHit(BattleActor* hitTarget, bool hasHitInfo = false, engine::Vector3 hitPos = {},
                   engine::Vector3 hitNormal = {});
    void FireOnMoveEnd();
    // Fires a trigger of the bullet's buff container with the other unit or
    // bullet of the moment (either may be none); nothing without buffs.
    void FireTrigger(E_ActionTriggerType trigger, BattleActor* unit, Actor_Bullet* bullet);
    void AddBindingFx(engine::GameObject* fx) { _bindingFxs.emplace_back(fx); }
    // Writes the hit position (3), the bullet's position (1) and its Euler
    // angles (2) into the buff's blackboard scope.
    void RegistBuff(Buff* buff, engine::Vector3 hitPos) const;
    // Back to the state of a fresh object (the bullet leaves the battle).
    void ResetState();

    // Designer field: "speedCurve", a list of [time, value] keys.
    void ReadFields(engine::FieldReader& reader) override;
};

// ---- movement strategies (stateless; the state lives on the bullet) ----

class BulletMovementBase {
public:
    virtual ~BulletMovementBase() = default;
    virtual void Init(Actor_Bullet& bullet, const BulletLaunchArgs& args) {}
    // lastFramePos, the speed curve, then the strategy's own step.
    virtual void Move(Actor_Bullet& bullet, float dt);
    // The launch rotation: toward the target's aim position in XY (flipped
    // by 180 with a negative x scale), the default without a target.
    virtual engine::Vector3 GetLaunchEuler(const BulletLaunchArgs& args, Actor_Bullet& bullet,
                                           engine::Vector3 defaultRot, engine::Vector3 defaultPos);

protected:
    virtual void InternalMove(Actor_Bullet& bullet, float dt) = 0;
};

class BulletMovement_None final : public BulletMovementBase {
protected:
    void InternalMove(Actor_Bullet&, float) override {}
};
class BulletMovement_Linear final : public BulletMovementBase {
public:
    void Init(Actor_Bullet& bullet, const BulletLaunchArgs& args) override;

protected:
    void InternalMove(Actor_Bullet& bullet, float dt) override;
};
class BulletMovement_Parabola final : public BulletMovementBase {
public:
    void Init(Actor_Bullet& bullet, const BulletLaunchArgs& args) override;

protected:
    void InternalMove(Actor_Bullet& bullet, float dt) override;
};
class BulletMovement_FollowSelf final : public BulletMovementBase {
protected:
    void InternalMove(Actor_Bullet& bullet, float dt) override;
};
class BulletMovement_AutoAimLinear final : public BulletMovementBase {
public:
    void Init(Actor_Bullet& bullet, const BulletLaunchArgs& args) override;

protected:
    void InternalMove(Actor_Bullet& bullet, float dt) override;
};
class BulletMovement_AutoAimParabola final : public BulletMovementBase {
public:
    void Init(Actor_Bullet& bullet, const BulletLaunchArgs& args) override;

protected:
    void InternalMove(Actor_Bullet& bullet, float dt) override;
};
// Homing in the XZ plane with an eased height; not one of the row's types.
class BulletMovement_AutoAim final : public BulletMovementBase {
public:
    void Init(Actor_Bullet& bullet, const BulletLaunchArgs& args) override;

protected:
    void InternalMove(Actor_Bullet& bullet, float dt) override;
};

// Two state machines for config bullets that nothing in the battle creates.
// Straight to a point at the bullet's speed; done on arrival.
class BulletMoveToPointFSM : public ActorFSM<Actor_Bullet> {
public:
    engine::Vector3 start, aim;
    float totalDistance = 0.0f;
    float moveDistance = 0.0f;
    void Init(Actor_Bullet& bullet, engine::Vector3 aim);
    bool Step(Actor_Bullet& bullet, float dt);
    bool Update(ActorFsmMgr_cmpt<Actor_Bullet>& mgr, float dt) override;
};
// Along a fixed direction at the bullet's speed; never done.
class BulletMoveDirectionFSM : public ActorFSM<Actor_Bullet> {
public:
    engine::Vector3 direction;
    void Init(engine::Vector3 direction);
    bool Step(Actor_Bullet& bullet, float dt);
    bool Update(ActorFsmMgr_cmpt<Actor_Bullet>& mgr, float dt) override;
};

struct BulletDelayRecycleData {
    engine::WeakRef<Actor_Bullet> bullet;
    float RestTime = 0.0f;
};

class BattleSys_Bullet : public BattleSystemBase<BattleSys_Bullet> {
public:
    static constexpr float kBulletAutoDestroyTime = 20.0f;
    static constexpr float kLaserRecycleDelay = 0.8f;
    // One launch never places more than this many bullets, whatever the
    // row and the owner's extra trajectories say.
    static constexpr int kMaxBulletsPerLaunch = 64;
    static constexpr int kMovementCount = static_cast<int>(7);

    BattleSys_Bullet();
    BattleSys_Bullet(const BattleSys_Bullet& o);
    ~BattleSys_Bullet() override;

    // The shared rules of area bullets and rebounds. The area hooks stay
    // empty until the area contact tracker is attached; the rebound search has
    // a default (FindReflectTarget).
    struct Rules {
        std::function<void(Actor_Bullet&)> initArea;        // at Init: bind and reset the bullet's area
        std::function<void(Actor_Bullet&)> checkCollision;  // every frame for every live bullet
        std::function<void(Actor_Bullet&)> endArea;         // at destroy: exits for everything still inside
        std::function<BattleActor*(Actor_Bullet&, float radius, float coneAngle)> reflectTarget;
    };
    static Rules& rules();

    std::vector<BulletDelayRecycleData> _delayRecycleBullets;
    std::vector<Actor_Bullet*> _allBullets;  // live bullets in launch order
    std::array<std::unique_ptr<BulletMovementBase>, 7> _missileMovements;
    std::unique_ptr<ActorSpawnLoader<Actor_Bullet, BulletLaunchArgs>> _loader;
    // Physics steps since the system started; one system runs at a time, and
    // the area hit step reads it without one at hand.
    static inline int32_t fixedFrameCount = 0;

    void LaunchBullet(const BulletLaunchArgs& launchArgs);
    void DestroyBullet(Actor_Bullet* bullet, bool playHitFx = false);
    void DestroyAllBullets();
    void ResetBulletTarget(Actor_Bullet& bullet, BattleActor* newTarget);
    void OnRoomKillFinish();
    void OnRoomLoaded() {}
    void PlayViewFeedBack() {}
    BulletMovementBase* Movement(int type) const;

    // ---- engine callbacks ----
    void FixedUpdate() override { ++fixedFrameCount; }
    void Update() override;
    // One frame with the given scaled delta (Update uses the engine's).
    void Tick(float dt);

    void OnIniting() override;
    void OnRelease() override;
    // Forgets a bullet object that is being destroyed.
    void Forget(Actor_Bullet* bullet);

    // The first unit near the bullet, other than its target, whose direction
    // lies within half the cone of the bullet's heading (XY).
    static BattleActor* FindReflectTarget(Actor_Bullet& bullet, float radius, float coneAngle);

private:
    void InternalLaunchBullet(Actor_Bullet* prefab, const BulletLaunchArgs& args);
};
