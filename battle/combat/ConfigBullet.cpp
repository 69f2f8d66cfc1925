/*
 * Runs bullets from launch to return: a launch request is checked against the bullet table, the
 * loader delivers the prefab, and each pooled copy takes its stats from the attacker and is set up
 * by the movement strategy of its row. Tick then moves the live bullets, and in a second pass
 * refreshes target positions, runs the collision rule and ends bullets past their time. Endings go
 * through DestroyBullet, which fires the end callbacks before it wipes the bullet and gives it
 * back. Strategies are shared between bullets, so flight state is kept on the bullet itself.
 */
#include "battle/combat/ConfigBullet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "framework/blackboard/GlobalBlackBoard.h"
#include "battle/board/ActorCmpt_View.h"
#include "battle/board/BattleDamage.h"
#include "battle/board/BattleSys_VFX.h"
#include "battle/board/BattleUtil.h"
#include "battle/board/CameraController.h"
#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/units/ActorSpawnLoader.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleConstants.h"
#include "config/records/BulletConfig.h"
#include "config/tables/Tables.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "foundation/AudioUtil.h"
#include "foundation/GameObjectPool.h"
#include "foundation/LogSystem.h"
#include "foundation/MathUtil.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"

using cfg::E_PropertyType;
using engine::Vector3;

namespace {

constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = 0.017453292f;

// A missing unit or property component gives back `external` unchanged, so a bullet without an
// owner gets 0 attack and therefore 0 damage, but keeps the hit count of its row.
float PropertyOf(const BattleActor* unit, E_PropertyType type, float external = 0.0f) {
    return unit && unit->propertyCmpt ? unit->propertyCmpt->GetExtra(type, external) : external;
}

// The signed angle in degrees from the x axis to `v` in the XY plane.
float AngleFromX(Vector3 v) { return std::atan2(v.y, v.x) * kRad2Deg; }

bool IsArea(const cfg::BulletConfig& row) {
    return row.BulletType == cfg::E_BulletType::AOE || row.BulletType == cfg::E_BulletType::AOE_Interval;
}

// Turns the bullet to face its motion in XY (nothing for a standstill).
void FaceMotion(Actor_Bullet& b, Vector3 motion) {
    if (std::abs(motion.x) < 1e-6f && std::abs(motion.y) < 1e-6f) return;
    Vector3 e = b.transform()->eulerAngles();
    // A flipped bullet has a negative x scale, which mirrors its drawn direction, so half a turn
    // is added: motion straight up gives 90 degrees normally and 270 when flipped.
    e.z = AngleFromX(motion) + (b.Flipped() ? 180.0f : 0.0f);
    b.transform()->SetEulerAngles(e);
}

// The rotation whose forward axis points along `dir`.
engine::Quaternion LookAlong(Vector3 dir) {
    const float h = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    const float yaw = std::atan2(dir.x, dir.z) * kRad2Deg;
    // The pitch is negated so that climbing gives a negative angle: (0, 1, 1) has h = 1, yaw 0 and
    // pitch -45.
    const float pitch = -std::atan2(dir.y, h) * kRad2Deg;
    return engine::Quaternion::Euler(pitch, yaw, 0.0f);
}

// One straight step of at most `step` toward `aim`; never past it.
Vector3 StepToward(Vector3 from, Vector3 aim, float step) {
    Vector3 d = aim - from;
    const float len = d.magnitude();
    // The second test keeps the division below away from a zero length. Otherwise the step is a
    // share of the way: 10 units off with a step of 4 moves by 0.4 of `d`.
    if (len <= step || len < 1e-6f) return aim;
    return from + d * (step / len);
}

// Deals the damage, fires the hit, then ends the bullet. The destroy comes last because it resets
// the damage, crit and owner values that the first two steps read.
void HitAndEnd(Actor_Bullet& b) {
    BattleActor* t = b.Target();
    BattleUtil::Damage(t,
                       BattleUtil::ConfigBulletHit{b.Owner(), b.damage, b.damageFactor, b.critRate, b.critDamgeRate});
    b.FireOnHit(t);
    if (auto* sys = BattleSys_Bullet::Instance()) sys->DestroyBullet(&b);
}

// The start of a homing flight: the distance to the target (at least 1),
// the launch height and, for the aimed strategies, the straight direction to
// the target. Gives the target position.
Vector3 StartAutoAim(Actor_Bullet& b, bool aimDirection) {
    const Vector3 p = b.transform()->position();
    const Vector3 tp = b.targetPos();
    // The floor of 1 matters because this distance is later a divisor; a launch on top of the
    // target would otherwise divide by zero.
    b.autoAim_StartDistance = std::max(MathUtil::Distance(p, tp), 1.0f);
    b.autoAim_StartY = p.y;
    if (aimDirection) b.launchDir = (tp - p).normalized();
    return tp;
}
}  // namespace

// ---- Actor_Bullet ----

bool Actor_Bullet::Flipped() const { return transform()->localScale().x < 0.0f; }

Vector3 Actor_Bullet::Position() const { return transform()->position(); }

void Actor_Bullet::FireTrigger(E_ActionTriggerType t, BattleActor* unit, Actor_Bullet* bullet) {
    if (buffCmpt) buffCmpt->ActiveTrigger(t, unit, bullet);
}

// Where a homing bullet steers. Once the target is gone or unavailable, the last cached aim point
// takes over, so the bullet flies on to where the target was. The cache holds the point without
// the hit offset, which is why both branches add it.
Vector3 Actor_Bullet::targetPos() const {
    BattleActor* t = target.Actor();
    if (t && GameUtils::IsAvailable(t)) return t->AimPos() + GameConstants::k_UnitBeHitPosOffset;
    return cachedTargetPos + GameConstants::k_UnitBeHitPosOffset;
}

// Takes the owner's stats as they are at launch; later changes to the owner do not reach the crit,
// damage and count fields set here. InternalLaunchBullet calls this before it places the bullet,
// so the transform still holds the pooled object's earlier position.
void Actor_Bullet::Init(const cfg::BulletConfig& config, const BattleActorUnit& owner_, const BattleActorUnit& target_,
                        bool isPlayer_) {
    buffCmpt = gameObject()->GetOrAddComponent<ActorCmpt_Buff>();
    bulletConfig = &config;
    owner = owner_;
    target = target_;
    BattleActor* o = owner.Actor();
    camp = o ? o->campId : 0;
    critRate = PropertyOf(o, E_PropertyType::CritRate);
    critDamgeRate = PropertyOf(o, E_PropertyType::CritDamageRate);
    damage = PropertyOf(o, E_PropertyType::Attack) * config.DamageFactor;
    // The row's count goes in as the base value and comes back with the owner's bonus. Halves
    // round to the even number: 2.5 becomes 2 and 3.5 becomes 4.
    hitTimes = RoundHalfToEven(PropertyOf(o, E_PropertyType::ExtraHitTimes, static_cast<float>(config.HitTimes)));
    reboundTimes_Wall = RoundHalfToEven(PropertyOf(o, E_PropertyType::ExtraRebound_Wall));
    reboundTimes_Unit = config.ReflectTimes + RoundHalfToEven(PropertyOf(o, E_PropertyType::ExtraRebound_Unit));
    // A scale of 0 or less in the row counts as 1. The value is also a divisor for the ground
    // effect's size at launch, so it must stay above 0.
    baseDamageScale = config.BulletScale > 0.0f ? config.BulletScale : 1.0f;
    damageScale = 1.0f;
    durationTimer = config.MoveDuration;
    moveSpeed = config.MoveSpeed;
    lastFramePos = transform()->position();
    // Fills the fallback for targetPos now, in case the target becomes unavailable before Tick
    // first refreshes it.
    if (BattleActor* t = target.Actor()) cachedTargetPos = t->AimPos();
    for (const std::string& id : config.BuffList) buffCmpt->AddBuff(id, 1, 0);
    float s = 1.0f;
    if (o) {
        s = ActorCmpt_View::GetScaleByLevel(static_cast<int>(PropertyOf(o, E_PropertyType::Level)));
        // Only the part above 1 is corrected, so level growth is damped or boosted without
        // touching the base size. With a factor of 0.5, for instance, a level scale of 1.4 would
        // become 1.2.
        if (s > 1.0f) s = (s - 1.0f) * GameConstants::k_BulletScaleCorrectFactor + 1.0f;
    }
    const float k = s * baseDamageScale;
    const float facing = o ? static_cast<float>(o->Facing()) : 1.0f;
    // The owner's facing goes into the x scale alone; a negative one mirrors the bullet, and that
    // sign is what Flipped reads.
    transform()->SetLocalScale({k * facing, k, k});
    isPlayer = isPlayer_;
    // Runs at the end of Init so that the hook finds stats, buffs and scale filled in. The launch
    // position and angles are set after Init returns.
    if (auto& initArea = BattleSys_Bullet::rules().initArea) initArea(*this);
}

// Writes the hit into the buff's own blackboard scope under fixed keys: 1 for the bullet's
// position, 2 for its angles, 3 for the hit point. Readers depend on these numbers, so they must
// not be renumbered on one side alone.
void Actor_Bullet::RegistBuff(Buff* buff, Vector3 hitPos) const {
    if (!buff) return;
    auto& bb = GlobalBlackBoard::Instance();
    bb.RegisitVector3(buff->blackboardScopeId, 3, hitPos);
    bb.RegisitVector3(buff->blackboardScopeId, 1, transform()->position());
    bb.RegisitVector3(buff->blackboardScopeId, 2, transform()->eulerAngles());
}

// Handles what follows a hit apart from the direct damage, which the callers deal: buff triggers,
// the follow-up area, then target feedback and camera shake. `hitTarget` may be null, as when a
// parabola lands; the area and the shake still happen then.
void Actor_Bullet::FireOnHit(BattleActor* hitTarget, bool hasHitInfo, Vector3 hitPos, Vector3) {
    if (buffCmpt) {
        const Vector3 at = hasHitInfo ? hitPos : transform()->position();
        // The variables must be registered before the trigger fires, so that the buffs it starts
        // can find the hit position. Without hit info the bullet's own position stands in.
        buffCmpt->RegisterVariable([this](Buff* b, Vector3 p) { RegistBuff(b, p); }, at);
        buffCmpt->ActiveTrigger(E_ActionTriggerType::OnBulletHit, hitTarget, nullptr);
    }
    // Read after the trigger on purpose: a buff that ends the bullet makes ResetState null this
    // pointer, and the rest of the hit is then skipped.
    const cfg::BulletConfig* row = bulletConfig;
    if (!row) return;
    if (row->Aoe == row->Id) {
        // An area that spawns itself on every hit would multiply without end.
        LogUtil::Error("bullet " + row->Id + ": aoe names the bullet itself; no area spawned");
    } else if (!row->Aoe.empty()) {
        if (auto* sys = BattleSys_Bullet::Instance()) {
            // The area is launched as a bullet of its own for the same owner. Its damage comes
            // from the owner's attack and the area's row, so this bullet's `damage` and
            // `damageFactor` do not carry over.
            BulletLaunchArgs a;
            a.Id = row->Aoe;
            a.Attacker = owner;
            a.LaunchPos = transform()->position();
            a.WeaponIdx = -1;
            a.DamageFactor = 1.0f;
            sys->LaunchBullet(a);
        }
    }
    const auto& fb = row->HitActorFeedBack;
    // The entries are optional by position: a negative first one turns the target's feedback off,
    // a positive second one sets its flag, and the third is the shake. So {-1, 0, 2} plays nothing
    // on the target but shakes the camera with 2.
    if (BattleSys_VFX::Instance() && !fb.empty() && fb[0] >= 0.0f && hitTarget && hitTarget->viewCmpt)
        hitTarget->viewCmpt->PlayHitFeedBack(static_cast<int>(fb[0]), fb.size() > 1 && fb[1] > 0.0f,
                                             hitTarget->HitState.HitDir);
    if (fb.size() > 2)
        if (CameraController* cam = CameraController::Instance()) cam->PlayerShake(RoundHalfToEven(fb[2]));
}

// The end by time rather than by a hit: no damage and no OnBulletHit trigger, but DestroyBullet
// still fires OnEnd.
void Actor_Bullet::FireOnMoveEnd() {
    if (auto* sys = BattleSys_Bullet::Instance()) sys->DestroyBullet(this);
}

// Brings the object back to its unlaunched state, since the pool hands it out again. DestroyBullet
// calls it after the end callbacks because it clears the row, owner and effect list that they may
// read. A new per-flight field needs its reset here, or its value leaks into the next launch.
void Actor_Bullet::ResetState() {
    isActive = false;
    bulletConfig = nullptr;
    areaTrigger = nullptr;
    owner = {};
    target = {};
    critRate = 0.0f;
    critDamgeRate = 1.0f;
    damage = 0.0f;
    hitTimes = reboundTimes_Wall = reboundTimes_Unit = 0;
    baseDamageScale = damageScale = damageFactor = 1.0f;
    camp = 0;
    _bindingFxs.clear();
    lastFramePos = launchDir = cachedTargetPos = autoAim_LinearPos = parabola_Velocity = Test_spawnPos = {};
    spawnedTime = 0.0f;
    spawnedFixedFrameCount = 0;
    spawnedFrameCount = 0;
    durationTimer = moveSpeed = 0.0f;
    isPlayer = false;
    checkCollision = true;
    lastActiveTime = activeFixedFrameCount = 0.0f;
    bDelaySetInactive = false;
    autoAim_StartDistance = autoAim_StartDistanceH = 1.0f;
    autoAim_StartY = autoAim_NearestY = autoAim_AngleX = autoAim_AngleY = 0.0f;
    parabolaParam = {};
    transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
}

// Covers an object that is destroyed instead of pooled. The system holds plain pointers in its
// live list, and Tick would follow a dead one if it were not removed here.
void Actor_Bullet::OnDestroy() {
    if (auto* sys = BattleSys_Bullet::Instance()) sys->Forget(this);
    Actor::OnDestroy();
}

// Reads the curve as [time, value] pairs. Entries that are too short or not numeric are skipped,
// numbers after the second are ignored, and a missing or non-array field leaves the present curve
// as it is.
void Actor_Bullet::ReadFields(engine::FieldReader& r) {
    nlohmann::json keys;
    if (!r.Read("speedCurve", keys) || !keys.is_array()) return;
    std::vector<engine::Keyframe> frames;
    for (const auto& k : keys)
        if (k.is_array() && k.size() >= 2 && k[0].is_number() && k[1].is_number())
            frames.push_back({k[0].get<float>(), k[1].get<float>()});
    speedCurve = engine::AnimationCurve(std::move(frames));
}

// ---- strategies ----

void BulletMovementBase::Move(Actor_Bullet& b, float dt) {
    b.lastFramePos = b.transform()->position();
    // A row speed below 0.01 hands the speed over to the prefab's curve, read at the bullet's age
    // in seconds. It is set before InternalMove so that the step of this frame uses it.
    if (b.bulletConfig && b.bulletConfig->MoveSpeed < 0.01f)
        b.moveSpeed = b.speedCurve.Evaluate(engine::Time::time() - b.spawnedTime);
    InternalMove(b, dt);
}

// Aims from this bullet's own start point, not from the shared launch position, so bullets
// launched side by side each turn to the target. Without a target the launch rotation stays.
Vector3 BulletMovementBase::GetLaunchEuler(const BulletLaunchArgs& args, Actor_Bullet& b, Vector3 defaultRot,
                                           Vector3 defaultPos) {
    BattleActor* t = args.Target.Actor();
    if (!t) return defaultRot;
    return {0.0f, 0.0f, AngleFromX(t->AimPos() - defaultPos) + (b.Flipped() ? 180.0f : 0.0f)};
}

void BulletMovement_Linear::Init(Actor_Bullet& b, const BulletLaunchArgs&) {
    const float r = std::abs(b.bulletConfig->RandomAngleOffset);
    if (r > 0.0f) {
        Vector3 e = b.transform()->eulerAngles();
        e.z += MathUtil::Random(-r, r);
        b.transform()->SetEulerAngles(e);
    }
    // Must follow the random turn, because the flight direction is read from the turned transform.
    // An offset of 5 spreads the shots over -5 to 5 degrees.
    b.launchDir = b.transform()->right();
}

void BulletMovement_Linear::InternalMove(Actor_Bullet& b, float dt) {
    b.transform()->SetPosition(b.transform()->position() + b.launchDir * (b.moveSpeed * dt));
}

void BulletMovement_FollowSelf::InternalMove(Actor_Bullet& b, float) {
    // With the owner gone, the bullet stays where it last was until something else ends it.
    if (BattleActor* o = b.Owner())
        b.transform()->SetPositionAndRotation(o->transform()->position(), o->transform()->rotation());
}

void BulletMovement_AutoAimLinear::Init(Actor_Bullet& b, const BulletLaunchArgs&) { StartAutoAim(b, true); }

// Flies at the target and hits by distance, not by the collision rule. Each hit uses up a rebound
// and sends the bullet to a new target, or ends it when no rebound or no target is left.
void BulletMovement_AutoAimLinear::InternalMove(Actor_Bullet& b, float dt) {
    const float step = b.bulletConfig->MoveSpeed * dt;
    const Vector3 tp = b.targetPos();
    const Vector3 from = b.transform()->position();
    const Vector3 to = StepToward(from, tp, step);
    b.transform()->SetPosition(to);
    FaceMotion(b, to - from);
    // A hit counts when less than one step remains after the move. With a step of 1, a target 1.5
    // away is hit in this frame (0.5 left), while one 2 away is not yet (1 left).
    if ((tp - to).magnitude() >= step) return;

    BattleActor* t = b.Target();
    BattleUtil::Damage(t,
                       BattleUtil::ConfigBulletHit{b.Owner(), b.damage, b.damageFactor, b.critRate, b.critDamgeRate});
    b.FireOnHit(t);
    auto* sys = BattleSys_Bullet::Instance();
    if (!sys || !b.isActive) return;  // the hit's buffs may have ended the bullet
    // A count of 2 gives three hits in total: the first leaves 1, the second leaves 0, and the
    // third ends the bullet here.
    if (b.reboundTimes_Unit < 1 && b.reboundTimes_Unit != -1) {
        sys->DestroyBullet(&b);
        return;
    }
    if (b.reboundTimes_Unit != -1) b.reboundTimes_Unit -= 1;  // -1 stays unlimited
    const auto& rp = b.bulletConfig->ReflectParams;
    BattleActor* next = nullptr;
    // The two values are the search radius and the full cone angle. With another number of values
    // no target is looked for, and the bullet ends at this hit.
    if (rp.size() == 2) {
        auto& find = BattleSys_Bullet::rules().reflectTarget;
        next = find ? find(b, rp[0], rp[1]) : BattleSys_Bullet::FindReflectTarget(b, rp[0], rp[1]);
    }
    // Nothing to rebound to: the bullet would otherwise strike the same spot
    // every frame until its time runs out.
    if (!next) {
        sys->DestroyBullet(&b);
        return;
    }
    // The target has to change before the reset: the strategy's Init measures distance and
    // direction from the bullet's own target, not from the launch arguments.
    b.target = BattleActorUnit(next);
    sys->ResetBulletTarget(b, next);
}

void BulletMovement_AutoAimParabola::Init(Actor_Bullet& b, const BulletLaunchArgs&) {
    const Vector3 p = b.transform()->position();
    const Vector3 tp = StartAutoAim(b, true);
    b.autoAim_StartDistanceH = std::max(std::abs(tp.x - p.x), 1.0f);
    // The straight path is tracked apart from the drawn position. The arc's lift is added anew to
    // this point each frame; adding it to the transform would pile it up.
    b.autoAim_LinearPos = p;
    // The signed angle from the y axis to the launch direction.
    Vector3 e = b.transform()->eulerAngles();
    e.z = std::atan2(-b.launchDir.x, b.launchDir.y) * kRad2Deg;
    b.transform()->SetEulerAngles(e);
}

void BulletMovement_AutoAimParabola::InternalMove(Actor_Bullet& b, float dt) {
    const float step = b.bulletConfig->MoveSpeed * dt;
    const Vector3 tp = b.targetPos();
    const auto& sp = b.bulletConfig->SpecialMovementParams;
    // The one parameter is the height of the arc. With another number of them the bullet does not
    // move and can hit only if the target is within a step.
    if (sp.size() == 1) {
        const Vector3 from = b.transform()->position();
        // Progress from 0 to 1, measured along x alone. A target straight above or below gives 1
        // from the start, hence no lift and a straight flight.
        const float e = 1.0f - std::min(std::abs(from.x - tp.x) / b.autoAim_StartDistanceH, 1.0f);
        b.autoAim_LinearPos = StepToward(b.autoAim_LinearPos, tp, step);
        // Zero at both ends and full height halfway: progress 0.25 gives sin(45), about 0.71 of
        // the height, and 0.5 gives sin(90), the whole height.
        const float lift = sp[0] * std::sin((1.0f - std::abs(2.0f * e - 1.0f)) * 90.0f * kDeg2Rad);
        const Vector3 to = b.autoAim_LinearPos + Vector3{0.0f, lift, 0.0f};
        b.transform()->SetPosition(to);
        FaceMotion(b, to - from);
    }
    if ((tp - b.transform()->position()).magnitude() < step) HitAndEnd(b);
}

void BulletMovement_Parabola::Init(Actor_Bullet& b, const BulletLaunchArgs& args) {
    // This flight ends on the ground in InternalMove. The flag holds because InternalLaunchBullet
    // sets it to true before it calls this Init.
    b.checkCollision = false;
    const cfg::BulletConfig& row = *b.bulletConfig;
    const auto& sp = row.SpecialMovementParams;
    const Vector3 p = b.transform()->position();
    ParabolaMovementParam& pp = b.parabolaParam;
    Vector3 aim;
    // Four parameters aim at a point: the given position, else the target's, else one unit along
    // x. Three launch along the bullet's own forward direction, with the third as the range. Both
    // keep the aim at launch height.
    if (sp.size() == 4) {
        pp = {sp[0], sp[2], sp[1], sp[3]};
        BattleActor* t = args.Target.Actor();
        aim = args.HasTargetPos ? args.TargetPos : (t ? t->transform()->position() : p + Vector3{1.0f, 0.0f, 0.0f});
        aim.y = p.y;
    } else if (sp.size() == 3) {
        pp = {0.0f, sp[1], sp[0], 0.0f};
        Vector3 f = b.transform()->forward();
        f.y = 0.0f;
        b.launchDir = f.magnitude() > 1e-6f ? f.normalized() : Vector3::forward();
        aim = p + b.launchDir * sp[2];
    } else {
        LogUtil::Error("抛物线子弹参数错误：" + row.Id);
        return;
    }
    // Gravity is a divisor in the flight time below, so a scale of 0 has to be turned away before
    // it is used.
    if (pp.GravityScale <= 0.0f) {
        LogUtil::Error("抛物线子弹参数错误：" + row.Id + " gravityScale must be above 0");
        return;
    }
    if (sp.size() == 4) {
        Vector3 d = aim - p;
        d.y = 0.0f;
        // An aim straight on the launch point has no direction to normalize, so the x axis is used
        // to keep `launchDir` at length 1.
        b.launchDir = d.magnitude() > 1e-6f ? d.normalized() : Vector3::right();
    }
    float speed = MathUtil::CalcParabolaSpeed(pp.OriginAngle, p, aim, pp.GravityScale);
    BattleActor* t = args.Target.Actor();
    if (t && GameUtils::IsAvailable(t) && pp.PredictFactor != 0.0f) {
        const float g = 10.0f * pp.GravityScale;
        for (int i = 0; i < 3; ++i) {
            const float flight = 2.0f * speed * std::cos(pp.OriginAngle * kDeg2Rad) / g;
            const Vector3 offset =
                t->transform()->forward() * (pp.PredictFactor * flight * PropertyOf(t, E_PropertyType::MoveSpeed));
            speed = MathUtil::CalcParabolaSpeed(pp.OriginAngle, p, aim + offset, pp.GravityScale);
        }
    }
    pp.OriginSpeed = speed;
    const float a = pp.OriginAngle * kDeg2Rad;
    // Splits the speed by the launch angle: 10 at 30 degrees gives about 8.66 along the ground and
    // 5 upward.
    const Vector3 h = b.launchDir * (speed * std::cos(a));
    b.parabola_Velocity = {h.x, speed * std::sin(a), h.z};
}

void BulletMovement_Parabola::InternalMove(Actor_Bullet& b, float dt) {
    const Vector3 p = b.transform()->position();
    // Landing needs a falling bullet as well as a low one; without the first test, a shot fired
    // from below 0.5 would end in its first frame. The landing itself deals no direct damage, so
    // any damage has to come from the hit's buffs or its area.
    if (b.parabola_Velocity.y < 0.0f && p.y <= 0.5f) {
        b.FireOnHit(nullptr);
        if (auto* sys = BattleSys_Bullet::Instance()) sys->DestroyBullet(&b);
        return;
    }
    const Vector3 to = p + b.parabola_Velocity * dt;
    b.parabola_Velocity.y -= 10.0f * b.parabolaParam.GravityScale * dt;
    if ((to - p).magnitude() > 1e-6f) b.transform()->SetRotation(LookAlong(to - p));
    b.transform()->SetPosition(to);
}

void BulletMovement_AutoAim::Init(Actor_Bullet& b, const BulletLaunchArgs&) {
    StartAutoAim(b, false);
    // Starts at the largest float so that the first move's height gap replaces it.
    b.autoAim_NearestY = std::numeric_limits<float>::max();
}

void BulletMovement_AutoAim::InternalMove(Actor_Bullet& b, float dt) {
    const Vector3 p = b.transform()->position();
    const Vector3 tp = b.targetPos();
    b.autoAim_AngleY = std::atan2(tp.z - p.z, tp.x - p.x) * kRad2Deg;
    const float yaw = b.autoAim_AngleY * kDeg2Rad;
    Vector3 to = p + Vector3{std::cos(yaw), 0.0f, std::sin(yaw)} * (b.moveSpeed * dt);
    const float ratio = std::clamp(MathUtil::Distance(to, tp) / b.autoAim_StartDistance, 0.0f, 1.0f);
    // Height follows the ground distance still to go. Started 10 away with 5 left, the ratio is
    // 0.5 and the eased value 0.75, so three quarters of the height difference remain and most of
    // the drop comes near the target.
    const float eased = 1.0f - (1.0f - ratio) * (1.0f - ratio);  // quadratic ease-out
    to.y = tp.y + (b.autoAim_StartY - tp.y) * std::clamp(eased, 0.0f, 1.0f);
    b.autoAim_NearestY = std::min(b.autoAim_NearestY, std::abs(to.y - tp.y));
    b.autoAim_AngleX = MathUtil::GetXAngle(p, to);
    Vector3 e = b.transform()->localEulerAngles();
    b.transform()->SetLocalEulerAngles({360.0f - b.autoAim_AngleX, 90.0f - b.autoAim_AngleY, e.z});
    b.transform()->SetPosition(to);
}

// ---- state machines ----

void BulletMoveToPointFSM::Init(Actor_Bullet& b, Vector3 aim_) {
    start = b.transform()->position();
    aim = aim_;
    totalDistance = (aim - start).magnitude();
    moveDistance = 0.0f;
}

// Adds up the distance flown and places the bullet by its share of the whole, so the speed may
// change on the way and the end is not overshot. Of 10 units, a speed of 4 over 0.5 s covers 2,
// which is t = 0.2. Returns true on arrival.
bool BulletMoveToPointFSM::Step(Actor_Bullet& b, float dt) {
    moveDistance += b.MoveSpeed() * dt;
    // A point on the start is reached at once (no division by a zero distance).
    const float t = totalDistance > 1e-6f ? std::clamp(moveDistance / totalDistance, 0.0f, 1.0f) : 1.0f;
    b.transform()->SetPosition(Vector3::Lerp(start, aim, t));
    return t >= 1.0f;
}

bool BulletMoveToPointFSM::Update(ActorFsmMgr_cmpt<Actor_Bullet>& m, float dt) {
    return m.Owner() ? Step(*m.Owner(), dt) : true;
}

// A direction too short to normalize becomes zero, which leaves the bullet standing.
void BulletMoveDirectionFSM::Init(Vector3 d) { direction = d.magnitude() <= 1e-5f ? Vector3{} : d.normalized(); }

bool BulletMoveDirectionFSM::Step(Actor_Bullet& b, float dt) {
    b.transform()->SetPosition(b.transform()->position() + direction * (b.MoveSpeed() * dt));
    // A direction has no end point, so this state does not report arrival; something else, such as
    // the time limit in Tick, has to end the bullet.
    return false;
}

bool BulletMoveDirectionFSM::Update(ActorFsmMgr_cmpt<Actor_Bullet>& m, float dt) {
    return m.Owner() ? Step(*m.Owner(), dt) : false;
}

// ---- BattleSys_Bullet ----

BattleSys_Bullet::BattleSys_Bullet() = default;
// Copies the base alone. The live list, the loader and the strategies belong to the system that
// made them, and the copy gets its own in OnIniting.
BattleSys_Bullet::BattleSys_Bullet(const BattleSys_Bullet& o) : BattleSystemBase<BattleSys_Bullet>(o) {}
BattleSys_Bullet::~BattleSys_Bullet() = default;

// One set of hooks for the whole process, outliving any single battle system. An unset hook is
// skipped, except that an unset `reflectTarget` falls back to FindReflectTarget.
BattleSys_Bullet::Rules& BattleSys_Bullet::rules() {
    static Rules r;
    return r;
}

// Gives null for a number outside the table and for an empty slot; callers take that as a bullet
// that does not move.
BulletMovementBase* BattleSys_Bullet::Movement(int type) const {
    if (type < 0 || type >= static_cast<int>(_missileMovements.size())) return nullptr;
    return _missileMovements[type].get();
}

void BattleSys_Bullet::OnIniting() {
    // The index is the number of the row's movement type, so the order here must match that enum.
    // One strategy object serves all bullets of its type and must not store anything about a
    // single one.
    _missileMovements[0] = std::make_unique<BulletMovement_None>();
    _missileMovements[1] = std::make_unique<BulletMovement_Linear>();
    _missileMovements[2] = std::make_unique<BulletMovement_Parabola>();
    _missileMovements[3] = std::make_unique<BulletMovement_FollowSelf>();
    _missileMovements[4] = std::make_unique<BulletMovement_AutoAimLinear>();
    _missileMovements[5] = std::make_unique<BulletMovement_AutoAimParabola>();
    _missileMovements[6].reset();
    fixedFrameCount = 0;
    _loader = std::make_unique<ActorSpawnLoader<Actor_Bullet, BulletLaunchArgs>>(
        [this](Actor_Bullet* prefab, const BulletLaunchArgs& args) { InternalLaunchBullet(prefab, args); });
}

void BattleSys_Bullet::OnRelease() {
    if (_loader) _loader->Dispose();
    // Has to run before the delayed list is emptied, because a laser ended here is added to that
    // list.
    DestroyAllBullets();
    _allBullets.clear();
    // Objects waiting for their delayed return go back now.
    for (auto& d : _delayRecycleBullets)
        if (Actor_Bullet* b = d.bullet.Get()) QuarnCommon::GameObjectPoolUtility::ReleaseToPool(b);
    _delayRecycleBullets.clear();
    _loader.reset();
}

// Checks the id at once, but the bullet appears when the loader calls InternalLaunchBullet with
// the prefab, so no bullet is returned. Before OnIniting and after OnRelease there is no loader
// and the request is dropped.
void BattleSys_Bullet::LaunchBullet(const BulletLaunchArgs& launchArgs) {
    const cfg::Tables* tables = DataTableModule::Tables();
    const cfg::BulletConfig* row = tables ? tables->TblBullet.GetOrDefault(launchArgs.Id) : nullptr;
    if (!row) {
        LogUtil::Error("策划配置请注意 Bullet config null id=" + launchArgs.Id + " 检查数据配置、末尾空格");
        return;
    }
    if (!_loader) return;
    _loader->Spawn(row->ResPath, launchArgs);
}

void BattleSys_Bullet::InternalLaunchBullet(Actor_Bullet* prefab, const BulletLaunchArgs& launchArgs) {
    BulletLaunchArgs args = launchArgs;
    // Bullets turn in the XY plane, so only the z angle of the launch rotation is kept.
    args.LaunchRot.x = 0.0f;
    args.LaunchRot.y = 0.0f;
    const cfg::Tables* tables = DataTableModule::Tables();
    const cfg::BulletConfig* row = tables ? tables->TblBullet.GetOrDefault(args.Id) : nullptr;
    World* world = World::Current();
    if (!row || !world || !prefab) return;
    const bool area = IsArea(*row);
    BattleActor* attacker = args.Attacker.Actor();

    // Without an attacker the row's number is used as it stands. With one, an area is a single
    // bullet and other types add the owner's bonus, cut to a whole number. At 0 or less no bullet
    // appears, though the launch trigger and sound below still run.
    int count = row->TrajactoryNum;
    if (attacker)
        count = area ? 1
                     : static_cast<int>(PropertyOf(attacker, E_PropertyType::ExtraTrajectory,
                                                   static_cast<float>(row->TrajactoryNum)));
    if (count > kMaxBulletsPerLaunch) {
        LogUtil::Error("bullet " + row->Id + ": " + std::to_string(count) + " trajectories, only " +
                       std::to_string(kMaxBulletsPerLaunch) + " are launched");
        count = kMaxBulletsPerLaunch;
    }
    BulletMovementBase* movement = Movement(static_cast<int>(row->MovementType));
    // Centres the fan on the launch direction: three bullets get k = -1, 0, 1 and two get -0.5,
    // 0.5. With a trajectory angle of 10 the three are turned by -10, 0 and 10 degrees.
    const float c = (1.0f - static_cast<float>(count)) / 2.0f;
    const engine::Quaternion launchRot = engine::Quaternion::Euler(args.LaunchRot);
    for (int i = 0; i < count; ++i) {
        const float k = c + static_cast<float>(i);
        Actor_Bullet* b = QuarnCommon::GameObjectPoolUtility::GetFromPool(prefab);
        if (!b || b->gameObject()->IsDestroyed()) {
            LogUtil::Error("bullet error id=" + args.Id);
            continue;
        }
        b->gameObject()->SetActive(true);
        const Vector3 pos = args.LaunchPos + (launchRot * Vector3::up()) * (row->TrajactoryDist * k);
        Vector3 euler = args.LaunchRot;
        if (row->MovementType != cfg::E_BulletMovementType::None && movement)
            euler = movement->GetLaunchEuler(args, *b, args.LaunchRot, pos);
        euler.z += row->TrajactoryAngle * k;

        b->isActive = true;
        b->Init(*row, args.Attacker, args.Target, attacker && attacker->IsPlayer());
        b->damageFactor = args.DamageFactor;
        b->transform()->SetParent(nullptr, true);
        b->transform()->SetPosition(pos);
        b->transform()->SetEulerAngles(euler);
        // The default direction along the bullet's x axis; a strategy's Init may replace it
        // further down, which is why it is set before that call.
        b->launchDir = b->transform()->rotation() * Vector3::right();
        b->spawnedTime = engine::Time::time();
        b->spawnedFixedFrameCount = fixedFrameCount;
        b->spawnedFrameCount = engine::Time::frameCount();
        b->checkCollision = true;
        if (movement) movement->Init(*b, args);
        b->Test_spawnPos = b->transform()->position();
        world->AddActor(b);
        _allBullets.push_back(b);
        EventModule::BroadCast<E_GameEvent::BulletCreate>(b);
        if (area && !row->HitFxGround.empty())
            if (BattleSys_VFX* vfx = BattleSys_VFX::Instance()) {
                VFXSpawnArgs fx;
                fx.ResPath = row->HitFxGround;
                fx.Position = b->transform()->position();
                fx.Scale = b->damageScale / b->baseDamageScale;
                fx.AutoRecycle = true;
                fx.LastTime = 1.0f;
                fx.vfxType = E_VFXType::ExplosionFx;
                vfx->SpawnFx(fx);
            }
    }
    // Once per launch, however many bullets the fan holds; the same goes for the sound.
    if (attacker && attacker->buffCmpt)
        attacker->buffCmpt->ActiveTrigger(E_ActionTriggerType::OnLaunchBullet, nullptr, nullptr);
    if (!row->FireSound.empty()) AudioUtil::PlayOneShot(row->FireSound, 0.15f);
}

// Ends a live bullet. The order matters: callbacks and the broadcast still see the row and owner,
// then the bound effects go back, then the state is wiped, and the object is released last.
void BattleSys_Bullet::DestroyBullet(Actor_Bullet* bullet, bool) {
    if (!bullet) return;
    if (!bullet->isActive) {
        LogUtil::Error("Repeat destroy bullet");
        return;
    }
    // Cleared before any callback, so an OnEnd buff that destroys the same bullet again stops at
    // the check above instead of recursing.
    bullet->isActive = false;
    if (auto& endArea = rules().endArea) endArea(*bullet);
    if (bullet->buffCmpt) bullet->buffCmpt->ActiveTrigger(E_ActionTriggerType::OnEnd, nullptr, nullptr);
    if (World* w = World::Current()) w->RemoveActor(bullet);
    auto it = std::find(_allBullets.begin(), _allBullets.end(), bullet);
    if (it != _allBullets.end()) {
        *it = _allBullets.back();
        // The last bullet fills the gap, which is quick but changes the order of the list; Tick
        // walks backward to cope with that.
        _allBullets.pop_back();
    }
    EventModule::BroadCast<E_GameEvent::BulletDestroy>(bullet);
    // Must be read before ResetState, which clears the row.
    const bool laser = bullet->bulletConfig && bullet->bulletConfig->BulletType == cfg::E_BulletType::Laser;
    for (auto& fx : bullet->_bindingFxs)
        if (engine::GameObject* go = fx.Get()) QuarnCommon::GameObjectPoolUtility::ReleaseToPool(go);
    bullet->ResetState();
    if (laser) {
        // A laser's object stays out of the pool for the delay, although it is already reset and
        // off the live list. The weak reference covers its destruction in the meantime.
        _delayRecycleBullets.push_back({engine::WeakRef<Actor_Bullet>(bullet), kLaserRecycleDelay});
        return;
    }
    QuarnCommon::GameObjectPoolUtility::ReleaseToPool(bullet);
}

void BattleSys_Bullet::DestroyAllBullets() {
    while (!_allBullets.empty()) {
        Actor_Bullet* b = _allBullets.back();
        const size_t before = _allBullets.size();
        DestroyBullet(b);
        if (_allBullets.size() == before) _allBullets.pop_back();  // never loop on a bullet that will not go
    }
}

// Entries whose reference is already dead go too, since the object being destroyed may no longer
// be reachable through its own weak reference.
void BattleSys_Bullet::Forget(Actor_Bullet* bullet) {
    std::erase(_allBullets, bullet);
    std::erase_if(_delayRecycleBullets,
                  [bullet](const BulletDelayRecycleData& d) { return d.bullet.Get() == bullet || !d.bullet.Get(); });
}

void BattleSys_Bullet::OnRoomKillFinish() {
    DestroyAllBullets();
    _allBullets.clear();
}

// Runs the strategy's Init again from the bullet's present position and angles. It does not set
// the bullet's target, so the caller must do that first. The bullet's damage and factor stay as
// they were.
void BattleSys_Bullet::ResetBulletTarget(Actor_Bullet& bullet, BattleActor* newTarget) {
    BulletMovementBase* m =
        bullet.bulletConfig ? Movement(static_cast<int>(bullet.bulletConfig->MovementType)) : nullptr;
    if (!m) return;
    BulletLaunchArgs a;
    a.Id = bullet.bulletConfig->Id;
    a.LaunchPos = bullet.transform()->position();
    a.LaunchRot = bullet.transform()->eulerAngles();
    a.Attacker = bullet.owner;
    a.Target = newTarget ? BattleActorUnit(newTarget) : BattleActorUnit{};
    a.DamageFactor = 1.0f;
    m->Init(bullet, a);
}

void BattleSys_Bullet::Update() { Tick(engine::Time::deltaTime()); }

void BattleSys_Bullet::Tick(float dt) {
    // Movement, last first: a bullet that ends swaps the last one into its
    // place, which has been moved already.
    for (int i = static_cast<int>(_allBullets.size()) - 1; i >= 0; --i) {
        // One bullet's hit or end can remove others through its triggers, leaving the list shorter
        // than the index.
        if (i >= static_cast<int>(_allBullets.size())) continue;
        Actor_Bullet* b = _allBullets[i];
        if (BulletMovementBase* m =
                b->bulletConfig ? Movement(static_cast<int>(b->bulletConfig->MovementType)) : nullptr)
            m->Move(*b, dt);
    }
    const float now = engine::Time::time();
    // A separate pass, so the collision rule sees the positions after this frame's moves for the
    // whole list, not a mix of old and new ones.
    for (int i = static_cast<int>(_allBullets.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(_allBullets.size())) continue;
        Actor_Bullet* b = _allBullets[i];
        if (BattleActor* t = b->Target(); t && GameUtils::IsAvailable(t)) b->cachedTargetPos = t->AimPos();
        if (auto& check = rules().checkCollision) {
            check(*b);
            if (!b->isActive) continue;
        }
        const float age = now - b->spawnedTime;
        // A negative duration means no limit of its own, leaving the general one. A duration of 0
        // is due as soon as the bullet has any age.
        const float duration = b->bulletConfig ? b->bulletConfig->MoveDuration : -1.0f;
        const bool due = age > kBulletAutoDestroyTime || (duration >= 0.0f && age > duration);
        // At least one fixed frame must have passed since the launch, so even a bullet with a
        // duration of 0 lives through one before it ends.
        if (due && fixedFrameCount > b->spawnedFixedFrameCount) b->FireOnMoveEnd();
    }
    for (int i = static_cast<int>(_delayRecycleBullets.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(_delayRecycleBullets.size())) continue;
        BulletDelayRecycleData& d = _delayRecycleBullets[i];
        d.RestTime -= dt;
        if (d.RestTime > 0.0f) continue;
        Actor_Bullet* b = d.bullet.Get();
        // The bullet is fetched before this line because erasing invalidates `d`.
        _delayRecycleBullets.erase(_delayRecycleBullets.begin() + i);
        if (b) QuarnCommon::GameObjectPoolUtility::ReleaseToPool(b);
    }
}

// Looks for the next rebound target among the owner's enemies around the bullet. The unit just hit
// is excluded, or the bullet would bounce on the spot. Gives null without an owner or when no unit
// lies in the cone.
BattleActor* BattleSys_Bullet::FindReflectTarget(Actor_Bullet& bullet, float radius, float coneAngle) {
    BattleActor* owner = bullet.Owner();
    if (!owner) return nullptr;
    BattleUtil::ExcludeSet exclude;
    if (BattleActor* t = bullet.Target()) exclude.insert(t);
    BattleUtil::UnitList found;
    const Vector3 p = bullet.transform()->position();
    BattleUtil::FindNearestEnemyListInRange(*owner, p, radius, &exclude, found);
    const float heading = AngleFromX(bullet.launchDir);
    for (BattleActor* u : found) {
        const float to = AngleFromX(u->transform()->position() - p);
        // The cone angle is the full width, so half of it counts on each side. The wrap matters
        // near 180 degrees: a heading of 170 and a unit at -170 differ by -340, really 20, which
        // fits a cone of 60.
        if (std::abs(MathUtil::ClampAngle180(to - heading)) < coneAngle / 2.0f) return u;
    }
    return nullptr;
}
