// Unsynchronised pools for the main thread: bounded queues of reusable
// objects (SimplePool<T>, Quarn::SimplePool<T>), one queue of at most 10
// objects per type (Quarn::StaticSimplePool), and Pool<T> of elements that
// reset themselves. Objects move in and out as std::unique_ptr; an object a
// pool does not keep is destroyed.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

// Reset hook of pooled elements (pages, loading records).
class IPoolElement {
public:
    virtual ~IPoolElement() = default;
    virtual void PoolReset() = 0;
};

namespace Quarn {

// Release hook of pooled objects.
class IOnRelease {
public:
    virtual ~IOnRelease() = default;
    virtual void OnRelease() = 0;
};

namespace detail {
template <class T>
void CallOnRelease(T* t) {
    if constexpr (std::is_base_of_v<IOnRelease, T>) {
        static_cast<IOnRelease*>(t)->OnRelease();
    } else if constexpr (std::is_polymorphic_v<T> && !std::is_final_v<T>) {
        // A final class without the hook has no object with it: no cast to try.
        if (auto* r = dynamic_cast<IOnRelease*>(t)) r->OnRelease();
    }
}

// A bounded first-in-first-out queue; maxSize <= 0 keeps everything.
template <class T>
class BoundedQueue {
public:
    explicit BoundedQueue(int maxSize) : maxSize(maxSize) {}
    std::unique_ptr<T> Get() {
        if (pool.empty()) return std::make_unique<T>();
        std::unique_ptr<T> t = std::move(pool.front());
        pool.pop_front();
        return t;
    }
    void Put(std::unique_ptr<T> target) {
        CallOnRelease(target.get());
        if (maxSize <= 0 || static_cast<int>(pool.size()) < maxSize) pool.push_back(std::move(target));
    }
    int maxSize;
    std::deque<std::unique_ptr<T>> pool;
};

// A bounded pool of T behind the type-erased release interface `Base`
// (both simple pools are this with a different base).
template <class T, class Base>
class TypedBoundedPool : public Base {
public:
    explicit TypedBoundedPool(int maxSize) : q_(maxSize) {}
    std::unique_ptr<T> Get() { return q_.Get(); }
    // Nothing is ignored; an object past the limit is dropped after OnRelease.
    void Release(std::unique_ptr<T> target) {
        if (target) q_.Put(std::move(target));
    }
    bool ReleaseObject(void* mostDerived, const std::type_info& type) override {
        if (!mostDerived || type != typeid(T)) return false;
        Release(std::unique_ptr<T>(static_cast<T*>(mostDerived)));
        return true;
    }
    int maxSize() const { return q_.maxSize; }
    int Count() const { return static_cast<int>(q_.pool.size()); }

protected:
    BoundedQueue<T> q_;
};
}  // namespace detail

// Base of Quarn::SimplePool<T>: releases an object of any type.
class SimplePoolBase {
public:
    virtual ~SimplePoolBase() = default;
    // Takes ownership of `mostDerived` when `type` is the pool's element type;
    // returns false (and takes nothing) otherwise.
    virtual bool ReleaseObject(void* mostDerived, const std::type_info& type) = 0;
    virtual void ClearPooled() = 0;
};

template <class T>
class SimplePool : public detail::TypedBoundedPool<T, SimplePoolBase> {
public:
    using detail::TypedBoundedPool<T, SimplePoolBase>::TypedBoundedPool;
    void ClearPooled() override { this->q_.pool.clear(); }
};

// One pool of at most 10 objects per type. Take objects from GetPool<T>()
// and give them back through Release, which picks the pool of the object's
// exact run-time type.
class StaticSimplePool {
public:
    static constexpr int kMaxSize = 10;

    template <class T>
    static SimplePool<T>& GetPool() {
        static SimplePool<T>* pool = [] {
            auto* p = new SimplePool<T>(kMaxSize);
            pools()[std::type_index(typeid(T))] = p;
            return p;
        }();
        return *pool;
    }

    // Nothing, or an object whose exact type has no pool: the object is not
    // kept (it is destroyed with its pointer).
    template <class U>
    static void Release(std::unique_ptr<U> obj) {
        if (!obj) return;
        void* most = nullptr;
        const std::type_info* type = nullptr;
        if constexpr (std::is_polymorphic_v<U>) {
            most = dynamic_cast<void*>(obj.get());
            type = &typeid(*obj);
        } else {
            most = obj.get();
            type = &typeid(U);
        }
        SimplePoolBase* pool = PoolOf(*type);
        if (!pool) return;
        obj.release();
        pool->ReleaseObject(most, *type);
    }

    static bool IsRegistered(const std::type_info& t) { return pools().count(std::type_index(t)) != 0; }
    // Empties every pool; the pools stay registered (tests).
    static void ClearAllForTests() {
        for (auto& [t, p] : pools()) p->ClearPooled();
    }

private:
    static std::unordered_map<std::type_index, SimplePoolBase*>& pools() {
        static auto* m = new std::unordered_map<std::type_index, SimplePoolBase*>();
        return *m;
    }
    // The pool of a type, found by the address of its type_info first (no
    // hashing of the type's name); the name-keyed map answers the first
    // time and for a type_info at another address. Misses are not kept: the
    // type's pool may come later.
    static SimplePoolBase* PoolOf(const std::type_info& type) {
        static auto* byAddress = new std::unordered_map<const std::type_info*, SimplePoolBase*>();
        if (auto it = byAddress->find(&type); it != byAddress->end()) return it->second;
        auto it = pools().find(std::type_index(type));
        if (it == pools().end()) return nullptr;
        byAddress->emplace(&type, it->second);
        return it->second;
    }
};

}  // namespace Quarn

// The global simple pool: a bounded queue, main thread only.
class SimplePoolAny {
public:
    virtual ~SimplePoolAny() = default;
    virtual bool ReleaseObject(void* mostDerived, const std::type_info& type) = 0;
};

template <class T>
class SimplePool : public Quarn::detail::TypedBoundedPool<T, SimplePoolAny> {
public:
    using Quarn::detail::TypedBoundedPool<T, SimplePoolAny>::TypedBoundedPool;
};

// Elements that reset themselves when pushed; no limit.
template <class T>
    requires std::is_base_of_v<IPoolElement, T>
class Pool {
public:
    Pool() = default;
    explicit Pool(std::function<std::unique_ptr<T>()> createInstance) : m_createInstance(std::move(createInstance)) {}
    // The oldest element, else a new one from the factory, else nothing.
    std::unique_ptr<T> Pop() {
        if (!pool.empty()) {
            std::unique_ptr<T> t = std::move(pool.front());
            pool.pop_front();
            return t;
        }
        return m_createInstance ? m_createInstance() : nullptr;
    }
    void Push(std::unique_ptr<T> t) {
        if (!t) return;
        t->PoolReset();
        pool.push_back(std::move(t));
    }
    int Count() const { return static_cast<int>(pool.size()); }
    void Clear() { pool.clear(); }

private:
    std::deque<std::unique_ptr<T>> pool;
    std::function<std::unique_ptr<T>()> m_createInstance;
};
