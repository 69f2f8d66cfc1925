/*
 * Reuses clones of a template object instead of creating and destroying them each time. A pool
 * queues its free instances and records those handed out; its init state gates the work, and
 * getting or releasing succeeds only in Standby. The manager maps instance ids to pool ids and
 * pool ids to pools, kept current by the pools' create and destroy events, so an object alone is
 * enough to find its pool. GameObjectPoolUtility combines these steps for callers, and
 * DelayReleaseObjectToPool uses it to return its own object after a delay.
 */
#include "foundation/GameObjectPool.h"

#include <algorithm>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "foundation/ObjectPool.h"
#include "foundation/TransformUtility.h"

namespace QuarnCommon {
namespace {

using Quarn::QuarnLogLevel;
constexpr const char* kTag = GameObjectPool::GameObjectPoolLogTag;

// Keys of the manager's three handlers on a pool's events.
enum HandlerKey { kOnPoolDestroy = 1, kOnInstanceCreate = 2, kOnInstanceDestroy = 3 };

}  // namespace

// Copies the configuration only. The instances, their records, the event handlers and the pool id
// belong to the source pool and are left out.
GameObjectPool::GameObjectPool(const GameObjectPool& o)
    : engine::Component(o),
      m_InitOnStart(o.m_InitOnStart),
      m_OriginalObject(o.m_OriginalObject),
      m_InitCapacity(o.m_InitCapacity),
      m_IncreaseCapacity(o.m_IncreaseCapacity),
      m_LimitMaxCapacity(o.m_LimitMaxCapacity),
      m_MaxCapacity(o.m_MaxCapacity) {}

void GameObjectPool::SetOriginalObject(engine::GameObject* original) {
    if (!original) throw ArgumentNullException("original");
    // The template is fixed once Init has succeeded; a later call is logged and ignored, while a
    // null argument throws in any state.
    if (m_InitState != InitableState::NotInited) {
        PoolLog(kTag, QuarnLogLevel::Error, "{0}: 对象池仅可在未初始化时进行配置。", "SetOriginalObject");
        return;
    }
    m_OriginalObject = original;
}

// Corrects the caller's values in place, so (-5, 0) becomes (0, 1). Only a wrong state gives
// false; corrected values still count as accepted.
bool GameObjectPool::CheckParams(int& initCapacity, int& increaseCapacity) const {
    if (m_InitState != InitableState::NotInited && m_InitState != InitableState::Standby) {
        PoolLog(kTag, QuarnLogLevel::Error, "{0}: 对象池仅可在未初始化或就绪时配置参数。", "SetParams");
        return false;
    }
    if (initCapacity < 0) {
        PoolLog(kTag, QuarnLogLevel::Warning, "{0}: 初始容量不可指定为负数。将设置为0。", "SetParams");
        initCapacity = 0;
    }
    if (increaseCapacity < 1) {
        PoolLog(kTag, QuarnLogLevel::Error, "{0}: 容量增量不可设置为小于1。将设置为1。", "SetParams");
        increaseCapacity = 1;
    }
    return true;
}

void GameObjectPool::SetParams(int initCapacity, int increaseCapacity) {
    if (!CheckParams(initCapacity, increaseCapacity)) return;
    m_InitCapacity = initCapacity;
    m_IncreaseCapacity = increaseCapacity;
    // This overload also lifts a limit set earlier.
    m_LimitMaxCapacity = false;
}

void GameObjectPool::SetParams(int initCapacity, int increaseCapacity, int maxCapacity) {
    if (!CheckParams(initCapacity, increaseCapacity)) return;
    if (maxCapacity < 1) {
        PoolLog(kTag, QuarnLogLevel::Error, "{0}: 最大容量不可设置为小于1。将设置为1。", "SetParams");
        maxCapacity = 1;
    }
    m_InitCapacity = initCapacity;
    m_IncreaseCapacity = increaseCapacity;
    m_MaxCapacity = maxCapacity;
    // The limit steers growth in GetFromPool and surplus in ReleaseToPool; Init creates
    // m_InitCapacity instances without consulting it.
    m_LimitMaxCapacity = true;
}

void GameObjectPool::Init() {
    if (m_InitState != InitableState::NotInited) return;
    // Set before any instance is made, so a create handler that calls back gets nothing from
    // GetFromPool and cannot start Init again.
    m_InitState = InitableState::Initing;
    if (TemplateMissing()) {
        PoolLog(kTag, QuarnLogLevel::Error, "{0}: 未设置原始对象，或原始对象已被销毁。", "Init");
        // Back to NotInited, so a template can still be set and Init tried again.
        m_InitState = InitableState::NotInited;
        return;
    }
    for (int i = 0; i < m_InitCapacity; ++i) m_AvailableInstances.emplace_back(CreateInstance());
    m_InitState = InitableState::Standby;
}

engine::GameObject* GameObjectPool::CreateInstance() {
    engine::GameObject* go = engine::GameObject::Instantiate(*m_OriginalObject.Get(), transform(), false);
    // Deactivated and reset before the event, so handlers see the instance in its resting state.
    go->SetActive(false);
    TransformUtility::ResetTransform(go->transform());
    // The manager's handler records the instance's id here, which is how a later release finds
    // this pool.
    onInstanceCreateEvent.Invoke(this, go);
    return go;
}

void GameObjectPool::DestroyInstance(engine::GameObject* go) {
    if (!engine::IsAlive(go)) return;
    // Raised before Destroy because handlers still need the object's id.
    onInstanceDestroyEvent.Invoke(this, go);
    engine::Destroy(go);
}

// Hands out the object as it lies in the queue; activating and reparenting it is left to the
// caller. Null means the pool is not in Standby, the template is gone or the limit is reached.
engine::GameObject* GameObjectPool::GetFromPool() {
    if (m_InitState != InitableState::Standby) return nullptr;
    if (TemplateMissing()) {
        PoolLog(kTag, QuarnLogLevel::Error, "{0}: 未设置原始对象，或原始对象已被销毁。", "Init");
        return nullptr;
    }
    size_t before = m_AvailableInstances.size();
    // Drops entries whose object was destroyed elsewhere, so a dead one is not handed out and the
    // empty check below counts only live ones.
    std::erase_if(m_AvailableInstances, [](const engine::WeakRef<engine::GameObject>& w) { return !w; });
    if (size_t removed = before - m_AvailableInstances.size()) {
        PoolLog(kTag, QuarnLogLevel::Warning, "{0}: 对象池中有对象变为null。共移除了{1}个对象。",
                "InternalCheckAndRemoveInvalidInstances", static_cast<int>(removed));
    }
    if (m_AvailableInstances.empty()) {
        if (m_LimitMaxCapacity && capacity() >= m_MaxCapacity) return nullptr;
        int target = capacity() + m_IncreaseCapacity;
        // With capacity 8, increase 5 and maximum 10, the target 13 is cut to 10 and two instances
        // are made.
        if (m_LimitMaxCapacity) target = std::min(target, m_MaxCapacity);
        // The count is worked out once, before the loop adds instances.
        for (int n = target - capacity(); n > 0; --n) m_AvailableInstances.emplace_back(CreateInstance());
    }
    // Taken from the front while new and released ones join at the back, so the instance that has
    // waited longest goes first.
    engine::WeakRef<engine::GameObject> taken = m_AvailableInstances.front();
    m_AvailableInstances.pop_front();
    engine::GameObject* go = taken.Get();
    if (!go) {
        PoolLog(kTag, QuarnLogLevel::Error, "[{0}]: 内部错误: 从对象池中取出的实例为null。", "GetFromPool");
        return nullptr;
    }
    m_InUseInstances[go->GetInstanceID()] = taken;
    // Keeps the order of handing out, which Purge follows when it destroys instances in use.
    m_InUseOrder.push_back(go->GetInstanceID());
    return go;
}

bool GameObjectPool::ReleaseToPool(engine::GameObject* go) {
    // Comes before the null check: outside Standby even a null argument just gives false.
    if (m_InitState != InitableState::Standby) return false;
    if (!go) throw ArgumentNullException("go");
    const int32_t id = go->GetInstanceID();
    auto it = m_InUseInstances.find(id);
    if (it != m_InUseInstances.end()) {
        m_InUseInstances.erase(it);
        // Both records must go together. Purge looks up each id of this list in the map, and a
        // leftover id would insert an empty entry there.
        std::erase(m_InUseOrder, id);
        // If capacity() is still at the maximum with the in-use record gone, the instance is
        // surplus and is destroyed, which also counts as a successful release.
        if (m_LimitMaxCapacity && capacity() >= m_MaxCapacity) {
            DestroyInstance(go);
            return true;
        }
        m_AvailableInstances.emplace_back(go);
        go->SetActive(false);
        // Brings the object back under the pool, since the caller may have moved it elsewhere.
        TransformUtility::SetParent(go->transform(), transform(), false);
        return true;
    }
    // Releasing an object that is already free succeeds without queueing it again; a second entry
    // would hand one object to two users.
    for (auto& w : m_AvailableInstances) {
        if (w.Get() == go) return true;
    }
    PoolLog(nullptr, QuarnLogLevel::Error, "{0}: 传入的GameObject不是由本对象池所创建，或该GameObject已被回收到池中。",
            "ReleaseToPool");
    return false;
}

// The method is a set of flags, so free and in-use instances can be purged separately or together.
// Nothing happens before Init or after UnInit.
void GameObjectPool::Purge(int32_t method) {
    if (m_InitState != InitableState::Initing && m_InitState != InitableState::Standby &&
        m_InitState != InitableState::Reseting && m_InitState != InitableState::UnIniting) {
        return;
    }
    if (method & AvaliableInstances) {
        // Moved out first because DestroyInstance runs handlers, which must not meet a list that
        // is being walked. A moved-from container has no guaranteed content, hence the clear.
        auto free = std::move(m_AvailableInstances);
        m_AvailableInstances.clear();
        for (auto& w : free) DestroyInstance(w.Get());
    }
    if (method & InUseInstances) {
        std::vector<engine::WeakRef<engine::GameObject>> used;
        // Collects the references in hand-out order before both records are emptied.
        for (int32_t id : m_InUseOrder) used.push_back(m_InUseInstances[id]);
        m_InUseInstances.clear();
        m_InUseOrder.clear();
        for (auto& w : used) DestroyInstance(w.Get());
    }
}

void GameObjectPool::ResetAll() {
    if (m_InitState != InitableState::Standby) return;
    // While this state holds, handlers cannot get or release instances.
    m_InitState = InitableState::Reseting;
    // Destroys instances still in use as well. The pool comes back empty and is not refilled to
    // m_InitCapacity; the next GetFromPool grows it by m_IncreaseCapacity.
    Purge(AllInstances);
    m_InitState = InitableState::Standby;
}

void GameObjectPool::UnInit() {
    if (m_InitState != InitableState::Standby) return;
    m_InitState = InitableState::UnIniting;
    // Instances in use stay with their holders. The pool refuses them afterwards, and Init does
    // not revive it because it accepts only NotInited.
    Purge(AvaliableInstances);
    m_InitState = InitableState::UnInited;
}

void GameObjectPool::Start() {
    if (m_InitOnStart) Init();
    // The pool's own object is kept inactive, which also keeps the instances parented under it out
    // of the scene.
    gameObject()->SetActive(false);
}

void GameObjectPool::Update() {
    // Turns the object off again if something activated it.
    if (gameObject()->activeSelf()) gameObject()->SetActive(false);
}

void GameObjectPool::OnDestroy() {
    // Comes before the purge: the manager detaches its handlers here, so the destruction below no
    // longer calls into it.
    onDestroyEvent.Invoke(this);
    if (m_InitState == InitableState::Standby) {
        m_InitState = InitableState::UnIniting;
        Purge(AvaliableInstances);
        m_InitState = InitableState::UnInited;
    }
}

void GameObjectPool::ReadFields(engine::FieldReader& reader) {
    // Held in locals first so nothing reaches the members unchecked. A maximum read while the
    // limit is off is not stored.
    int initCapacity = m_InitCapacity, increaseCapacity = m_IncreaseCapacity, maxCapacity = m_MaxCapacity;
    bool limit = m_LimitMaxCapacity;
    reader.Read("initCapacity", initCapacity);
    reader.Read("increaseCapacity", increaseCapacity);
    reader.Read("limitMaxCapacity", limit);
    reader.Read("maxCapacity", maxCapacity);
    reader.Read("initOnStart", m_InitOnStart);
    // Through the checks of SetParams (negative or zero values are corrected and logged).
    if (limit) {
        SetParams(initCapacity, increaseCapacity, maxCapacity);
    } else {
        SetParams(initCapacity, increaseCapacity);
    }
}

// ---- manager ----

void GameObjectPoolManager::Init() {
    if (InitState() == InitableState::NotInited) SetInitState(InitableState::Standby);
}

void GameObjectPoolManager::ResetAll() {
    if (InitState() != InitableState::Standby) return;
    SetInitState(InitableState::Reseting);
    Purge();
    SetInitState(InitableState::Standby);
}

// Pools stay registered while their instances go. Their destroy handlers erase from the instance
// map, not from m_AllPools, so this loop is not disturbed.
void GameObjectPoolManager::Purge() {
    for (auto& [id, pool] : m_AllPools) {
        if (GameObjectPool* p = pool.Get()) p->Purge(GameObjectPool::AllInstances);
    }
    // Also forgets the templates' own entries; GetPool adds them again and finds the pool still
    // registered.
    m_InstId2PoolIdMap.clear();
}

void GameObjectPoolManager::UnInit() {
    if (InitState() != InitableState::Standby) return;
    SetInitState(InitableState::UnIniting);
    // Emptied up front, so the erasures made by the pools' destroy handlers below find nothing
    // left to do.
    m_InstId2PoolIdMap.clear();
    for (auto& [id, pool] : m_AllPools) {
        GameObjectPool* p = pool.Get();
        if (p && p->InitState() == InitableState::Standby) p->UnInit();
    }
    m_AllPools.clear();
    SetInitState(InitableState::UnInited);
}

// Null covers both an unknown id and an entry whose pool no longer exists.
GameObjectPool* GameObjectPoolManager::Registered(int32_t poolId) {
    auto it = m_AllPools.find(poolId);
    return it == m_AllPools.end() ? nullptr : it->second.Get();
}

GameObjectPool* GameObjectPoolManager::CreateAndRegister(engine::GameObject* go, int32_t id) {
    GameObjectPool* pool = nullptr;
    // An exception during creation becomes null, so both kinds of failure share the log and null
    // return below.
    try {
        pool = InternalCreatePool(go);
    } catch (const std::exception&) {
        pool = nullptr;
    }
    if (!pool) {
        PoolLog(nullptr, Quarn::QuarnLogLevel::Error, "[GameObjectPoolManager]: GetPool: 内部错误：创建对象池失败。go=" + go->name());
        return nullptr;
    }
    m_AllPools[id] = pool;
    return pool;
}

// Accepts a template or an instance. With template 100 and its instance 205, the map holds 205 ->
// 100, so either one leads to pool 100. With originate set, the caller wants a pool whose template
// is the given object itself.
GameObjectPool* GameObjectPoolManager::GetPool(engine::GameObject* go, bool autoCreate, bool originate) {
    if (!go) throw ArgumentNullException("go");
    const int32_t id = go->GetInstanceID();
    auto it = m_InstId2PoolIdMap.find(id);
    if (it != m_InstId2PoolIdMap.end()) {
        if (GameObjectPool* pool = Registered(it->second)) {
            if (!originate || pool->originalObject() == go) return pool;
            // An instance of another pool is asked to be a template: its entry now points to
            // itself (205 -> 205), and the second call finds or creates that pool. Passing
            // originate as false ends the recursion there.
            m_InstId2PoolIdMap[id] = id;
            return GetPool(go, true, false);
        }
        if (!autoCreate) return nullptr;
        return CreateAndRegister(go, id);
    }
    if (!autoCreate) return nullptr;
    m_InstId2PoolIdMap[id] = id;
    // Reached when the map was emptied by Purge but the pool is still registered, so it is reused
    // instead of doubled.
    if (GameObjectPool* pool = Registered(id)) return pool;
    return CreateAndRegister(go, id);
}

// Works from the id alone and never creates a pool, as it has no object to use as template.
GameObjectPool* GameObjectPoolManager::GetPool(int32_t instanceId) {
    auto it = m_InstId2PoolIdMap.find(instanceId);
    return it == m_InstId2PoolIdMap.end() ? nullptr : Registered(it->second);
}

GameObjectPool* GameObjectPoolManager::InternalCreatePool(engine::GameObject* original) {
    engine::GameObject* holder = engine::GameObject::Create("GameObjectPool-" + original->name());
    TransformUtility::SetParent(holder->transform(), transform(), true);
    auto* pool = holder->AddComponent<GameObjectPool>();
    // The pool's id is its template's instance id. A template therefore maps to itself, which
    // IsOriginalObject relies on.
    pool->poolId = original->GetInstanceID();
    pool->onDestroyEvent.Remove(this, kOnPoolDestroy);
    pool->onDestroyEvent.Add(this, kOnPoolDestroy, [this](GameObjectPool* p) {
        p->onDestroyEvent.Remove(this, kOnPoolDestroy);
        p->onInstanceCreateEvent.Remove(this, kOnInstanceCreate);
        p->onInstanceDestroyEvent.Remove(this, kOnInstanceDestroy);
    });
    // Removing first keeps a single handler under this key. It has to be attached before Init,
    // which creates the first instances.
    pool->onInstanceCreateEvent.Remove(this, kOnInstanceCreate);
    pool->onInstanceCreateEvent.Add(this, kOnInstanceCreate,
                                    [this](GameObjectPool* p, engine::GameObject* inst) { RegisterInstance(p, inst); });
    pool->onInstanceDestroyEvent.Remove(this, kOnInstanceDestroy);
    pool->onInstanceDestroyEvent.Add(this, kOnInstanceDestroy,
                                     [this](GameObjectPool*, engine::GameObject* inst) { UnregisterInstance(inst); });
    // Registered before its instances are made, so they map to it.
    m_AllPools[pool->poolId] = pool;
    // Must precede Init, which fails without a template and locks it afterwards.
    pool->SetOriginalObject(original);
    pool->Init();
    return pool;
}

void GameObjectPoolManager::RegisterInstance(GameObjectPool* pool, engine::GameObject* instance) {
    if (!instance) throw ArgumentNullException("instance");
    // Accepts only pools found in m_AllPools, so the instance map does not gain an id that leads
    // nowhere.
    if (pool && pool->poolId != 0 && Registered(pool->poolId)) {
        m_InstId2PoolIdMap[instance->GetInstanceID()] = pool->poolId;
        return;
    }
    PoolLog(nullptr, Quarn::QuarnLogLevel::Error, "[{0}]: {1}: 传入的对象池不受GameObjectPoolManager的管理",
            "GameObjectPoolManager", "RegisterInstance");
}

void GameObjectPoolManager::UnregisterInstance(engine::GameObject* instance) {
    if (instance) m_InstId2PoolIdMap.erase(instance->GetInstanceID());
}

bool GameObjectPoolManager::SetAsOriginalObject(engine::GameObject* go) {
    if (!go) throw ArgumentNullException("go");
    auto it = m_InstId2PoolIdMap.find(go->GetInstanceID());
    if (it == m_InstId2PoolIdMap.end()) return false;
    // Changes the mapping only; the pool itself is made by a later GetPool with autoCreate.
    it->second = go->GetInstanceID();
    return true;
}

bool GameObjectPoolManager::IsOriginalObject(engine::GameObject* go) const {
    if (!go) return false;
    auto it = m_InstId2PoolIdMap.find(go->GetInstanceID());
    // An instance maps to its template's id, so only an entry pointing to itself marks a template.
    return it != m_InstId2PoolIdMap.end() && it->second == go->GetInstanceID();
}

engine::GameObject* GameObjectPoolManager::GetOriginalObject(engine::GameObject* go) {
    if (!go) throw ArgumentNullException("go");
    auto it = m_InstId2PoolIdMap.find(go->GetInstanceID());
    if (it == m_InstId2PoolIdMap.end()) return nullptr;
    // A template is its own original, and this holds even before its pool exists.
    if (it->second == go->GetInstanceID()) return go;
    if (GameObjectPool* pool = Registered(it->second)) return pool->originalObject();
    return nullptr;
}

// ---- utility ----

engine::GameObject* GameObjectPoolUtility::GetFromPool(engine::GameObject* original) {
    // The first use of a template creates its pool. Passing an instance instead yields another
    // instance from the same pool.
    GameObjectPool* pool = GameObjectPoolManager::Instance()->GetPool(original, true, false);
    return pool ? pool->GetFromPool() : nullptr;
}

bool GameObjectPoolUtility::ReleaseToPool(engine::GameObject* instance) {
    // Without autoCreate, so a stray object is not turned into the template of a new pool.
    GameObjectPool* pool = GameObjectPoolManager::Instance()->GetPool(instance, false, false);
    if (pool && pool->ReleaseToPool(instance)) return true;
    PoolLog(kTag, QuarnLogLevel::Error, "[{0}]: {1}: 对象未能回收到对象池: {2}, 将直接销毁对象", "GameObjectPoolUtility",
            "ReleaseToPool", instance->name());
    // An object no pool takes back is destroyed, so after either result the caller must stop using
    // it.
    engine::Destroy(instance);
    return false;
}

bool GameObjectPoolUtility::SafeReleaseToPool(engine::GameObject*& instance) {
    engine::GameObject* held = instance;
    // Cleared before the release, so code run by the release cannot reach the object through the
    // caller's pointer. A null pointer gives false without a log entry.
    instance = nullptr;
    if (!held) return false;
    return ReleaseToPool(held);
}

bool GameObjectPoolUtility::SetAsOriginalObject(engine::GameObject* instance) {
    return GameObjectPoolManager::Instance()->SetAsOriginalObject(instance);
}

// ---- delayed release ----

void DelayReleaseObjectToPool::ScheduleRelease(float delay, bool resetSchedule) {
    if (m_scheduledRelease) {
        // Keeps the earlier schedule and its delay; only resetSchedule starts the wait over.
        if (!resetSchedule) return;
        CancelRelease();
    }
    m_scheduledRelease = true;
    // Remembered, so a later OnEnable uses this delay too.
    delayTime = delay;
    m_routine = StartCoroutine(ReleaseLater(delay));
}

void DelayReleaseObjectToPool::CancelRelease() {
    if (!m_scheduledRelease) return;
    if (m_routine) StopCoroutine(m_routine);
    m_routine = {};
    m_scheduledRelease = false;
}

engine::Routine DelayReleaseObjectToPool::ReleaseLater(float delay) {
    co_yield engine::WaitForSeconds(delay);
    // Both are cleared before the release. Returning to the pool deactivates this object, and
    // OnDisable would otherwise try to cancel the routine that is running.
    m_routine = {};
    m_scheduledRelease = false;
    GameObjectPoolUtility::ReleaseToPool(gameObject());
}

void DelayReleaseObjectToPool::ReadFields(engine::FieldReader& reader) {
    reader.Read("scheduleOnEnable", scheduleOnEnable);
    reader.Read("delayTime", delayTime);
}

// The strings are the keys of these types and have to stay the same even if a class is renamed.
void RegisterFoundationComponentTypes() {
    engine::RegisterComponentType<GameObjectPool>("GameObjectPool");
    engine::RegisterComponentType<DelayReleaseObjectToPool>("DelayReleaseObjectToPool");
}

void DelayReleaseObjectToPool::OnEnable() {
    // Each activation starts a full new delay, which suits pooled objects that are switched on
    // again for every use.
    if (scheduleOnEnable) ScheduleRelease(delayTime, true);
}

void DelayReleaseObjectToPool::OnDisable() {
    // An object disabled early loses its pending release, so the old timer cannot cut short its
    // next use.
    if (m_scheduledRelease) CancelRelease();
}

}  // namespace QuarnCommon
