// Further pools of the library: DictPool and GenericObjectPool (static front
// ends of one shared, lock-guarded ObjectPoolBase per type, registered in the
// global registry), InPoolObjPool (a bounded stack pool of objects that carry
// their own in-pool flag), PrefabPoolManager (a component owning a pool of
// template instances) and BlittableHelper (whether a type is plain data).
#pragma once

#include <memory>
#include <stack>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "engine/core/GameObject.h"
#include "foundation/LogSystem.h"
#include "foundation/ObjectPool.h"
#include "foundation/PrefabPool.h"
#include "foundation/SimplePool.h"

namespace QuarnCommon {

template <class TKey, class TValue>
class DictPool {
public:
    using Dict = std::unordered_map<TKey, TValue>;
    using Pool = ObjectPoolBase<Dict>;

    static Pool& SingletonPool() {
        static std::shared_ptr<Pool> pool = [] {
            auto p = std::make_shared<Pool>(nullptr, [](Dict* d) { d->clear(); });
            // A registry that already holds a pool for the dictionary type
            // refuses (and logs); this pool is then used unregistered.
            GlobalObjectPoolRegistry::Register(typeid(Dict), p);
            return p;
        }();
        return *pool;
    }
    static Dict* Get() { return SingletonPool().Get(); }
    static typename Pool::PoolObjectHandle Get(Dict*& obj) { return SingletonPool().Get(obj); }
    static void Release(Dict* toRelease) { SingletonPool().Release(toRelease); }
    static void SafeRelease(Dict*& toRelease) {
        if (!toRelease) return;
        Dict* d = toRelease;
        toRelease = nullptr;
        SingletonPool().Release(d);
    }
};

template <class T>
    requires std::is_class_v<T> && std::is_default_constructible_v<T>
class GenericObjectPool {
public:
    using Pool = ObjectPoolBase<T>;

    // The registry's pool of T when there is one (a pool of another kind
    // there throws std::bad_cast), else a new one with the IPoolObject hooks.
    static Pool& SingletonPool() {
        static std::shared_ptr<Pool> pool = [] {
            if (std::shared_ptr<IObjectPoolBase> existing = GlobalObjectPoolRegistry::Get(typeid(T))) {
                auto typed = std::dynamic_pointer_cast<Pool>(existing);
                if (!typed) throw std::bad_cast();
                return typed;
            }
            auto p = std::make_shared<Pool>(
                [](T* t) {
                    if constexpr (std::is_base_of_v<IPoolObject, T>) t->GetFromPool();
                },
                [](T* t) {
                    if constexpr (std::is_base_of_v<IPoolObject, T>) t->ReleaseToPool();
                });
            GlobalObjectPoolRegistry::Register(typeid(T), p);
            return p;
        }();
        return *pool;
    }
    static T* Get() { return SingletonPool().Get(); }
    static typename Pool::PoolObjectHandle Get(T*& obj) { return SingletonPool().Get(obj); }
    static void Release(T* toRelease) { SingletonPool().Release(toRelease); }
    static void SafeRelease(T*& toRelease) {
        if (!toRelease) return;
        T* t = toRelease;
        toRelease = nullptr;
        SingletonPool().Release(t);
    }
    static void SetInstanceCallbacks(typename Pool::CreateCallback createInstanceCallback,
                                     typename Pool::Callback destroyInstanceCallback) {
        SingletonPool().SetInstanceCallbacks(std::move(createInstanceCallback), std::move(destroyInstanceCallback));
    }
    static void SetPoolCallbacks(typename Pool::Callback actionOnGet, typename Pool::Callback actionOnRelease) {
        SingletonPool().SetPoolCallbacks(std::move(actionOnGet), std::move(actionOnRelease));
    }
};

}  // namespace QuarnCommon

namespace Quarn {

class IInPool {
public:
    virtual ~IInPool() = default;
    virtual bool InPool() const = 0;
    virtual void InPool(bool value) = 0;
};

// Objects are shared handles: the pool keeps those it holds; one it does not
// keep is passed to the destroy callback and otherwise left to its holders.
template <class T>
    requires std::is_base_of_v<IOnRelease, T> && std::is_base_of_v<IInPool, T>
class InPoolObjPool {
public:
    using Ptr = std::shared_ptr<T>;

    InPoolObjPool(std::function<Ptr()> funcCreate, std::function<void(const Ptr&)> actionDestroy, int maxSize)
        : maxSize(maxSize), funcCreate(std::move(funcCreate)), actionDestroy(std::move(actionDestroy)) {}

    Ptr Get() {
        Ptr obj;
        if (!pool.empty()) {
            obj = pool.top();
            pool.pop();
        } else {
            obj = funcCreate();
        }
        obj->InPool(false);
        return obj;
    }

    void Release(const Ptr& target) {
        if (target->InPool()) {
            LogSystem::Error("Trying to release an object that has already been released to the pool.");
            return;
        }
        if (maxSize <= 0 || static_cast<int>(pool.size()) < maxSize) {
            target->InPool(true);
            target->OnRelease();
            pool.push(target);
            return;
        }
        target->OnRelease();
        if (actionDestroy) actionDestroy(target);
    }

    void Clear() {
        while (!pool.empty()) {
            Ptr obj = pool.top();
            pool.pop();
            obj->InPool(false);
            if (actionDestroy) actionDestroy(obj);
        }
    }

    int CountInPool() const { return static_cast<int>(pool.size()); }

private:
    int maxSize;
    std::stack<Ptr> pool;
    std::function<Ptr()> funcCreate;
    std::function<void(const Ptr&)> actionDestroy;
};

// Owns a pool of instances of one template component, parented under its own
// object, at most 10 kept. The template is scene data (set before Awake).
template <class T>
    requires std::is_base_of_v<engine::Component, T>
class PrefabPoolManager : public engine::Component {
public:
    void SetPrefab(T* prefab) { _prefab = prefab; }
    void Awake() override { _prefabPool = std::make_unique<PrefabPool<T>>(_prefab.Get(), transform(), 10); }
    T* Get() { return _prefabPool ? _prefabPool->Get() : nullptr; }
    void Release(T* instance) {
        if (_prefabPool) _prefabPool->Release(instance);
    }

private:
    std::unique_ptr<PrefabPool<T>> _prefabPool;
    engine::WeakRef<T> _prefab;
};

}  // namespace Quarn

namespace QuarnCommon {

// Plain data that may be pinned and copied as bytes: trivially copyable,
// standard-layout value types that are not handles.
template <class T>
struct BlittableHelper {
    static constexpr bool IsBlittable = !std::is_pointer_v<T> && !std::is_reference_v<T> &&
                                        std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> &&
                                        !std::is_polymorphic_v<T>;
};

}  // namespace QuarnCommon
