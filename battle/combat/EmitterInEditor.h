// The pattern preview: a designer places EmitterInEditor with a pattern, a
// bullet visual and two target objects in a test scene; while the scene runs
// it plays the pattern in an endless loop and launches preview bullets that
// fly the emitter bullets' tracks without damage, battle, units, pools or
// world, and destroy themselves. Nothing in the game creates these.
#pragma once

#include <memory>
#include <queue>
#include <string>

#include "battle/combat/EmitterGroup.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

class BulletInEditor;

class EditorBulletFsm {
public:
    virtual ~EditorBulletFsm() = default;
    // True when the track is done.
    virtual bool Update(BulletInEditor& bullet, float deltaTime) = 0;
};

class EditorBulletMoveDirectionTargetFsm final : public EditorBulletFsm {
public:
    bool Update(BulletInEditor& bullet, float deltaTime) override;
};
class EditorBulletMoveUnitTargetFsm final : public EditorBulletFsm {
public:
    bool Update(BulletInEditor& bullet, float deltaTime) override;
};
class EditorBulletMovePointTargetFsm final : public EditorBulletFsm {
public:
    engine::Quaternion left = engine::Quaternion::Euler(0.0f, 0.0f, -20.0f);
    engine::Quaternion right = engine::Quaternion::Euler(0.0f, 0.0f, 20.0f);
    bool Update(BulletInEditor& bullet, float deltaTime) override;
};
class EditorBulletParabolaMovePointTargetFsm final : public EditorBulletFsm {
public:
    float a = 0.0f, b = 0.0f, startZ = 0.0f;
    engine::Vector2 start, sub;
    float mag = 0.0f, x = 0.0f;
    explicit EditorBulletParabolaMovePointTargetFsm(BulletInEditor& bullet);
    bool Update(BulletInEditor& bullet, float deltaTime) override;
};
class EditorBulletEllipseMovePointTargetFsm final : public EditorBulletFsm {
public:
    engine::Vector2 center;
    float a = 0.0f, b = 0.0f, x = 0.0f, l = 0.0f;
    int dir = 1;
    engine::Quaternion tranforms = engine::Quaternion::identity();
    explicit EditorBulletEllipseMovePointTargetFsm(BulletInEditor& bullet);
    bool Update(BulletInEditor& bullet, float deltaTime) override;
};

class BulletInEditor : public engine::Component {
public:
    BulletInEditor() = default;
    BulletInEditor(const BulletInEditor& o) : engine::Component(o) {}

    const EmitterConfig* config = nullptr;
    EmitterParam param;
    float linearVelocity = 0.0f;
    float angularVelocity = 0.0f;
    engine::WeakRef<engine::Transform> target;
    float lifeCycle = 0.0f;
    engine::Vector2 TargetPoint;
    float angle = 0.0f;
    std::queue<std::unique_ptr<EditorBulletFsm>> queue;
    // Preview bullets launched and not yet destroyed.
    static inline int Live = 0;

    void Init(const EmitterConfig* config, const EmitterParam& param, engine::Transform* parent,
              engine::Transform* target, engine::Vector2 targetPoint);
    void ApplyAngle();
    // One frame: the queued track, then the lifetime; destroys the object
    // when no track is left or the lifetime ran out.
    void Step(float deltaTime);
    void Update() override;
    void OnDestroy() override;

private:
    std::vector<std::function<void()>> m_motions;  // cancels the started curves
    bool m_counted = false;
};

class EmitterInEditor : public EmitterBase {
public:
    EmitterInEditor() = default;
    EmitterInEditor(const EmitterInEditor& o)
        : EmitterBase(o), patternName(o.patternName), bulletPrefab(o.bulletPrefab) {}

    std::string patternName;  // designer field "pattern"
    engine::WeakRef<engine::GameObject> bulletPrefab;
    engine::WeakRef<engine::Transform> pointTarget;
    engine::WeakRef<engine::Transform> unitTarget;
    // How many preview bullets this emitter has launched (for tests and the preview's caption).
    int launched = 0;

    void LaunchBullet() override;
    void LookAtTarget() override;
    void EditorOnConfigChange() override;
    void EditorFire();

    void OnEnable() override;
    void Update() override;
    void ReadFields(engine::FieldReader& reader) override;
};

namespace PatternPreview {
// Builds the preview scene: a camera, one preview emitter playing `pattern`
// at the centre, a point target and a unit target. Empty when it opened, else
// why not (an unknown pattern names the known ones' count).
std::string Open(const std::string& pattern);
}  // namespace PatternPreview
