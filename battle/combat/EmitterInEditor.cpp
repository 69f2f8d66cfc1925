/*
 * Plays an emitter pattern in a bare scene and flies its bullets without the battle.
 * PatternPreview::Open builds the scene; enabling the emitter looks up the pattern and starts it,
 * and each shot goes through LaunchBullet, which hands BulletInEditor::Init the emitter's param
 * and targets. Init places the bullet, starts the tweens that rewrite its speed, turn rate and
 * scale, then queues the track that fits the config. Step runs that track every frame, moving the
 * bullet through its shared angle, speeds and transform. Init must come before the first Step,
 * because an empty queue destroys the bullet.
 */
#include "battle/combat/EmitterInEditor.h"

#include <algorithm>
#include <cmath>

#include "battle/combat/BulletMotionMath.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/tween/Tween.h"
#include "foundation/LogSystem.h"

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

using BulletMotionMath::HeadingOf;
using BulletMotionMath::Len;
using BulletMotionMath::ToTween;
using BulletMotionMath::UpOf;
using BulletMotionMath::ZRot;

// Moves by the angle field, not by the transform's rotation, so a caller that turns the bullet has
// to update angle first.
void StepAlong(BulletInEditor& b, float dt) {
    const Vector2 up = UpOf(b.angle);
    const Vector3 p = b.transform()->position();
    b.transform()->SetPosition({p.x + up.x * b.linearVelocity * dt, p.y + up.y * b.linearVelocity * dt, p.z});
}

// Turns toward `goal` and steps along the new heading; true when placed on it.
bool HomeTo(BulletInEditor& b, Vector2 goal, float dt) {
    const Vector3 p = b.transform()->position();
    const Vector2 up = UpOf(b.angle);
    const Vector2 d{goal.x - p.x, goal.y - p.y};
    const float step = b.linearVelocity * dt;
    const float maxTurn = std::fabs(b.angularVelocity) * dt;
    float g = 0.0f;
    const float lens = Len(up) * Len(d);
    // acos gives the unsigned angle to the goal in degrees. The clamp keeps rounding from pushing
    // the cosine past 1, which would give NaN; a bullet already on the goal has no direction and
    // keeps g at 0.
    if (lens >= 1e-15f) g = std::acos(std::clamp((up.x * d.x + up.y * d.y) / lens, -1.0f, 1.0f)) * engine::kRad2Deg;
    // Arrival needs both the distance and the turn to fit in this frame. At speed 10, turn rate 90
    // and dt 0.02 the step is 0.2 and the turn 1.8 degrees, so a goal 0.1 away but 30 degrees off
    // is not reached yet.
    if (d.x * d.x + d.y * d.y <= step * step && g <= maxTurn) {
        b.transform()->SetPosition({goal.x, goal.y, 0.0f});
        return true;
    }
    // The sign of the cross product of up and d picks the shorter side: positive turns
    // counterclockwise. min stops the turn at the goal's direction instead of swinging past it.
    const float sign = (d.y * up.x - d.x * up.y) >= 0.0f ? 1.0f : -1.0f;
    b.angle += sign * std::min(g, maxTurn);
    b.ApplyAngle();
    const Vector2 nu = UpOf(b.angle);
    b.transform()->SetPosition({p.x + nu.x * step, p.y + nu.y * step, p.z});
    return false;
}

}  // namespace

// ---- tracks ----

bool EditorBulletMoveDirectionTargetFsm::Update(BulletInEditor& b, float dt) {
    const float heading = b.angle + b.angularVelocity * dt;
    if (heading != b.angle) {
        b.angle = heading;
        b.ApplyAngle();
    }
    StepAlong(b, dt);
    return false;
}

// Reaching the unit does not end this track, as HomeTo's result is dropped; only the lifetime
// does. When the target is gone the bullet flies on along its last angle.
bool EditorBulletMoveUnitTargetFsm::Update(BulletInEditor& b, float dt) {
    if (engine::Transform* t = b.target.Get()) {
        const Vector3 tp = t->position();
        HomeTo(b, {tp.x, tp.y}, dt);
    } else {
        StepAlong(b, dt);
    }
    return false;
}

bool EditorBulletMovePointTargetFsm::Update(BulletInEditor& b, float dt) { return HomeTo(b, b.TargetPoint, dt); }

// Reads the bullet's position as the start, so Init has to place the bullet before building this
// track. The arc is z = b*x + a*x*x over the flat distance mag: with mag 10 and radian 0.15, h is
// 1.5, b is 0.6 and a is -0.06, giving z 1.5 at x 5 and 0 again at x 10.
EditorBulletParabolaMovePointTargetFsm::EditorBulletParabolaMovePointTargetFsm(BulletInEditor& bl) {
    const Vector3 p = bl.transform()->position();
    start = {p.x, p.y};
    startZ = 0.0f;
    sub = {bl.TargetPoint.x - start.x, bl.TargetPoint.y - start.y};
    mag = Len(sub);
    const float radian = bl.config ? bl.config->parabolicRadian : 0.15f;
    const float h = mag * radian;  // apex over a flat start and end
    if (mag > 0.0f && h != 0.0f) {
        b = 4.0f * h / mag;
        a = -4.0f * h / (mag * mag);
    }
    if (mag > 0.0f) {
        bl.angle = HeadingOf(sub);
        bl.ApplyAngle();
    }
}

bool EditorBulletParabolaMovePointTargetFsm::Update(BulletInEditor& bl, float dt) {
    // x is the flat distance covered, held at mag so the last frame lands exactly on the target
    // point. With mag 0 the track ends on its first update.
    x = std::clamp(x + bl.linearVelocity * dt, 0.0f, mag);
    const float t = mag == 0.0f ? 0.0f : x / mag;
    const float z = startZ + b * x + a * x * x;
    // Height is drawn as a shift in y at half scale, so an apex of 1.5 lifts the bullet by 0.75.
    const Vector2 off{t * sub.x, t * sub.y + z / 2.0f};
    bl.transform()->SetPosition({start.x + off.x, start.y + off.y, 0.0f});
    if (off.x != 0.0f || off.y != 0.0f) {
        bl.angle = HeadingOf(off);
        bl.ApplyAngle();
    }
    return x >= mag;
}

// The start and the target point are the two ends of one axis, so a is half their distance.
// Without a configured short half, b is half of a. Like the parabola, this needs the bullet
// already placed.
EditorBulletEllipseMovePointTargetFsm::EditorBulletEllipseMovePointTargetFsm(BulletInEditor& bl) {
    const Vector3 p = bl.transform()->position();
    const Vector2 s{p.x, p.y}, e = bl.TargetPoint;
    center = {(s.x + e.x) * 0.5f, (s.y + e.y) * 0.5f};
    const Vector2 d{s.x - e.x, s.y - e.y};
    const float dist = Len(d);
    a = dist * 0.5f;
    const float shortHalf = bl.config ? bl.config->ellipseShortHalf : 0.0f;
    b = shortHalf != 0.0f ? shortHalf : a * 0.5f;
    // Approximates the perimeter, so linearVelocity can be spent as distance along it. For points
    // 8 apart, a is 4 and b is 2, which gives l of about 19.4.
    l = engine::kPi * (1.5f * (a + b) - std::sqrt(std::max(a * b, 0.0f)));
    // Here the sign of the launch angle only picks the way round: zero or negative goes
    // counterclockwise.
    dir = bl.param.angular <= 0.0f ? 1 : -1;
    tranforms = dist <= 1e-5f ? Quaternion::identity() : ZRot(std::atan2(d.y, d.x) * engine::kRad2Deg);
}

bool EditorBulletEllipseMovePointTargetFsm::Update(BulletInEditor& bl, float dt) {
    x = std::clamp(x + bl.linearVelocity * dt, 0.0f, l);
    // Theta 0 is the start, half of l is the target point, and the full l is back at the start,
    // where the track ends. Theta grows evenly with x, so the real speed varies around the ellipse
    // while the lap takes l / linearVelocity at constant speed.
    const float theta = l == 0.0f ? 0.0f : static_cast<float>(dir) * 2.0f * engine::kPi * x / l;
    const Vector3 off = tranforms * Vector3{a * std::cos(theta), b * std::sin(theta), 0.0f};
    bl.transform()->SetPosition({center.x + off.x, center.y + off.y, 0.0f});
    if (off.x != 0.0f || off.y != 0.0f) {
        bl.angle = std::atan2(off.y, off.x) * engine::kRad2Deg;
        bl.transform()->SetRotation(ZRot(bl.angle));
        bl.angle += 90.0f;
    }
    return x >= l;
}

// ---- preview bullet ----

void BulletInEditor::ApplyAngle() { transform()->SetRotation(ZRot(angle)); }

void BulletInEditor::Init(const EmitterConfig* c, const EmitterParam& p, engine::Transform* parent,
                          engine::Transform* targetNode, Vector2 targetPoint) {
    // Counts a bullet in Live once, even if Init runs again; OnDestroy takes it back under the
    // same flag.
    if (!m_counted) {
        m_counted = true;
        ++Live;
    }
    config = c;
    param = p;
    target = targetNode;
    TargetPoint = targetPoint;
    lifeCycle = c ? c->lifeCycle : 0.0f;
    const Quaternion prot = parent ? parent->rotation() : Quaternion::identity();
    const Vector3 ppos = parent ? parent->position() : Vector3{};
    // The offset is in the emitter's frame: with the emitter turned 90 degrees, an offset of one
    // unit up places the bullet one unit to the left.
    transform()->SetPosition(ppos + prot * p.offset);
    angle = prot.eulerAngles().z + p.angular;
    ApplyAngle();
    linearVelocity = p.linearVelocity;
    angularVelocity = p.angularVelocity;
    transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
    // Without a config no track is queued, so the first Step destroys the bullet.
    if (!c) return;
    auto& tm = engine::TweenManager::Instance();
    // A single curve runs as its own tween, several run one after another in a sequence. The
    // setters write through this, so the handle is linked to the object and also stored for
    // OnDestroy to kill.
    auto startCurves = [&](const std::vector<Quarn::SimpleMotionSettings<float>>& list,
                           std::function<void(float)> set) {
        if (list.empty()) return;
        engine::TweenHandle h;
        if (list.size() == 1) {
            h = tm.Create<float>(ToTween(list[0]), set);
        } else {
            engine::Sequence seq = tm.CreateSequence();
            for (const auto& s : list) seq.Append(tm.Create<float>(ToTween(s), set));
            h = seq;
        }
        h.SetLink(gameObject());
        m_motions.push_back([h]() mutable { h.Kill(); });
    };
    // The curves add to the launch values rather than accumulate: launched at 5 with a curve from
    // 0 to 3, the bullet ends at speed 8.
    const float v0 = p.linearVelocity, w0 = p.angularVelocity;
    startCurves(c->linearAcceleration, [this, v0](float v) { linearVelocity = v0 + v; });
    startCurves(c->angularAcceleration, [this, w0](float v) { angularVelocity = w0 + v; });
    if (!c->scales.empty()) {
        // Applies the first scale right away, so the bullet does not show at full size before its
        // tween has run.
        const float s0 = c->scales.front().startValue;
        transform()->SetLocalScale({s0, s0, s0});
        startCurves(c->scales, [this](float v) { transform()->SetLocalScale({v, v, v}); });
    }
    // Runs after placement because the parabola and ellipse constructors read the position. A case
    // that queues nothing leaves the bullet to be destroyed by its first Step.
    switch (c->targetType) {
        case E_BulletTargetType::DirectionTarget:
            queue.push(std::make_unique<EditorBulletMoveDirectionTargetFsm>());
            break;
        // Lasers have no preview track of their own: a unit pattern homes.
        case E_BulletTargetType::UnitTarget: queue.push(std::make_unique<EditorBulletMoveUnitTargetFsm>()); break;
        case E_BulletTargetType::PointTarget:
            switch (c->trackType) {
                case E_BulletTrackType::Line: queue.push(std::make_unique<EditorBulletMovePointTargetFsm>()); break;
                case E_BulletTrackType::Parabola:
                    queue.push(std::make_unique<EditorBulletParabolaMovePointTargetFsm>(*this));
                    break;
                case E_BulletTrackType::Ellipse:
                    queue.push(std::make_unique<EditorBulletEllipseMovePointTargetFsm>(*this));
                    break;
                case E_BulletTrackType::Hold: break;
            }
            break;
        case E_BulletTargetType::NoTarget: break;
    }
}

// A finished track is popped only after its Update has returned, since pop deletes it. Init queues
// at most one, so finishing it destroys the bullet in the same frame, even with lifetime left.
void BulletInEditor::Step(float dt) {
    if (!queue.empty()) {
        if (queue.front()->Update(*this, dt)) queue.pop();
        lifeCycle -= dt;
    }
    if (queue.empty() || lifeCycle <= 0.0f) engine::Destroy(gameObject());
}

void BulletInEditor::Update() {
    // Keeps an object already marked by Destroy from being stepped again.
    if (!gameObject()->IsDestroyed()) Step(engine::Time::deltaTime());
}

void BulletInEditor::OnDestroy() {
    if (m_counted) --Live;
    m_counted = false;
    for (auto& cancel : m_motions) cancel();
    m_motions.clear();
}

// ---- preview emitter ----

void EmitterInEditor::ReadFields(engine::FieldReader& r) { r.Read("pattern", patternName); }

// An empty patternName keeps the config that is already set. Each enable starts the pattern anew.
void EmitterInEditor::OnEnable() {
    if (!patternName.empty()) config = EmitterUtil::GetConfigSO(patternName);
    EditorOnConfigChange();
}

void EmitterInEditor::EditorOnConfigChange() {
    if (!config) {
        Stop();
        return;
    }
    Fire();
    // Set after Fire so that it replaces whatever loop count Fire leaves.
    loop = -1;  // repeats until the object is disabled
}

// Replays the current config without the lookup or the null test of the other two entry points, so
// a config should be set first.
void EmitterInEditor::EditorFire() {
    Fire();
    loop = -1;
}

void EmitterInEditor::Update() { OnUpdate(engine::Time::deltaTime()); }

void EmitterInEditor::LookAtTarget() {
    engine::Transform* p = pointTarget.Get();
    if (!p) return;
    const Vector3 d = p->position() - transform()->position();
    if (d.magnitude() < 1e-6f) return;
    // Up axis toward the target (the rotation about z when the difference lies in the plane).
    if (std::fabs(d.z) < 1e-6f) {
        // Sets a plain rotation about z, which also covers a target straight behind, where the
        // cross product below would give no axis.
        transform()->SetRotation(ZRot(HeadingOf({d.x, d.y})));
        return;
    }
    const Vector3 from = transform()->up();
    const Vector3 to = d.normalized();
    const Vector3 axis = Vector3::Cross(from, to);
    const float c = std::clamp(Vector3::Dot(from, to), -1.0f, 1.0f);
    if (axis.magnitude() < 1e-6f) return;
    // The axis is in world space, so the turn is multiplied on the left of the current rotation.
    transform()->SetRotation(Quaternion::AngleAxis(std::acos(c) * engine::kRad2Deg, axis) * transform()->rotation());
}

void EmitterInEditor::LaunchBullet() {
    engine::GameObject* prefab = bulletPrefab.Get();
    if (!prefab) return;
    auto* go = engine::GameObject::Create("bullet");
    auto* b = go->AddComponent<BulletInEditor>();
    // The visual is a child of the bullet object, so it follows the track and the scale curves. It
    // is switched on here because the preview's template is kept inactive.
    engine::GameObject* visual = engine::GameObject::Instantiate(*prefab, go->transform());
    if (visual) {
        visual->transform()->SetLocalPosition({});
        visual->SetActive(true);
    }
    engine::Transform* pt = pointTarget.Get();
    // Without a point target the bullets aim at the world origin. A missing unit target is passed
    // on as null, and the homing track then flies straight.
    const Vector3 tp = pt ? pt->position() : Vector3{};
    b->Init(config, param, transform(), unitTarget.Get(), {tp.x, tp.y});
    ++launched;
}

// ---- the preview scene ----

std::string PatternPreview::Open(const std::string& pattern) {
    // Checked before anything is created, so a failed Open leaves the scene untouched.
    const EmitterConfig* config = EmitterUtil::GetConfigSO(pattern);
    if (!config) {
        return "unknown emitter pattern \"" + pattern + "\" (" + std::to_string(EmitterUtil::All().size()) +
               " patterns loaded from " + EmitterUtil::kListAddress + ")";
    }
    auto shape = [](engine::GameObject* go, engine::ShapeRenderer::Shape s, engine::Color c, float r) {
        auto* sr = go->AddComponent<engine::ShapeRenderer>();
        sr->shape = s;
        sr->color = c;
        sr->radius = r;
        sr->lineWidth = 0.06f;
        return sr;
    };
    auto* cam = engine::GameObject::Create("PreviewCamera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0.0f, 0.0f, -10.0f});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->orthographicSize = 8.0f;
    camera->backgroundColor = engine::Color{0.12f, 0.13f, 0.18f, 1.0f};

    auto* caption = engine::GameObject::Create("PreviewCaption");
    caption->transform()->SetPosition({0.0f, 7.0f, 0.0f});
    auto* text = caption->AddComponent<engine::TextRenderer>();
    text->text = "Pattern preview: " + pattern;
    text->fontSize = 0.5f;
    text->size = {10.0f, 1.0f};

    auto* point = engine::GameObject::Create("PointTarget");
    point->transform()->SetPosition({3.0f, 5.0f, 0.0f});
    shape(point, engine::ShapeRenderer::Shape::Ring, engine::Color{1.0f, 0.85f, 0.2f, 1.0f}, 0.35f);
    auto* unit = engine::GameObject::Create("UnitTarget");
    unit->transform()->SetPosition({-3.0f, 4.0f, 0.0f});
    shape(unit, engine::ShapeRenderer::Shape::Circle, engine::Color{0.85f, 0.3f, 0.3f, 1.0f}, 0.45f);

    // A hidden template that LaunchBullet copies for every shot. The emitter holds it only by weak
    // reference, so it has to stay in the scene while the pattern plays.
    auto* visual = engine::GameObject::CreateUnactivated("PreviewBulletVisual");
    shape(visual, engine::ShapeRenderer::Shape::Circle, engine::Color{0.55f, 0.85f, 1.0f, 1.0f}, 0.15f);
    visual->FinishCreation();
    visual->SetActive(false);

    // Created unactivated so that the pattern name, visual and targets are filled in before
    // OnEnable looks up the pattern and fires.
    auto* emitterGo = engine::GameObject::CreateUnactivated("PreviewEmitter");
    emitterGo->transform()->SetPosition({0.0f, -3.0f, 0.0f});
    shape(emitterGo, engine::ShapeRenderer::Shape::RoundedRect, engine::Color{0.4f, 0.8f, 0.4f, 1.0f}, 0.1f)->size = {
        0.6f, 0.6f};
    auto* emitter = emitterGo->AddComponent<EmitterInEditor>();
    emitter->patternName = pattern;
    emitter->bulletPrefab = visual;
    emitter->pointTarget = point->transform();
    emitter->unitTarget = unit->transform();
    emitterGo->FinishCreation();
    return {};
}
