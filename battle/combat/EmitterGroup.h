// A tower's attack: emitter groups, each owning a fixed row of emitter slots
// on the tower template. A merge level binds some groups to configuration
// rows; the gear wheel charges them and drives their firing step every frame.
// A charged group that finds a target starts all its emitters; each emitter
// plays its pattern and every shot launches one emitter bullet.
//
// Target checks run on every 6th firing call of a group. The normal path
// (Cost 0) buys one play of every pattern with a full charge; the drain path
// (Cost > 0) fires while the charge lasts, Cost seconds for a full one.
//
// Patterns play on the engine's scaled clock. A pattern without steps ends at
// once; an emitter plays at most one cycle per update, so a zero interval with
// endless loops cannot hold the frame.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "battle/combat/EmitterConfig.h"
#include "battle/units/BattleActor.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace cfg {
class BulletConfigX;
}
class EmitterGroup;
class BulletActor;

class EmitterBase : public engine::Component {
public:
    static constexpr float kStopped = std::numeric_limits<float>::max();

    const EmitterConfig* config = nullptr;
    float fireTime = 0.0f;
    float loopTime = kStopped;
    int32_t loop = 0;
    int32_t index = 0;
    int32_t count = 0;
    EmitterParam param;
    bool running = false;

    virtual void LaunchBullet() = 0;
    virtual void LookAtTarget() = 0;
    virtual void EditorOnConfigChange() {}

    void Fire();
    void ResetData();
    void Stop();
    // Plays the pattern on the engine clock (deltaTime is not used).
    void OnUpdate(float deltaTime);
    const EmitterConfig* Config() const { return config; }
    bool Running() const { return running; }
    // Tests and benchmarks: the clock the patterns read (the engine's scaled time by default).
    static inline float (*clock)() = nullptr;
    static float Now();

protected:
    EmitterBase() = default;
    EmitterBase(const EmitterBase& o) : engine::Component(o) {}

private:
    // Seconds to the next shot: the running interval, held at 0 (and logged
    // once per play of the pattern) where negative steps took it below 0.
    float ShotWait() const;
    mutable bool belowZeroLogged = false;
};

class Emitter : public EmitterBase {
public:
    Emitter() = default;
    Emitter(const Emitter& o) : EmitterBase(o), playFireAnim(o.playFireAnim) {}

    EmitterGroup* group = nullptr;
    const cfg::BulletConfigX* bulletConfig = nullptr;
    engine::WeakRef<BulletActor> laser;
    int32_t laserGuid = 0;
    bool playFireAnim = false;

    void InitEmitter(EmitterGroup* g, const EmitterConfig* c, const cfg::BulletConfigX* b);
    void LaunchBullet() override;
    void LookAtTarget() override;
    void Clear();
    // Designer field: "playFireAnim".
    void ReadFields(engine::FieldReader& reader) override;
};

class EmitterGroup : public EmitterGroupBase {
public:
    EmitterGroup() = default;
    EmitterGroup(const EmitterGroup& o) : EmitterGroupBase(o) {}

    const cfg::EmitterGroupConfig* config = nullptr;
    engine::WeakRef<BattleActor> owner;
    std::vector<engine::WeakRef<Emitter>> emitters;  // slot index = position
    std::vector<engine::WeakRef<Emitter>> activeEmitters;
    BattleActorUnit targetUnit;
    engine::Vector2 targetPoint;
    float chargeValue = 0.0f;
    bool isFiring = false;
    float costSpeed = -1.0f;
    int32_t count = 0;
    // Restarts of the fire animation (the engine has no tween player on the template).
    int32_t fireAnimPlays = 0;

    // ---- EmitterGroupBase ----
    void InitEmitterGroup(const cfg::EmitterGroupConfig& c) override;
    void Clear() override;
    void UpdateFiring(float delta) override;
    void UpdateAddCharge(float delta) override;
    bool firing() const override { return isFiring; }
    float charge() const override { return chargeValue; }

    void AddCharge(float delta);
    bool CheckTarget();
    bool CycleCheckTarget(float delta, bool defaultValue);
    void Stop();
    void PlayFireAnim() { ++fireAnimPlays; }

    BattleActor* Owner() const { return owner.Get(); }
    float Charge() const { return chargeValue; }
    bool Firing() const { return isFiring; }
    const BattleActorUnit& TargetUnit() const { return targetUnit; }
    engine::Vector2 TargetPoint() const { return targetPoint; }

    // The owner is the unit above the group; the slots are the Emitter
    // components below it, in tree order.
    void Awake() override;

private:
    void FireAll();
    void UpdateNormal();
    void UpdateDrain(float delta);
    bool AnyRunning() const;
};
