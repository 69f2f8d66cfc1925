// Thread-safe pools of plain objects: ObjectPoolBase<T> (a locked stack of
// free objects with callbacks), the registry from a type to its pool, the
// ObjectPoolUtility front end, and the shared ListPool<T> / HashSetPool<T>.
// Misuse is logged under the tag "ObjectPool" and ignored.
//
// Ownership: a pool owns its free objects (deleted by Clear and by the pool's
// destructor); an object handed out belongs to the caller until released.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/QuarnLogging.h"
#include "foundation/TypeName.h"

namespace QuarnCommon {

inline constexpr const char* kObjectPoolTag = "ObjectPool";

// Logs one library message under a tag at a level, through the threaded logger.
template <class... A>
void PoolLog(const char* tag, Quarn::QuarnLogLevel level, std::string format, const A&... args) {
    auto& pool = Quarn::QuarnLogging::LogItemPool();
    Quarn::QuarnLogItem item = [&] {
        if constexpr (sizeof...(A) == 0) {
            return pool.GetLogItemFromCache(std::move(format));
        } else {
            return pool.GetLogItemFromCache(std::move(format), args...);
        }
    }();
    if (tag) {
        Quarn::QuarnLogging::Instance().PushLoggingMessageT(tag, std::move(item), level, true);
    } else {
        Quarn::QuarnLogging::Instance().PushLoggingMessage(std::move(item), level, true);
    }
}

class IObjectPoolBase {
public:
    virtual ~IObjectPoolBase() = default;
    // Type-erased forms: Get hands out a T* as void*; Release takes an object
    // with its exact run-time type and throws std::bad_cast when it is not T.
    virtual void* GetUntyped() = 0;
    virtual void ReleaseUntyped(void* mostDerived, const std::type_info& type) = 0;
    virtual void Clear() = 0;
};

template <class T>
class ObjectPoolBase : public IObjectPoolBase {
public:
    using Callback = std::function<void(T*)>;
    using CreateCallback = std::function<T*()>;

    // Releases its object to its pool when disposed or destroyed.
    class PoolObjectHandle {
    public:
        PoolObjectHandle() = default;
        PoolObjectHandle(ObjectPoolBase* p, T* o) : pool(p), obj(o) {}
        PoolObjectHandle(PoolObjectHandle&& o) noexcept : pool(o.pool), obj(o.obj) { o.pool = nullptr; o.obj = nullptr; }
        PoolObjectHandle& operator=(PoolObjectHandle&& o) noexcept {
            if (this != &o) {
                Dispose();
                pool = o.pool;
                obj = o.obj;
                o.pool = nullptr;
                o.obj = nullptr;
            }
            return *this;
        }
        ~PoolObjectHandle() { Dispose(); }
        void Dispose() {
            if (pool) pool->Release(obj);
            pool = nullptr;
            obj = nullptr;
        }
        ObjectPoolBase* pool = nullptr;
        T* obj = nullptr;
    };

    ObjectPoolBase() : m_Callbacks(std::make_shared<const Callbacks>()) {}
    ObjectPoolBase(Callback actionOnGet, Callback actionOnRelease)
        : m_Callbacks(std::make_shared<const Callbacks>(Callbacks{{}, {}, std::move(actionOnGet), std::move(actionOnRelease)})) {}
    ObjectPoolBase(const ObjectPoolBase&) = delete;
    ObjectPoolBase& operator=(const ObjectPoolBase&) = delete;
    ~ObjectPoolBase() override {
        for (T* t : m_Stack) delete t;
    }

    int countAll() const { return m_CountAll.load(std::memory_order_relaxed); }
    int countInPool() {
        std::lock_guard lock(m_LockHelper);
        return static_cast<int>(m_Stack.size());
    }

    T* Get() {
        T* obj = nullptr;
        std::shared_ptr<const Callbacks> cb;
        if (m_FreeCount.load(std::memory_order_acquire) > 0) {
            std::lock_guard lock(m_LockHelper);
            if (!m_Stack.empty()) {
                obj = m_Stack.back();
                m_Stack.pop_back();
                m_HashSet.erase(obj);
                m_FreeCount.store(static_cast<int>(m_Stack.size()), std::memory_order_release);
            }
        }
        cb = std::atomic_load(&m_Callbacks);
        if (!obj) {
            obj = cb->create ? cb->create() : new T();
            m_CountAll.fetch_add(1, std::memory_order_relaxed);
        }
        if (cb->onGet) cb->onGet(obj);
        return obj;
    }

    PoolObjectHandle Get(T*& obj) {
        obj = Get();
        return PoolObjectHandle(this, obj);
    }

    void Release(T* element) {
        if (!element) {
            PoolLog(kObjectPoolTag, Quarn::QuarnLogLevel::Error, "{0}<{1}>: 要释放的实例为null。操作已被忽略。", "Release",
                    Quarn::TypeNameOf<T>::Simple());
            return;
        }
        auto cb = std::atomic_load(&m_Callbacks);
        if (cb->onRelease) cb->onRelease(element);
        std::lock_guard lock(m_LockHelper);
        if (m_HashSet.count(element)) {
            PoolLog(kObjectPoolTag, Quarn::QuarnLogLevel::Error, "{0}<{1}>: 禁止重复释放同一实例到池中。操作已被忽略。",
                    "Release", Quarn::TypeNameOf<T>::Simple());
            return;
        }
        m_Stack.push_back(element);
        m_HashSet.insert(element);
        m_FreeCount.store(static_cast<int>(m_Stack.size()), std::memory_order_release);
    }

    // Drops every free object (the destroy callback sees each first, top of
    // the stack first); handed-out objects may still be released later.
    void Clear() override {
        std::vector<T*> dropped;
        auto cb = std::atomic_load(&m_Callbacks);
        {
            std::lock_guard lock(m_LockHelper);
            dropped.assign(m_Stack.rbegin(), m_Stack.rend());
            m_Stack.clear();
            m_HashSet.clear();
            m_FreeCount.store(0, std::memory_order_release);
        }
        for (T* t : dropped) {
            if (cb->destroy) {
                try {
                    cb->destroy(t);
                } catch (const std::exception& e) {
                    PoolLog(kObjectPoolTag, Quarn::QuarnLogLevel::Error, "{0}<{1}>: {2}", "Clear",
                            Quarn::TypeNameOf<T>::Simple(), std::string(e.what()));
                }
            }
            delete t;
        }
    }

    void SetInstanceCallbacks(CreateCallback createInstanceCallback, Callback destroyInstanceCallback) {
        std::lock_guard lock(m_LockHelper);
        auto cur = std::atomic_load(&m_Callbacks);
        auto next = std::make_shared<const Callbacks>(
            Callbacks{std::move(createInstanceCallback), std::move(destroyInstanceCallback), cur->onGet, cur->onRelease});
        std::atomic_store(&m_Callbacks, std::shared_ptr<const Callbacks>(next));
    }

    void SetPoolCallbacks(Callback actionOnGet, Callback actionOnRelease) {
        std::lock_guard lock(m_LockHelper);
        auto cur = std::atomic_load(&m_Callbacks);
        auto next = std::make_shared<const Callbacks>(
            Callbacks{cur->create, cur->destroy, std::move(actionOnGet), std::move(actionOnRelease)});
        std::atomic_store(&m_Callbacks, std::shared_ptr<const Callbacks>(next));
    }

    void* GetUntyped() override { return static_cast<void*>(Get()); }
    void ReleaseUntyped(void* mostDerived, const std::type_info& type) override {
        if (mostDerived && type != typeid(T)) throw std::bad_cast();
        Release(static_cast<T*>(mostDerived));
    }

private:
    struct Callbacks {
        CreateCallback create;
        Callback destroy;
        Callback onGet;
        Callback onRelease;
    };

    std::atomic<int> m_CountAll{0};
    std::mutex m_LockHelper;
    std::vector<T*> m_Stack;
    std::unordered_set<T*> m_HashSet;
    std::atomic<int> m_FreeCount{0};  // size of m_Stack, for the test without the lock
    std::shared_ptr<const Callbacks> m_Callbacks;  // read and replaced atomically
};

// Maps a type to its pool. Holds no lock while calling into a pool.
class GlobalObjectPoolRegistry {
public:
    // Keeps the first pool of a type; a second registration is logged and refused.
    static bool Register(const std::type_info& t, std::shared_ptr<IObjectPoolBase> pool);
    static std::shared_ptr<IObjectPoolBase> Get(const std::type_info& t);
    // Clears every registered pool; the registrations stay.
    static void Clear();
    // Forgets every registration (tests).
    static void ResetForTests();
};

// Objects served by ObjectPoolUtility; the library calls only GetFromPool.
class IPoolObject {
public:
    virtual ~IPoolObject() = default;
    virtual void GetFromPool() = 0;
    virtual void ReleaseToPool() {}
    virtual void CreateByPool() {}
    virtual void DisposeByPool() {}
};

namespace detail {
template <class U>
std::pair<void*, const std::type_info*> ExactObject(U* p) {
    if constexpr (std::is_polymorphic_v<U>) {
        return {dynamic_cast<void*>(p), &typeid(*p)};
    } else {
        return {static_cast<void*>(p), &typeid(U)};
    }
}
}  // namespace detail

class ObjectPoolUtility {
public:
    template <class T>
        requires std::is_base_of_v<IPoolObject, T> && std::is_default_constructible_v<T>
    static T* GetFromPool() {
        std::shared_ptr<IObjectPoolBase> pool = GlobalObjectPoolRegistry::Get(typeid(T));
        if (!pool) {
            // Lookup and registration are separate steps: a thread that loses
            // the race uses its own unregistered pool for this call.
            pool = std::make_shared<ObjectPoolBase<T>>();
            GlobalObjectPoolRegistry::Register(typeid(T), pool);
        }
        T* obj = static_cast<T*>(pool->GetUntyped());
        if (!obj) return nullptr;
        obj->GetFromPool();
        return obj;
    }

    // Gives an object back to the pool registered under its exact run-time
    // type; false (and the caller keeps it) when there is none.
    template <class U>
    static bool ReleaseToPool(U* instance) {
        if (!instance) {
            PoolLog(kObjectPoolTag, Quarn::QuarnLogLevel::Error, "{0}: 要释放的实例为null。操作已被忽略。", "ReleaseToPool");
            return false;
        }
        auto [ptr, type] = detail::ExactObject(instance);
        std::shared_ptr<IObjectPoolBase> pool = GlobalObjectPoolRegistry::Get(*type);
        if (!pool) return false;
        pool->ReleaseUntyped(ptr, *type);
        return true;
    }

    static void ClearAllPools() { GlobalObjectPoolRegistry::Clear(); }
};

namespace detail {
template <class C>
class SharedCollectionPool {
public:
    static ObjectPoolBase<C>& Pool() {
        static ObjectPoolBase<C>* pool = [] {
            auto* p = new ObjectPoolBase<C>(nullptr, [](C* c) { c->clear(); });
            // Registered under the pool's own type, not the collection type.
            GlobalObjectPoolRegistry::Register(typeid(ObjectPoolBase<C>),
                                               std::shared_ptr<IObjectPoolBase>(std::shared_ptr<IObjectPoolBase>(), p));
            return p;
        }();
        return *pool;
    }
    static C* Get() { return Pool().Get(); }
    static typename ObjectPoolBase<C>::PoolObjectHandle Get(C*& obj) { return Pool().Get(obj); }
    static void Release(C* toRelease) { Pool().Release(toRelease); }
    static void SafeRelease(C*& toRelease) {
        if (!toRelease) return;
        C* c = toRelease;
        toRelease = nullptr;
        Pool().Release(c);
    }
};
}  // namespace detail

// Shared pools of empty lists and sets, one per element type; a released
// collection is emptied at once and keeps its capacity.
template <class T>
class ListPool : public detail::SharedCollectionPool<std::vector<T>> {};
template <class T>
class HashSetPool : public detail::SharedCollectionPool<std::unordered_set<T>> {};

}  // namespace QuarnCommon
