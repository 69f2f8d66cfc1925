// Pools of scene objects: one GameObjectPool per template, kept by the
// process-wide GameObjectPoolManager, reached through GameObjectPoolUtility;
// DelayReleaseObjectToPool returns an instance after a delay. Free instances
// stay inactive under the pool's holder "GameObjectPool-" + template name.
// Messages go to the threaded logger, mostly under "GameObjectPoolLog".
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "foundation/SingletonComponent.h"

namespace QuarnCommon {

// Listeners keyed by their owner and a key, so an owner removes exactly what it added.
template <class... Args>
class PoolEvent {
public:
    void Add(const void* owner, int key, std::function<void(Args...)> fn) { listeners_.push_back({owner, key, std::move(fn)}); }
    void Remove(const void* owner, int key) {
        std::erase_if(listeners_, [&](const Entry& e) { return e.owner == owner && e.key == key; });
    }
    void Invoke(Args... args) {
        auto copy = listeners_;
        for (auto& e : copy) e.fn(args...);
    }
    size_t Count() const { return listeners_.size(); }

private:
    struct Entry {
        const void* owner;
        int key;
        std::function<void(Args...)> fn;
    };
    std::vector<Entry> listeners_;
};

class IGameObjectPool {
public:
    virtual ~IGameObjectPool() = default;
    virtual engine::GameObject* GetFromPool() = 0;
    virtual bool ReleaseToPool(engine::GameObject* go) = 0;
};

class GameObjectPool : public engine::Component, public IGameObjectPool, public IInitable {
public:
    static constexpr const char* GameObjectPoolLogTag = "GameObjectPoolLog";

    enum PurgeMethod : int32_t { None = 0, AvaliableInstances = 1, InUseInstances = 2, AllInstances = -1 };

    GameObjectPool() = default;
    GameObjectPool(const GameObjectPool& o);

    // Configuration (designer fields).
    void SetOriginalObject(engine::GameObject* original);
    void SetParams(int initCapacity, int increaseCapacity);
    void SetParams(int initCapacity, int increaseCapacity, int maxCapacity);
    bool m_InitOnStart = true;

    InitableState InitState() const override { return m_InitState; }
    void Init() override;
    void ResetAll() override;
    void UnInit() override;
    engine::GameObject* GetFromPool() override;
    bool ReleaseToPool(engine::GameObject* go) override;
    void Purge(int32_t method);

    int capacity() const { return static_cast<int>(m_AvailableInstances.size() + m_InUseInstances.size()); }
    int availableCount() const { return static_cast<int>(m_AvailableInstances.size()); }
    int inUseCount() const { return static_cast<int>(m_InUseInstances.size()); }
    engine::GameObject* originalObject() const { return m_OriginalObject.Get(); }

    int32_t poolId = 0;
    PoolEvent<GameObjectPool*> onDestroyEvent;
    PoolEvent<GameObjectPool*, engine::GameObject*> onInstanceCreateEvent;
    PoolEvent<GameObjectPool*, engine::GameObject*> onInstanceDestroyEvent;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    // Designer fields: "initCapacity", "increaseCapacity", "limitMaxCapacity",
    // "maxCapacity", "initOnStart".
    void ReadFields(engine::FieldReader& reader) override;

private:
    // Whether parameters may be set now (logs when not); clamps the two
    // capacities shared by both SetParams forms, logging each fix.
    bool CheckParams(int& initCapacity, int& increaseCapacity) const;
    engine::GameObject* CreateInstance();
    void DestroyInstance(engine::GameObject* go);
    bool TemplateMissing() const { return !m_OriginalObject; }

    engine::WeakRef<engine::GameObject> m_OriginalObject;
    int m_InitCapacity = 0;
    int m_IncreaseCapacity = 1;
    bool m_LimitMaxCapacity = false;
    int m_MaxCapacity = 1;
    std::deque<engine::WeakRef<engine::GameObject>> m_AvailableInstances;                    // oldest first
    std::unordered_map<int32_t, engine::WeakRef<engine::GameObject>> m_InUseInstances;       // by instance id
    std::vector<int32_t> m_InUseOrder;  // ids in the order handed out, for purges
    InitableState m_InitState = InitableState::NotInited;
};

class GameObjectPoolManager : public SingletonManagerComponent<GameObjectPoolManager> {
public:
    GameObjectPoolManager() = default;
    GameObjectPoolManager(const GameObjectPoolManager& o) : SingletonManagerComponent(o) {}

    void Init() override;
    void ResetAll() override;
    void UnInit() override;
    void Purge();

    // The pool of a template (or of the template an instance came from).
    GameObjectPool* GetPool(engine::GameObject* go, bool autoCreate, bool originate);
    GameObjectPool* GetPool(int32_t instanceId);
    bool SetAsOriginalObject(engine::GameObject* go);
    bool IsOriginalObject(engine::GameObject* go) const;
    engine::GameObject* GetOriginalObject(engine::GameObject* go);

    void RegisterInstance(GameObjectPool* pool, engine::GameObject* instance);
    void UnregisterInstance(engine::GameObject* instance);

private:
    GameObjectPool* InternalCreatePool(engine::GameObject* original);
    GameObjectPool* CreateAndRegister(engine::GameObject* go, int32_t id);
    GameObjectPool* Registered(int32_t poolId);

    std::unordered_map<int32_t, engine::WeakRef<GameObjectPool>> m_AllPools;
    std::unordered_map<int32_t, int32_t> m_InstId2PoolIdMap;
};

class GameObjectPoolUtility {
public:
    // An inactive instance of the template (still under the pool's holder).
    static engine::GameObject* GetFromPool(engine::GameObject* original);
    template <class T>
    static T* GetFromPool(T* original) {
        if (!original) return nullptr;
        engine::GameObject* go = GetFromPool(original->gameObject());
        return go ? go->GetComponent<T>() : nullptr;
    }
    // Gives an instance back; an object no pool accepts is logged and destroyed.
    static bool ReleaseToPool(engine::GameObject* instance);
    template <class T>
    static bool ReleaseToPool(T* inst) {
        return ReleaseToPool(inst ? inst->gameObject() : nullptr);
    }
    static bool SafeReleaseToPool(engine::GameObject*& instance);
    template <class T>
    static bool SafeReleaseToPool(T*& inst) {
        T* held = inst;
        inst = nullptr;
        if (!held) return false;
        return ReleaseToPool(held->gameObject());
    }
    static bool SetAsOriginalObject(engine::GameObject* instance);
};

// Returns its object to its pool `delayTime` seconds of game time after each
// activation (with scheduleOnEnable) or after ScheduleRelease.
class DelayReleaseObjectToPool : public engine::Component {
public:
    DelayReleaseObjectToPool() = default;
    DelayReleaseObjectToPool(const DelayReleaseObjectToPool& o)
        : engine::Component(o), scheduleOnEnable(o.scheduleOnEnable), delayTime(o.delayTime) {}

    bool scheduleOnEnable = false;
    float delayTime = 0.0f;
    bool scheduledRelease() const { return m_scheduledRelease; }

    void ScheduleRelease(float delay, bool resetSchedule);
    void CancelRelease();

    void OnEnable() override;
    void OnDisable() override;
    // Designer fields: "scheduleOnEnable", "delayTime".
    void ReadFields(engine::FieldReader& reader) override;

private:
    engine::Routine ReleaseLater(float delay);
    bool m_scheduledRelease = false;
    engine::RoutineHandle m_routine;
};

// Registers the library's component types for templates and scene files
// ("GameObjectPool", "DelayReleaseObjectToPool"); idempotent. The game calls
// it once at start-up, before templates load.
void RegisterFoundationComponentTypes();

}  // namespace QuarnCommon
