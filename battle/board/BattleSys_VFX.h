// Pooled visual effects of the battle: the effect actor, the effects attached
// to a unit for a time (ActorCmpt_VFX) and the battle system that spawns every
// effect by address, caps how many of each kind live at once and returns them
// to their pools at once or after a delay (BattleSys_VFX).
//
// An effect template is any scene-object template; it is drawn from shapes
// and text like everything else and usually animates itself (a tween player
// that plays when it is enabled).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/units/ActorSpawnLoader.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleSys_Unit.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "framework/core/ActorComponent.h"
#include "framework/core/IUpdate.h"

// Kind of an effect, index into the live caps.
enum class E_VFXType : int32_t { None = 0, HitFx, BeHitFx, BirthFx, DeathFx, FireFx, ExplosionFx, Count };

// A spawn request.
struct VFXSpawnArgs {
    std::string ResPath;         // template address; also the key of an attached effect
    engine::Vector3 Position;    // world position of a free effect
    engine::Vector3 Euler;       // world rotation in degrees
    int32_t parentGUID = 0;      // actor to attach to; 0 or less: a free effect
    bool bUseLocalPos = false;   // carried, not read
    engine::Vector3 LocalPosition;
    float Scale = 1.0f;
    bool AutoRecycle = false;    // a free effect returns to its pool by itself
    float LastTime = 0.0f;       // seconds: recycle delay (free) or attachment time (attached); negative: unlimited
    E_VFXType vfxType = E_VFXType::None;
};

// The pooled effect object; it remembers its kind for the caps. Not a world
// actor: it is never ticked by the world.
class Actor_VFX : public engine::Component {
public:
    Actor_VFX() = default;
    Actor_VFX(const Actor_VFX& o) : engine::Component(o) {}
    E_VFXType vfxType = E_VFXType::None;
};

// Effects kept on one unit for a limited or unlimited time.
class ActorCmpt_VFX : public ActorComponent<Actor>, public IUpdate {
public:
    ActorCmpt_VFX() = default;
    ActorCmpt_VFX(const ActorCmpt_VFX& o) : ActorComponent<Actor>(o) {}

    struct VFXParam {
        std::string key;
        float endTime = -1.0f;  // game time in seconds; -1: never
        engine::WeakRef<Actor_VFX> actor;
    };
    std::vector<VFXParam> vfxes;

    // Attaches an instance of `prefab` under `key`, or moves the end of the
    // one already attached under that key (never shortening it).
    void AddVFX(const std::string& key, Actor_VFX* prefab, const VFXSpawnArgs& args);
    // Returns every effect under `key` at once.
    void RemoveVFX(const std::string& key);
    // Moves the end of the effect under `key` to `endTime` (game time, -1:
    // never) as AddVFX does, never shortening it; false when none is held.
    bool ExtendVFX(const std::string& key, float endTime);

    void OnRelease() override;
    void OnUpdate(float delta) override;

private:
    // Gives back the effects whose time is over.
    void RecycleExpired();
};

class BattleSys_VFX : public BattleSystemBase<BattleSys_VFX> {
public:
    static constexpr const char* kDestroyedEarly = "特效被提前销毁，请移除特效挂载的销毁自己的脚本 ";

    BattleSys_VFX() = default;
    BattleSys_VFX(const BattleSys_VFX& o) : BattleSystemBase<BattleSys_VFX>(o) {}

    struct VFXDelayRecycleData {
        engine::WeakRef<Actor_VFX> VFX;
        float RestTime = 0.0f;
        E_VFXType FxType = E_VFXType::None;
        std::string FxNameForDebug;
    };

    void SpawnFx(const VFXSpawnArgs& spawnArgs);
    // SpawnFx of an effect of `type` from `resPath` on `unit`, lasting
    // `lastTime` seconds, done at once when the unit already wears an effect
    // of that address and its template is in: the spawn would only move that
    // effect's end. False, with nothing done, when the spawn has more to do.
    bool ExtendOnUnit(BattleActor& unit, const std::string& resPath, float lastTime, E_VFXType type);
    // A delay of 0 or less returns it now, else after that many seconds of
    // scaled frame time (also while the world is paused).
    void RecycleFx(Actor_VFX* fx, float delayTime);
    void AddVFXTypeNum(E_VFXType type);

    int LiveCount(E_VFXType type) const { return _curVFXTypeNums[Index(type)]; }
    int MaxCount(E_VFXType type) const { return _maxVFXTypeNums[Index(type)]; }
    size_t DelayedCount() const { return _delayRecycleVFXs.size(); }
    // Requests still waiting for their template.
    int PendingCount() const { return _loader ? _loader->PendingCount() : 0; }

    void OnIniting() override;
    void OnRelease() override;
    // The delayed returns: every engine frame, outside the world's pass.
    void Update() override;
    // Advances the delayed returns by `delta` seconds.
    void StepDelayed(float delta);

private:
    static size_t Index(E_VFXType t) {
        auto i = static_cast<size_t>(t);
        return i < static_cast<size_t>(E_VFXType::Count) ? i : 0;
    }
    void OnPrefab(Actor_VFX* prefab, const VFXSpawnArgs& args);
    void LowerCount(E_VFXType type);

    std::unique_ptr<ActorSpawnLoader<Actor_VFX, VFXSpawnArgs>> _loader;
    std::vector<VFXDelayRecycleData> _delayRecycleVFXs;
    std::array<int, static_cast<size_t>(E_VFXType::Count)> _curVFXTypeNums{};
    std::array<int, static_cast<size_t>(E_VFXType::Count)> _maxVFXTypeNums{};
};
