/*
 * Runs a config bullet from launch to removal: LaunchBullet takes a pooled object, adds it to the
 * world and lets Init place it, attach its model and install the motion for its emitter's target
 * type. While it flies, collider contacts collect unit guids in stayUnit, and the damage step hits
 * those units, keeps a cooldown per unit and spends hitPoint. A bullet ends when its hits or life
 * time run out, or when a point-target motion arrives and the destroy order queued behind it runs.
 * These ends go through RemoveSelf, which fires the child burst and death effect before the world
 * lets the bullet go. OnRelease then returns the model and wipes the state, because the same
 * object is launched again later.
 */
#include "battle/combat/BulletActor.h"

#include <algorithm>
#include <cmath>

#include "battle/board/BattleSys_GamePrefabPool.h"
#include "battle/board/BattleSys_VFX.h"
#include "battle/combat/BulletDamageRule.h"
#include "battle/combat/EmitterGroup.h"
#include "battle/units/BattleConstants.h"
#include "battle/units/TowerModifierTypes.h"
#include "config/tables/Tables.h"
#include "battle/combat/BulletMotionMath.h"
#include "engine/assets/Assets.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Layers.h"
#include "engine/tween/Tween.h"
#include "foundation/AudioUtil.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

using BulletMotionMath::HeadingOf;
using BulletMotionMath::Len;
using BulletMotionMath::ToTween;
using BulletMotionMath::UpOf;
using BulletMotionMath::ZRot;

// A free effect at the bullet's place and turn, back in its pool after 1 s.
void SpawnBulletFx(const std::string& address, const engine::Transform& at, E_VFXType type) {
    BattleSys_VFX* vfx = BattleSys_VFX::Instance();
    // Over its kind's cap the request would be dropped: skip building it.
    if (!vfx || address.empty() || vfx->LiveCount(type) >= vfx->MaxCount(type)) return;
    VFXSpawnArgs fx;
    fx.ResPath = address;
    fx.Position = at.position();
    fx.Euler = at.eulerAngles();
    fx.Scale = 1.0f;
    fx.AutoRecycle = true;
    fx.LastTime = 1.0f;
    fx.vfxType = type;
    vfx->SpawnFx(fx);
}

// The hit effect of a TblVFX row, attached to the damaged unit for the row's time.
void SpawnHitFx(const std::string& key, BattleActor& unit) {
    BattleSys_VFX* vfx = BattleSys_VFX::Instance();
    const cfg::Tables* tables = DataTableModule::Tables();
    if (!vfx || !tables || vfx->LiveCount(E_VFXType::HitFx) >= vfx->MaxCount(E_VFXType::HitFx)) return;
    const cfg::VFXConfig* row = tables->TblVFX.GetOrDefault(key);
    if (!row) {
        LogUtil::Error("bullet hit effect \"" + key + "\" has no row in TblVFX");
        return;
    }
    // Most hits land on a unit already wearing this effect: only its end moves.
    if (vfx->ExtendOnUnit(unit, row->ResPath, row->Duration, E_VFXType::HitFx)) return;
    VFXSpawnArgs fx;
    fx.ResPath = row->ResPath;
    fx.Position = unit.Position();
    fx.parentGUID = unit.GUID();
    fx.Scale = row->Scale;
    fx.LastTime = row->Duration;
    fx.AutoRecycle = false;
    fx.vfxType = E_VFXType::HitFx;
    vfx->SpawnFx(fx);
}

// Installs `state` as an order queued to install it would: at once on an
// idle manager (a launched bullet's, emptied when it last went back), where
// the order would only run and go; else behind the queue.
void InstallState(BulletFsmMgr_cmpt& mgr, std::unique_ptr<ActorFSM<BulletActor>> state) {
    if (mgr.OrderCount() == 0 && !mgr.FSM()) {
        mgr.SetFSM(std::move(state));
        return;
    }
    // A busy manager gets the state wrapped in an order, which owns it from here on, so whatever
    // was queued earlier runs first.
    auto order = Quarn::StaticSimplePool::GetPool<ActorChangeFSMOrder<BulletActor>>().Get();
    order->Init(std::move(state));
    mgr.AddOrder(std::move(order));
}

template <class S>
void QueueShared(BulletFsmMgr_cmpt& mgr) {
    // What goes into the manager is a pooled wrapper; the motion code behind it is the single
    // Shared<S> object, so a launch allocates no motion of its own.
    InstallState(mgr, Quarn::StaticSimplePool::GetPool<SharedBulletFsm<S>>().Get());
}

// The z of q.eulerAngles() alone (the launch needs no other): the same
// arithmetic without the two angles it would drop.
float EulerZ(const Quaternion& q) {
    // A quarter turn about z is (0, 0, 0.7071, 0.7071): atan2(1, 0) gives 90. The opposite turn
    // gives -90, which the last line lifts to 270, so the result lies in 0 to 360.
    const float az = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    const float a = std::fmod(az * engine::kRad2Deg, 360.0f);
    return a < 0.0f ? a + 360.0f : a;
}

}  // namespace

// ---- shared motions ----

namespace {
// The one shared behaviour of a data-free motion. A plain static, not the
// locked process-wide instance: every bullet steps through it every frame on
// the main thread, and the lock cost more than the motion around it.
template <class S>
S& Shared() {
    // All bullets of this motion share the object, so S must keep no data of a single bullet. The
    // parabola and the ellipse do keep such data and are therefore taken from a pool, one per
    // bullet.
    static S s;
    return s;
}
}  // namespace

template <class S>
void SharedBulletFsm<S>::Start(ActorFsmMgr_cmpt<BulletActor>& m) {
    Shared<S>().Start(m);
}
template <class S>
bool SharedBulletFsm<S>::Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) {
    // The qualified S::Update binds the call at compile time and skips virtual dispatch, which
    // counts in a call made per bullet and frame.
    return Shared<S>().S::Update(m, dt);
}
template <class S>
void SharedBulletFsm<S>::OnDestroy(ActorFsmMgr_cmpt<BulletActor>& m) {
    Shared<S>().OnDestroy(m);
}
// The member bodies above live in this source file, so other files can link only against the
// instantiations listed here. A new data-free motion needs its own line.
template class SharedBulletFsm<BulletMoveDirectionTargetFsm>;
template class SharedBulletFsm<BulletMoveUnitTargetFsm>;
template class SharedBulletFsm<BulletMovePointTargetFsm>;
template class SharedBulletFsm<BulletLaserUnitTargetFsm>;

bool BulletMoveDirectionTargetFsm::Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) {
    BulletActor& b = *m.Owner();
    // A heading that stays (no turn this step) leaves the rotation as it is.
    const float heading = b.angle + b.angularVelocity * dt;
    const bool turns = heading != b.angle;
    if (turns) b.angle = heading;
    // Read after the angle has changed, so the step already follows the new heading. The motion
    // always returns false: it has no goal, and the bullet ends by its hits or its life time.
    Vector2 up = b.Heading();
    engine::Transform* t = b.Trans();
    const Vector3 p = t->position();
    const Vector3 next{p.x + up.x * b.linearVelocity * dt, p.y + up.y * b.linearVelocity * dt, 0.0f};
    // Turned and moved in one change of the transform.
    if (turns) t->SetPositionAndRotation(next, ZRot(b.angle));
    else t->SetPosition(next);
    return false;
}

namespace {
// Turns toward `goal` and steps along the new heading; true when placed on it.
bool HomeTo(BulletActor& b, Vector2 goal, float goalZ, float dt) {
    Vector3 p = b.Trans()->position();
    Vector2 up = b.Heading();
    Vector2 d{goal.x - p.x, goal.y - p.y};
    const float step = b.linearVelocity * dt;
    // The turn rate is used without its sign: the side to turn to comes from the goal, and the
    // rate only limits how far one step may turn.
    const float maxTurn = std::fabs(b.angularVelocity) * dt;
    float g = 0.0f;
    const float lens = Len(up) * Len(d);
    // With no distance left to the goal the angle has no meaning; g then stays 0, and the arrival
    // test below succeeds instead of dividing by zero.
    if (lens >= 1e-15f) g = std::acos(std::clamp((up.x * d.x + up.y * d.y) / lens, -1.0f, 1.0f)) * engine::kRad2Deg;
    // Arrival needs the goal within one step and within one turn. At speed 10, turn rate 180 and
    // dt 0.02 the limits are 0.2 units and 3.6 degrees: a goal 0.15 away and 2 degrees off is
    // reached, while one 40 degrees off is not, and the bullet turns 3.6 degrees and flies on.
    if (d.x * d.x + d.y * d.y <= step * step && g <= maxTurn) {
        b.Trans()->SetPosition({goal.x, goal.y, goalZ});
        return true;
    }
    // The sign of the cross product of heading and goal direction picks the shorter side. Heading
    // (0, 1) with the goal at (-1, 0) gives +1, a counter-clockwise turn; the min below stops the
    // turn from overshooting the goal direction.
    const float sign = (d.y * up.x - d.x * up.y) >= 0.0f ? 1.0f : -1.0f;
    b.angle += sign * std::min(g, maxTurn);
    b.ApplyAngle();
    Vector2 nu = b.Heading();
    b.Trans()->SetPosition({p.x + nu.x * step, p.y + nu.y * step, p.z});
    return false;
}
}  // namespace

bool BulletMoveUnitTargetFsm::Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) {
    BulletActor& b = *m.Owner();
    // The result of HomeTo is dropped on purpose of the flow: reaching the unit does not end the
    // motion, since damage comes from the contact list. Once the target has no actor, the bullet
    // keeps its last heading and flies straight without turning.
    if (BattleActor* t = b.TargetUnit().Actor()) {
        Vector3 tp = t->Position();
        HomeTo(b, {tp.x, tp.y}, tp.z, dt);
    } else {
        Vector2 up = b.Heading();
        Vector3 p = b.Trans()->position();
        b.Trans()->SetPosition({p.x + up.x * b.linearVelocity * dt, p.y + up.y * b.linearVelocity * dt, p.z});
    }
    return false;
}

bool BulletMovePointTargetFsm::Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) {
    // True on arrival ends this motion, and the destroy order that InitFSM queued behind it can
    // then remove the bullet.
    return HomeTo(*m.Owner(), m.Owner()->TargetPoint(), 0.0f, dt);
}

void BulletLaserUnitTargetFsm::Start(ActorFsmMgr_cmpt<BulletActor>& m) {
    BulletActor& b = *m.Owner();
    // The laser enters its target in the contact list directly instead of waiting for a collider
    // contact; guid 0 stands for no target.
    if (b.TargetUnit().guid != 0) b.AddStayUnit(b.TargetUnit().guid);
    Lay(b);
}
bool BulletLaserUnitTargetFsm::Update(ActorFsmMgr_cmpt<BulletActor>& m, float) {
    Lay(*m.Owner());
    return false;
}
void BulletLaserUnitTargetFsm::Lay(BulletActor& b) {
    engine::Transform* parent = b.Parent();
    BattleActor* t = b.TargetUnit().Actor();
    // Without a parent or a live target the beam stays as it was last laid.
    if (!parent || !t) return;
    Vector3 p = parent->position(), tp = t->Position();
    Vector2 d{tp.x - p.x, tp.y - p.y};
    // The beam is centred between its ends and the model stretched along y to the full distance: a
    // parent at (0, 0) and a target at (0, 4) give the position (0, 2) and a y scale of 4. Update
    // repeats this, so a model that arrives late is stretched on the next step.
    b.transform()->SetPosition({p.x + d.x * 0.5f, p.y + d.y * 0.5f, 0.0f});
    b.angle = HeadingOf(d);
    b.ApplyAngle();
    if (engine::GameObject* model = b.model.Get()) model->transform()->SetLocalScale({1.0f, Len(d), 1.0f});
}

bool BulletParabolaMovePointTargetFsm::Init(BulletActor& bullet) {
    Vector3 p = bullet.transform()->position();
    const float height = bullet.args.height;
    // Half of the flight height is drawn as screen y, as Update does with z / 2. Lowering the
    // start by half the launch height cancels that offset, so the curve begins where the bullet
    // is.
    start = {p.x, p.y - height / 2.0f};
    startZ = height;
    Vector2 end = bullet.TargetPoint();
    endZ = 0.0f;
    sub = {end.x - start.x, end.y - start.y};
    mag = Len(sub);
    x = 0.0f;
    const float radian = bullet.GetEmitterConfig() ? bullet.GetEmitterConfig()->parabolicRadian : 0.15f;
    // The top of the arc grows with the ground distance but is not lower than the launch height.
    // Without an emitter config the factor is 0.15, so a throw of 10 units from height 0 peaks at
    // 1.5.
    const float apex = std::max(height, mag * radian);
    const float h = apex - startZ, e = endZ - startZ;
    // A target on the start point has no ground distance to divide by; the curve is flat and
    // Update reports the end on its first step.
    if (mag == 0.0f) {
        a = b = 0.0f;
        return true;
    }
    if (h == 0.0f) {
        if (e != 0.0f) return false;
        a = b = 0.0f;
        return true;
    }
    // Solves for the curve a*x*x + b*x that peaks at h and reaches e at x = mag. For mag 10, h 1.5
    // and e 0: k = 1, root = 10, b = 0.3 + 0.3 = 0.6 and a = -0.06, which gives 1.5 at x = 5 and 0
    // at x = 10.
    const float k = 1.0f - e / h;
    if (k < 0.0f) return false;
    const float root = std::sqrt(mag * mag * k) * (h >= 0.0f ? 1.0f : -1.0f);
    b = 2.0f * h / mag + root * 2.0f * h / (mag * mag);
    a = b * b / (-4.0f * h);
    return true;
}
void BulletParabolaMovePointTargetFsm::Start(ActorFsmMgr_cmpt<BulletActor>& m) {
    BulletActor& bl = *m.Owner();
    if (mag > 0.0f) {
        bl.angle = HeadingOf(sub);
        bl.ApplyAngle();
    }
}
bool BulletParabolaMovePointTargetFsm::Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) {
    BulletActor& bl = *m.Owner();
    // x is the distance covered on the ground, so linearVelocity is ground speed and not speed
    // along the arc. The clamp makes the last step land exactly on the target.
    x = std::clamp(x + bl.linearVelocity * dt, 0.0f, mag);
    const float t = mag == 0.0f ? 0.0f : x / mag;
    const float z = Z(x);
    Vector2 off{t * sub.x, t * sub.y + z / 2.0f};
    bl.transform()->SetPosition({start.x + off.x, start.y + off.y, 0.0f});
    // A zero offset has no direction, so the last angle is kept.
    if (off.x != 0.0f || off.y != 0.0f) {
        bl.angle = HeadingOf(off);
        bl.ApplyAngle();
    }
    return x >= mag;
}

void BulletEllipseMovePointTargetFsm::Init(BulletActor& bullet) {
    Vector3 p = bullet.transform()->position();
    Vector2 s{p.x, p.y}, e = bullet.TargetPoint();
    // The bullet's place and the target are the two ends of the long axis. From (4, 0) to (0, 0)
    // the centre is (2, 0), a is 2 and b, unless the config sets it, is half of that, 1.
    center = {(s.x + e.x) * 0.5f, (s.y + e.y) * 0.5f};
    Vector2 d{s.x - e.x, s.y - e.y};
    const float dist = Len(d);
    a = dist * 0.5f;
    const float shortHalf = bullet.GetEmitterConfig() ? bullet.GetEmitterConfig()->ellipseShortHalf : 0.0f;
    b = shortHalf != 0.0f ? shortHalf : a * 0.5f;
    // Approximate circumference of the ellipse, the path length for one full loop. For a = 2 and b
    // = 1 it is pi * (4.5 - 1.414), about 9.69; the max guards the square root against a negative
    // product.
    l = engine::kPi * (1.5f * (a + b) - std::sqrt(std::max(a * b, 0.0f)));
    dir = bullet.Param().angular <= 0.0f ? 1 : -1;
    // d points from the target to the bullet, so theta 0 is the launch place. Ends that
    // practically coincide give no axis direction and use no rotation.
    tranforms = dist <= 1e-5f ? Quaternion::identity() : ZRot(std::atan2(d.y, d.x) * engine::kRad2Deg);
    x = 0.0f;
}
bool BulletEllipseMovePointTargetFsm::Update(ActorFsmMgr_cmpt<BulletActor>& m, float dt) {
    BulletActor& bl = *m.Owner();
    x = std::clamp(x + bl.linearVelocity * dt, 0.0f, l);
    // The loop passes the target at x = l / 2 and is back at the launch place at x = l, where the
    // motion ends. The angle grows evenly with x, so the real speed along the curve varies a
    // little.
    const float theta = l == 0.0f ? 0.0f : static_cast<float>(dir) * 2.0f * engine::kPi * x / l;
    Vector3 off = tranforms * Vector3{a * std::cos(theta), b * std::sin(theta), 0.0f};
    bl.transform()->SetPosition({center.x + off.x, center.y + off.y, 0.0f});
    if (off.x != 0.0f || off.y != 0.0f) {
        // The right axis along the offset: heading = its direction minus 90°.
        bl.angle = std::atan2(off.y, off.x) * engine::kRad2Deg;
        bl.transform()->SetRotation(ZRot(bl.angle));
        bl.angle += 90.0f;
    }
    return x >= l;
}

bool BulletDestroyOrder::Update(ActorFsmMgr_cmpt<BulletActor>& m) {
    // Goes through RemoveSelf and not RemoveBullet, so a bullet that ends its path still gets its
    // child burst and death effect.
    if (BulletActor* b = m.Owner()) b->RemoveSelf();
    return true;
}
bool SharedBulletDestroyOrder::Update(ActorFsmMgr_cmpt<BulletActor>& m) {
    return Shared<BulletDestroyOrder>().Update(m);
}

// ---- bullet ----

BulletActor::BulletActor() { ++Count; }
// Copies made from a prototype are counted like any other, matching the destructor. Only the Actor
// part is copied; the bullet's own fields start from their initial values. Count therefore covers
// prototypes and pooled bullets as well as flying ones.
BulletActor::BulletActor(const BulletActor& o) : Actor(o) { ++Count; }
BulletActor::~BulletActor() { --Count; }

// Runs at launch and again at release, so a pooled bullet holds no contacts, cooldowns or launch
// arguments of its last flight.
void BulletActor::ResetState() {
    linearVelocity = angularVelocity = angle = 0.0f;
    args = LaunchBulletArgs{};
    CustomBuff.clear();
    hitPoint = 1;
    lifeCycle = 0.0f;
    lastDamageTime.clear();
    stayUnit.clear();
}

void BulletActor::OnInit() {
    m_trans = transform();
    // The component lookups are kept across reuse of the pooled object and repeated only while the
    // parts are unknown or the state manager is gone.
    if (!m_partsFound || !m_fsmMgrFound) {
        engine::GameObject* go = gameObject();
        m_fsmMgrFound = go->GetOrAddComponent<BulletFsmMgr_cmpt>();
        circleCollider = go->GetComponent<engine::CircleCollider2D>();
        m_relay = go->GetComponent<Trigger2DBullet>();
        m_partsFound = true;
    }
    fsmMgr = m_fsmMgrFound.Get();
    if (auto* relay = m_relay.Get()) relay->Init(this);
}

void BulletActor::ApplyAngle() { Trans()->SetRotation(ZRot(angle)); }
Vector3 BulletActor::Up() const {
    Vector2 u = Heading();
    return {u.x, u.y, 0.0f};
}

// The order of the steps matters: the state is wiped before the arguments are stored, and place,
// angle and speeds are set before InitFSM, because the curved motions read the bullet's position
// when they are prepared.
void BulletActor::Init(const LaunchBulletArgs& launch) {
    ResetState();
    args = launch;
    CustomBuff = launch.customBuff;
    lifeCycle = launch.emitterConfig ? launch.emitterConfig->lifeCycle : 0.0f;
    // A base of 0 or less means unlimited hits; pass-through only adds to a limited bullet.
    const int baseHits = launch.bulletConfig ? launch.bulletConfig->HitTimes : 1;
    hitPoint = baseHits > 0 ? baseHits + launch.throughNumber : baseHits;
    const bool laser = launch.emitterConfig && launch.emitterConfig->bulletType == E_BulletColliderType::Laser;
    if (!laser) {
        if (auto* c = circleCollider.Get(); c && launch.bulletConfig) c->SetRadius(std::max(0.0f, launch.bulletConfig->Radius));
        // The offset is given in the launcher's frame: with a launch rotation of 90 degrees an
        // offset of (0, 1) puts the bullet at (-1, 0) from the start. Lasers skip this block, as
        // their motion places them.
        Vector3 pos = launch.startPos + launch.rotation * launch.param.offset;
        transform()->SetPosition(pos);
        float z = EulerZ(launch.rotation);
        // The emitter's angle is added to the launch turn: a rotation of 90 with an angular of 15
        // gives 105.
        angle = launch.param.angular + std::fmod(std::fmod(z, 360.0f) + 360.0f, 360.0f);
        ApplyAngle();
    }
    linearVelocity = launch.param.linearVelocity;
    angularVelocity = launch.param.angularVelocity;
    InitMotions();
    InitModel();
    InitFSM();
}

void BulletActor::InitMotions() {
    const EmitterConfig* c = args.emitterConfig;
    transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
    if (!c) return;
    auto& tm = engine::TweenManager::Instance();
    auto start = [&](const std::vector<Quarn::SimpleMotionSettings<float>>& list, std::function<void(float)> set) {
        if (list.empty()) return;
        engine::TweenHandle h;
        if (list.size() == 1) {
            h = tm.Create<float>(ToTween(list[0]), set);
        } else {
            engine::Sequence seq = tm.CreateSequence();
            for (const auto& s : list) seq.Append(tm.Create<float>(ToTween(s), set));
            h = seq;
        }
        // The setters write into this object, so a tween that outlived its flight would change the
        // next bullet launched from it. The link ties the tween to the game object, and the motion
        // entry gives the bullet a way to kill it while the object lives on in its pool.
        h.SetLink(gameObject());
        AddMotion([h]() mutable { h.Kill(); });
    };
    const float v0 = args.param.linearVelocity, w0 = args.param.angularVelocity;
    // The tween value is added to the launch speed, not put in its place: a speed of 5 with a
    // tween from 0 to 3 runs from 5 to 8.
    start(c->linearAcceleration, [this, v0](float v) { linearVelocity = v0 + v; });
    start(c->angularAcceleration, [this, w0](float v) { angularVelocity = w0 + v; });
    if (!c->scales.empty()) {
        float s0 = c->scales.front().startValue;
        // The first scale is set at once, so the bullet does not show at scale 1 until the tween
        // first steps.
        transform()->SetLocalScale({s0, s0, s0});
        start(c->scales, [this](float v) { transform()->SetLocalScale({v, v, v}); });
    }
}

void BulletActor::InitModel() {
    model.Reset();
    modelPath.clear();
    modelPool = nullptr;
    const cfg::BulletConfigX* row = args.bulletConfig;
    // Comes before the model check, so a row without a model still shows its birth effect.
    if (row && !row->BirthVFX.empty()) SpawnBulletFx(row->BirthVFX, *transform(), E_VFXType::BirthFx);
    if (!row || row->ResPath.empty()) return;
    modelPath = row->ResPath;
    // Models come from the battle's template pools: at once when the pool of
    // the address exists, else when its template arrives, and then only for
    // the bullet that asked, while it is still that bullet.
    BattleSys_GamePrefabPool& pools = BattleSys_GamePrefabPool::Shared();
    BattleSys_GamePrefabPool::Ticket<engine::Transform> ticket;
    if (engine::Transform* taken = nullptr; pools.TryGet(modelPath, taken, &ticket)) {
        // The pool and its generation are remembered because OnRelease hands them back together
        // with the model.
        modelPool = ticket.pool;
        modelPoolGeneration = ticket.generation;
        AttachModel(taken);
        return;
    }
    const int guid = GUID();
    engine::WeakRef<BulletActor> self(this);
    const std::string path = modelPath;
    pools.LoadPrefab<engine::Transform>(path, [path, guid, self] {
        BulletActor* b = self.Get();
        World* w = World::Current();
        // By the time the template arrives this object may be back in its pool or flying again
        // under a new guid. The guid taken at the request tells the launches apart, and the model
        // test prevents a second model on the same bullet.
        if (!b || !w || !w->IsEnable(guid) || b->GUID() != guid || b->model || b->modelPath != path) return;
        b->AttachModel(BattleSys_GamePrefabPool::Shared().Get<engine::Transform>(path));
    });
}

void BulletActor::AttachModel(engine::Transform* t) {
    if (!t) return;
    t->SetParent(transform(), false);
    // Position is reset but the scale is left as the pool gave it; this is why OnRelease sets a
    // model's scale back to 1 before returning it.
    t->SetLocalPosition({});
    t->gameObject()->SetActive(true);
    model = t->gameObject();
}

void BulletActor::InitFSM() {
    const EmitterConfig* c = args.emitterConfig;
    if (!c || !fsmMgr) return;
    switch (c->targetType) {
        case E_BulletTargetType::DirectionTarget: QueueShared<BulletMoveDirectionTargetFsm>(*fsmMgr); break;
        case E_BulletTargetType::UnitTarget:
            if (c->bulletType == E_BulletColliderType::Laser) QueueShared<BulletLaserUnitTargetFsm>(*fsmMgr);
            else QueueShared<BulletMoveUnitTargetFsm>(*fsmMgr);
            break;
        case E_BulletTargetType::PointTarget: {
            // A held bullet gets neither a motion nor a destroy order; it stays in place until its
            // hits or its life time end it.
            if (c->trackType == E_BulletTrackType::Hold) break;
            if (c->trackType == E_BulletTrackType::Line) {
                InstallState(*fsmMgr, Quarn::StaticSimplePool::GetPool<SharedBulletFsm<BulletMovePointTargetFsm>>().Get());
            } else if (c->trackType == E_BulletTrackType::Parabola) {
                auto s = Quarn::StaticSimplePool::GetPool<BulletParabolaMovePointTargetFsm>().Get();
                // Must come before InstallState: on an idle manager the state is installed at
                // once, and its Start already reads the values computed here.
                s->Init(*this);
                InstallState(*fsmMgr, std::move(s));
            } else {
                auto s = Quarn::StaticSimplePool::GetPool<BulletEllipseMovePointTargetFsm>().Get();
                s->Init(*this);
                InstallState(*fsmMgr, std::move(s));
            }
            // Queued after the motion, so that the bullet is removed when the motion has ended and
            // not before it has flown.
            fsmMgr->AddOrder(Quarn::StaticSimplePool::GetPool<SharedBulletDestroyOrder>().Get());
            break;
        }
        case E_BulletTargetType::NoTarget: break;
    }
}

void BulletActor::SetTargetUnit(const BattleActorUnit& unit) {
    if (unit.guid == args.targetUnit.guid) return;
    args.targetUnit = unit;
    if (args.emitterConfig && args.emitterConfig->bulletType == E_BulletColliderType::Laser &&
        args.emitterConfig->targetType == E_BulletTargetType::UnitTarget) {
        BattleSys_Unit* units = BattleSys_Unit::Instance();
        // The beam's contact list is replaced, so the former target is no longer hit. The
        // cooldowns are kept, so switching away and straight back gives no extra hit.
        if (units && units->IsEnable(unit.guid)) stayUnit.assign(1, unit.guid);
    }
}

void BulletActor::AddStayUnit(int32_t guid) {
    // One entry per unit, however often it is reported: a laser target added by hand may also come
    // in as a contact.
    if (std::find(stayUnit.begin(), stayUnit.end(), guid) == stayUnit.end()) stayUnit.push_back(guid);
}

namespace {
BattleActor* UnitOf(engine::Collider2D* other) {
    if (!other || !other->gameObject()) return nullptr;
    if (other->gameObject()->layer() != ColliderLayerDefine::Unit()) return nullptr;
    return other->gameObject()->GetComponent<BattleActor>();
}
}  // namespace

void BulletActor::OnEnter(engine::Collider2D* other) {
    BattleActor* unit = UnitOf(other);
    if (!unit || !unit->config || !args.bulletConfig) return;
    if (BulletUtil::CheckCampAndTags(*this, *unit, static_cast<int32_t>(args.bulletConfig->AllowTargetTag),
                                     static_cast<int32_t>(unit->config->Tag)))
        AddStayUnit(unit->GUID());
}

void BulletActor::OnExit(engine::Collider2D* other) {
    BattleActor* unit = UnitOf(other);
    if (!unit) return;
    // The cooldown entry stays when a unit leaves, so one that slips out and back in does not take
    // damage earlier.
    stayUnit.erase_value(unit->GUID());
}

// Returns true when the bullet has ended, and the caller must then leave it alone.
bool BulletActor::ApplyContacts() {
    BattleSys_Unit* units = BattleSys_Unit::Instance();
    if (!units) return false;
    const float now = EmitterBase::Now();
    bool hit = false, spent = false;
    const int32_t myGuid = GUID();
    // The lines of every unit in contact that the availability tests below
    // read, asked for at once so their waits overlap (the units lie all over
    // the heap, and most contacts are in their cooldown: only the tests run).
    if (stayUnit.size() > 1) {
        for (const int32_t guid : stayUnit) {
            if (const BattleActor* unit = units->GetUnit(guid)) {
                __builtin_prefetch(unit);
                __builtin_prefetch(&unit->propertyCmpt);
            }
        }
    }
    for (size_t i = 0; i < stayUnit.size();) {
        const int32_t guid = stayUnit[i];
        BattleActor* unit = units->GetUnit(guid);
        if (!GameUtils::IsAvailable(unit)) {
            lastDamageTime.erase(guid);
            // The last entry takes the freed place and i does not advance, so the moved entry is
            // tested next. The order of the list is not kept.
            stayUnit[i] = stayUnit.back();
            stayUnit.pop_back();
            continue;
        }
        auto it = lastDamageTime.find(guid);
        // The stored value is the time from which the unit may be hit again, not the time of the
        // last hit.
        if (it != lastDamageTime.end() && it->second > now) {
            ++i;
            continue;
        }
        const cfg::BulletConfigX* row = args.bulletConfig;
        BulletDamageRule::Apply(*this, unit);
        // A release inside Apply may even have led to a new launch of this same pooled object,
        // which is why the guid is compared too; from here on nothing of it may be touched.
        hit = true;
        // The hit may have ended this bullet (a kill trigger clearing bullets).
        if (!Inited() || GUID() != myGuid) return true;
        if (row && !row->HitVFX.empty() && GameUtils::IsAvailable(unit)) SpawnHitFx(row->HitVFX, *unit);
        float reduction = 0.0f;
        if (BattleSys_AddIntensifyBulletEvent* sys = BattleSys_AddIntensifyBulletEvent::Instance()) {
            reduction = sys->addIntensifyBullet.damageCD +
                        (args.emitterConfig && args.emitterConfig->bulletType == E_BulletColliderType::Laser
                             ? sys->laserDamageCD.DamageCD
                             : sys->circleDamageCD.DamageCD);
        }
        // With DamageCD 0.5, a reduction of 0.2 and now at 10 the unit can be hit again at 10.3. A
        // reduction of 0.6 would give a negative wait, so the floor makes it 10.01.
        lastDamageTime.Set(guid, now + std::max((row ? row->DamageCD : 0.0f) - reduction, 0.01f), now);
        // A bullet with 3 hits goes 3, 2, 1 and is spent on the third, leaving the remaining
        // contacts unhurt. A value of 0 or less enters neither branch and is not used up.
        if (hitPoint > 1) {
            --hitPoint;
        } else if (hitPoint == 1) {
            spent = true;
            break;
        }
        ++i;
    }
    // One sound per step, however many units were hit in it.
    if (hit && args.bulletConfig && !args.bulletConfig->HitSound.empty())
        AudioUtil::PlayOneShot(args.bulletConfig->HitSound, 0.15f);
    // Removal waits until the loop and the sound are done, because releasing the bullet clears
    // stayUnit and args.
    if (spent) {
        RemoveSelf();
        return true;
    }
    return false;
}

void BulletActor::OnUpdate(float delta) {
    if (UpdateDamage()) return;
    // Damage runs first, so a bullet with a life time of 0 still gets one damage step. A negative
    // life time in the config means no time limit.
    if (args.emitterConfig && args.emitterConfig->lifeCycle >= 0.0f) {
        lifeCycle -= delta;
        if (lifeCycle <= 0.0f) RemoveSelf();
    }
}

void BulletActor::RemoveSelf() {
    const cfg::BulletConfigX* row = args.bulletConfig;
    if (row && !row->DeathCreateBullet.empty()) {
        const EmitterConfig* pattern = EmitterUtil::GetConfigSO(row->CreateBulletEmitterConfig);
        const cfg::Tables* tables = DataTableModule::Tables();
        const cfg::BulletConfigX* child = tables ? tables->TblBulletX.GetOrDefault(row->DeathCreateBullet) : nullptr;
        BattleSys_BulletActor* sys = BattleSys_BulletActor::Instance();
        if (!pattern || !child) {
            LogUtil::Error("bullet " + row->Id + ": child burst " + row->DeathCreateBullet + " with pattern " +
                           row->CreateBulletEmitterConfig + " not found");
        } else if (sys) {
            // Children inherit the launch arguments, such as the target, from a local copy. The
            // parent link, height and pass-through bonus are dropped, so their hits come from
            // their own row.
            LaunchBulletArgs a = args;
            a.emitterConfig = pattern;
            a.bulletConfig = child;
            a.parent.Reset();
            a.startPos = transform()->position();
            a.rotation = ZRot(angle);
            a.param = pattern->startParam;
            a.throughNumber = 0;
            a.customBuff = CustomBuff;
            a.height = 0.0f;
            const int extra = BattleSys_AddIntensifyBulletEvent::Current().bulletAmount;
            // Amounts add up over the steps, with the extra bullets given to each: steps of 3 and
            // 2 with 1 extra launch 4 + 3 = 7 children. The first flies with the plain start
            // parameters, and every launch adds its step to what has built up so far.
            for (const EmitterParam& step : pattern->paramList) {
                const int n = step.bulletAmount + extra;
                for (int k = 0; k < n; ++k) {
                    sys->LaunchBullet(a);
                    a.param = a.param + step;
                }
            }
        }
    }
    // Effects and children need the bullet's place and row, so they come before the removal that
    // may reset both.
    if (row && !row->DeathVFX.empty()) SpawnBulletFx(row->DeathVFX, *transform(), E_VFXType::DeathFx);
    BulletUtil::RemoveBullet(this);
}

void BulletActor::OnRelease() {
    if (engine::GameObject* m = model.Get()) {
        // Undoes the stretch a laser gives its model; the next bullet to take this model would
        // otherwise show it.
        m->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
        BattleSys_GamePrefabPool::Shared().Release<engine::Transform>(modelPath, m->transform(),
                                                                      {modelPool, modelPoolGeneration});
    }
    model.Reset();
    modelPath.clear();
    modelPool = nullptr;
    Actor::OnRelease();
    ResetState();
    transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
}

void BulletActor::ReleaseSelf() {
    // The pool is held weakly, so a bullet whose pool is gone, or was taken from it on purpose, is
    // destroyed instead of returned. The link is dropped while waiting in the pool and set again
    // by LaunchBullet.
    if (std::shared_ptr<PrefabPool<BulletActor>> p = pool.lock()) {
        pool.reset();
        p->Release(this);
    } else {
        engine::Destroy(gameObject());
    }
}

// ---- system ----

void BattleSys_BulletActor::ReadFields(engine::FieldReader& r) {
    r.Read("pfCircle", pfCirclePath);
    r.Read("pfNone", pfNonePath);
}

BulletActor* BattleSys_BulletActor::MakePrototype(const std::string& address) {
    std::string error;
    auto tpl = engine::Assets::LoadNow<engine::Template>(address, &error);
    if (!tpl) {
        LogUtil::Error("bullet template not loaded: " + address + ": " + error);
        return nullptr;
    }
    engine::GameObject* go = tpl->Instantiate(Trans());
    if (!go) return nullptr;
    // The prototype serves as the source for the pools' copies and stays switched off, so it does
    // not act as a bullet itself.
    go->SetActive(false);
    BulletActor* b = go->GetComponent<BulletActor>();
    if (!b) LogUtil::Error("bullet template " + address + " carries no BulletActor");
    return b;
}

void BattleSys_BulletActor::OnIniting() {
    // Bullets meet units only.
    const int bullet = engine::LayerMask::NameToLayer("Bullet");
    const int unit = engine::LayerMask::NameToLayer("Unit");
    if (bullet >= 0)
        for (int l = 0; l < 32; ++l) engine::Physics2D::IgnoreLayerCollision(bullet, l, l != unit);
    // Bullets move every step and meet only units: each looks up its own
    // contacts instead of being kept in the broad-phase tree.
    if (bullet >= 0) engine::Physics2D::world().SetSweptTriggers(bullet, true);
    pfCircle = MakePrototype(pfCirclePath);
    pfNone = MakePrototype(pfNonePath);
    // Pooled bullets wait, switched off, under the world they fly in: a launch
    // and a release then leave the bullet where it is instead of moving it
    // between two child lists of about a thousand (a search and a shift each).
    World* world = World::Current();
    engine::Transform* poolParent = world ? world->transform() : Trans();
    poolCircle = std::make_shared<PrefabPool<BulletActor>>(pfCircle.Get(), poolParent, kPoolSize);
    poolNone = std::make_shared<PrefabPool<BulletActor>>(pfNone.Get(), poolParent, kPoolSize);
}

void BattleSys_BulletActor::OnRelease() {
    // Live bullets are destroyed rather than pooled: their pools go.
    if (World* w = World::Current())
        for (Actor* a : w->AllActiveActors())
            if (auto* b = dynamic_cast<BulletActor*>(a)) b->pool.reset();
    if (poolCircle) poolCircle->Clear();
    if (poolNone) poolNone->Clear();
    BulletUtil::RemoveAllBullect(true);
    poolCircle.reset();
    poolNone.reset();
    if (BulletActor* p = pfCircle.Get()) engine::Destroy(p->gameObject());
    if (BulletActor* p = pfNone.Get()) engine::Destroy(p->gameObject());
}

BulletActor* BattleSys_BulletActor::LaunchBullet(const LaunchBulletArgs& args) {
    World* world = World::Current();
    if (!world || !args.emitterConfig) return nullptr;
    // Lasers come from their own pool, as their hits do not rely on the circle collider that Init
    // sizes for the other bullets.
    auto& pool = args.emitterConfig->bulletType == E_BulletColliderType::Laser ? poolNone : poolCircle;
    if (!pool) return nullptr;
    BulletActor* b = pool->Get();
    if (!b) return nullptr;
    b->gameObject()->SetActive(true);
    // The bullet joins the world before Init, which needs its guid for the late model and the
    // state manager that OnInit looks up.
    world->AddActor(b);
    b->Init(args);
    b->SetPool(pool);
    return b;
}

// ---- rules ----

bool BulletUtil::CheckCampAndTags(const BulletActor& speller, const BattleActor& target, int32_t spellTag,
                                  int32_t targetTag) {
    if (speller.CampId() == target.campId) return false;
    // Every tag of the target must be allowed, not just one. With the mask 0110 a target of 0010
    // passes, while 1010 fails because 1000 is missing; a target without tags passes.
    return (spellTag & targetTag) == targetTag;
}

void BulletUtil::RemoveBullet(BulletActor* bullet) {
    World* w = World::Current();
    // The guid must still lead to this very object, so removing a bullet twice, or one already
    // back in its pool, does nothing.
    if (bullet && w && w->IsEnable(bullet->GUID()) && w->GetActor(bullet->GUID()) == bullet) w->RemoveActor(bullet);
}

void BulletUtil::RemoveAllBullect(bool includeLandmine) {
    World* w = World::Current();
    if (!w) return;
    for (Actor* a : w->AllActiveActors()) {
        auto* b = dynamic_cast<BulletActor*>(a);
        if (!b) continue;
        if (!includeLandmine && b->BulletConfig() && b->BulletConfig()->Id == "Bullet_Circle_300") continue;
        // Clearing skips RemoveSelf, so bullets swept away this way leave no child burst and no
        // death effect.
        RemoveBullet(b);
    }
}
