// The buffs of a battle unit: timed, stackable bundles of designer-authored
// effects. The container creates buffs from the buff table and their assets,
// stacks them by layers, runs their interval and duration timers every engine
// frame (outside the world's pass, so buffs keep ticking while the world is
// paused), fires triggers into them, keeps the markers and continuous property
// additions that running buffs carry, and folds those additions into the
// unit's property store. Designer deltas are in hundredths.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "battle/buffs/ActionGroup.h"
#include "battle/units/BattleActor.h"
#include "config/records/Enums.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "foundation/SimplePool.h"
#include "framework/core/ActorComponent.h"

namespace cfg {
class BuffConfig;
}
class TagEffectBase;
class BattleDigestHasher;
class DynamicPropertyEffectBase;

// One running buff, pooled in the shared static pool (at most 10 kept). Its
// own state lives here, never in the shared effect objects.
class Buff final : public Quarn::IOnRelease {
public:
    BattleActor* owner = nullptr;  // none for a battle-wide buff
    const cfg::BuffConfig* config = nullptr;
    float durationTimer = 0.0f;
    float intervalTimer = 0.0f;
    int curLayer = 0;
    int totalDamage = 0;
    float lastDamageTime = 0.0f;
    int blackboardScopeId = 0;
    const std::vector<ActionGroup>* actionGroups = nullptr;  // the asset's own list
    // The trigger types of actionGroups as bits (see TriggerBit), worked out
    // when the buff starts: every frame asks each buff for its frame trigger.
    // Only used while actionGroups is still the list it was made from.
    uint32_t triggerMask = 0;
    const std::vector<ActionGroup>* triggerMaskOf = nullptr;
    std::unordered_set<const EffectBase*> alreadyExecuteActions;
    std::vector<engine::WeakRef<engine::Object>> AttachVFXObj;
    // Whether the buff is in a container's running list (false once it ended).
    bool running = false;
    // The asset deals a damage-over-time total of a type that the cooldown
    // cards shorten: its interval timer runs on the shortened interval.
    bool cooldownDot = false;
    // The scaled time of the frame being ticked (0 outside a frame).
    float frameDelta = 0.0f;

    static int BlackboardScopeIdCounter;  // never reset while the process lives

    // config.TriggerInterval less the battle's buff-damage cooldown
    // reduction, not below 0.
    float TriggerInterval() const;
    // The time between two interval ticks: config.TriggerInterval, or for a
    // cooldown dot the shortened interval, never below a positive minimum.
    float TickInterval() const;
    // `layers` held to the config's MaxLayer (no cap when it is 0 or less).
    int CapLayers(int layers) const;
    // The config runs interval triggers (a positive interval) / has a duration
    // (none below 0: the buff lasts until removed).
    bool HasInterval() const;
    bool HasDuration() const;
    void RegisitVFX(engine::Object* vfxOjb) { AttachVFXObj.emplace_back(vfxOjb); }
    // Recycles the attached effects; layers, dot total and time left to 0;
    // every other field back to its start too, so a reused buff keeps nothing.
    void OnRelease() override;
    void ResetFromPool() { AttachVFXObj.clear(); }

    static std::unique_ptr<Buff> Take();
    static void Return(std::unique_ptr<Buff> buff);
};

// The running buffs of one container, shared by the unit's and the
// battle-wide containers: the list, the markers and continuous additions
// their effects carry, the triggers and the timers. A buff that ends while a
// trigger of the list fires waits (effects of that trigger may still hold it)
// and goes back to the pool once no trigger of the list fires.
class BuffList {
public:
    using DynamicEffects = std::vector<std::pair<Buff*, const DynamicPropertyEffectBase*>>;

    BuffList() = default;
    BuffList(const BuffList&) = delete;
    BuffList& operator=(const BuffList&) = delete;
    ~BuffList();

    // The row of a buff key, or none with an error naming the key.
    static const cfg::BuffConfig* Row(const std::string& buffId);

    std::vector<Buff*> Running() const;
    const std::vector<std::unique_ptr<Buff>>& Owned() const { return _running; }
    Buff* Find(const std::string& buffId) const;
    const std::vector<const TagEffectBase*>& TagEffects() const { return _tagEffects; }
    const DynamicEffects& DynamicPropertyEffects() const { return _dynamicEffects; }

    // A new running buff of `row` made from `asset` with its layers capped and
    // its timers full; its add hooks run with `hookAgent` as the agent, and
    // its markers and continuous additions are listed.
    Buff* Start(const cfg::BuffConfig& row, const BuffConfigSO& asset, BattleActor* owner, int originLayer,
                int dotDamage, float lastDamageTime, Actor* hookAgent);
    // The remove hooks of an ending buff (with `hookAgent`); its markers and
    // continuous additions leave the lists.
    void Unhook(Buff* buff, Actor* hookAgent);
    // Takes an ended buff out of the running list (marked not running); none
    // when it is no longer listed (the list was cleared meanwhile).
    std::unique_ptr<Buff> Unlist(Buff* buff);
    // Drops the variables of an unlisted buff and retires it.
    void Retire(std::unique_ptr<Buff> buff);
    // Drops every buff without triggers.
    void Clear();

    // Runs the groups of `buff` bound to `triggerType`, stopping once the buff ends.
    void Fire(Buff* buff, E_ActionTriggerType triggerType, ActionExecuteArgs args);

    // Holds retired buffs back from the pool while it lives (a trigger in progress).
    class Firing {
    public:
        explicit Firing(BuffList& list) : _list(list) { ++_list._firing; }
        ~Firing() {
            --_list._firing;
            _list.FlushRetired();
        }
        Firing(const Firing&) = delete;
        Firing& operator=(const Firing&) = delete;

    private:
        BuffList& _list;
    };

    // One frame of every running buff, last first: the frame trigger, then
    // the interval timer and trigger, then the duration timer; `fire(buff,
    // trigger)` runs a trigger and `expire(buff)` ends a layer of a buff whose
    // time ran out.
    template <class FireFn, class ExpireFn>
    void Tick(float dt, FireFn&& fire, ExpireFn&& expire);

private:
    void FlushRetired();

    std::vector<std::unique_ptr<Buff>> _running;
    std::vector<const TagEffectBase*> _tagEffects;
    DynamicEffects _dynamicEffects;
    std::vector<std::unique_ptr<Buff>> _retired;
    int _firing = 0;
};

// One entry per E_PropertyType (positions equal values).
struct DynamicPropertyAddition {
    std::vector<cfg::E_PropertyType> property;
    std::vector<float> fixedValue;
    std::vector<float> rateValue;
    explicit DynamicPropertyAddition(int capacity) {
        property.reserve(capacity);
        fixedValue.reserve(capacity);
        rateValue.reserve(capacity);
    }
    void Clear() {
        property.clear();
        fixedValue.clear();
        rateValue.clear();
    }
    int Count() const { return static_cast<int>(property.size()); }
};

class ActorCmpt_Buff : public ActorComponent<BattleActor> {
public:
    static constexpr int kPropertyTypeCount = 30;  // None 0 to BaseHp 29
    static constexpr float percent = 0.01f;

    ActorCmpt_Buff();
    ActorCmpt_Buff(const ActorCmpt_Buff& o);
    ~ActorCmpt_Buff() override;

    void AddBuff(const std::string& buffId, int originLayer, int dotDamage);
    void AddBuff(Buff* buff, int originLayer, int dotDamage);
    // A buff brought back from a saved battle: created with `layers` layers
    // (capped), its markers and continuous additions attached and AddBuff
    // announced, but no trigger fired, so one-shot effects (lives, crystals,
    // redraws, modifier events) are not run again. A running buff of that key
    // just takes the layer count. Same checks and messages as AddBuff.
    void RestoreBuff(const std::string& buffId, int layers);
    Buff* GetBuff(const std::string& buffId) const;
    bool HasBuff(const std::string& buffId) const { return GetBuff(buffId) != nullptr; }
    void RemoveBuff(const std::string& buffId, int removeLayer);
    void RemoveBuff(Buff* buff, int removeLayer);
    void SetBuffLayer(const std::string& buffID, int layer, bool resetDurationTimer);
    void ActiveTrigger(E_ActionTriggerType triggerType, Actor* target, Actor* castObj);
    void ActiveTrigger(Buff* buff, E_ActionTriggerType triggerType, Actor* target, Actor* castObj);
    template <class T>
    void GetTagEffect(std::vector<const T*>& outList) const {
        outList.clear();
        for (const TagEffectBase* e : _buffs.TagEffects())
            if (auto* t = dynamic_cast<const T*>(e)) outList.push_back(t);
    }
    void RegisterVariable(const std::function<void(Buff*, engine::Vector3)>& cb, engine::Vector3 pos) {
        if (!cb) return;
        for (Buff* b : RunningBuffs()) cb(b, pos);
    }
    void ClearBuff();
    // The running buffs (key, layers, timers, dot total, once-memory size),
    // in list order, for the battle digest.
    void AddToDigest(BattleDigestHasher& hasher) const;

    // Read-only views.
    std::vector<Buff*> RunningBuffs() const { return _buffs.Running(); }
    const std::vector<const TagEffectBase*>& TagEffects() const { return _buffs.TagEffects(); }
    const DynamicPropertyAddition& DynamicProperty() const { return dynamicProperty; }

    // The engine's per-frame call: triggers and timers of every running buff.
    // Without one it has nothing to do: asleep until a buff starts.
    void Update() final;
    // One frame of the buffs with the given scaled delta (Update uses the
    // engine's frame time).
    void Tick(float dt);

    void OnIniting() override;
    void OnRelease() override;

private:
    BattleActor* Unit() const;
    // The checks and creation of an add by id; the new buff, or none when the
    // add stops or goes to a running buff (`running` is set to it then).
    Buff* CreateBuff(const std::string& buffId, int originLayer, int dotDamage, Buff*& running);
    void EnsureTables();
    void CalculateBuffEffect();

    BuffList _buffs;
    DynamicPropertyAddition preDynamicProperty{kPropertyTypeCount};
    DynamicPropertyAddition dynamicProperty{kPropertyTypeCount};
};


template <class FireFn, class ExpireFn>
void BuffList::Tick(float dt, FireFn&& fire, ExpireFn&& expire) {
    Firing hold(*this);
    for (int i = static_cast<int>(_running.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(_running.size())) break;
        Buff* buff = _running[i].get();
        buff->frameDelta = dt;
        fire(buff, E_ActionTriggerType::OnFrameUpdate);
        if (!buff->running) continue;
        if (buff->HasInterval()) {
            buff->intervalTimer -= dt;
            if (buff->intervalTimer <= 0.0f) {
                fire(buff, E_ActionTriggerType::OnInterval);
                buff->intervalTimer += buff->TickInterval();
            }
        }
        if (!buff->running) continue;
        if (buff->HasDuration()) {
            buff->durationTimer -= dt;
            if (buff->durationTimer <= 0.0f) expire(buff);
        }
        if (buff->running) buff->frameDelta = 0.0f;
    }
}

// Adds the running buffs of a container to the battle digest: their count, then
// per buff its key, layers, timers, damage total and the one-shot actions run.
void AddBuffsToDigest(BattleDigestHasher& hasher, const std::vector<std::unique_ptr<Buff>>& running);
