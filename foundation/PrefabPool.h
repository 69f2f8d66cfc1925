// Inactive instances of one template under a parent, up to a maximum size;
// an instance released into a full pool is destroyed. Main thread only.
#pragma once

#include <deque>

#include "engine/core/GameObject.h"
#include "foundation/SimplePool.h"

class PrefabPoolBase {
public:
    virtual ~PrefabPoolBase() = default;
    int MaxSize() const { return _maxSize; }
    virtual void MaxSize(int value) = 0;
    virtual void Release(engine::GameObject* obj) = 0;
    virtual void Clear() = 0;

protected:
    int _maxSize = 0;
};

template <class T>
class PrefabPool : public PrefabPoolBase {
public:
    PrefabPool(T* prefab, engine::Transform* parent, int maxSize) { Init(prefab, parent, maxSize); }

    void Init(T* prefab, engine::Transform* parent, int maxSize) {
        _pool.clear();
        _prefab = prefab;
        _parent = parent;
        _maxSize = maxSize;
        _inited = true;
    }

    using PrefabPoolBase::MaxSize;
    // Destroys the oldest pooled instances above the new size.
    void MaxSize(int value) override {
        if (value != _maxSize) _maxSize = value;
        while (static_cast<int>(_pool.size()) > _maxSize) {
            engine::WeakRef<T> oldest = _pool.front();
            _pool.pop_front();
            if (T* t = oldest.Get()) engine::Destroy(t->gameObject());
        }
    }

    // The oldest pooled instance, still inactive; else a new instance of the
    // template under the parent. The caller activates and places it.
    T* Get() {
        while (!_pool.empty()) {
            engine::WeakRef<T> w = _pool.front();
            _pool.pop_front();
            if (T* t = w.Get()) return t;
        }
        T* prefab = _prefab.Get();
        if (!prefab) return nullptr;
        engine::GameObject* go = engine::GameObject::Instantiate(*prefab->gameObject(), _parent.Get(), false);
        return go->GetComponent<T>();
    }

    void Release(T* item) {
        if (!engine::IsAlive(item)) return;
        Quarn::detail::CallOnRelease(item);
        if (!_inited || static_cast<int>(_pool.size()) >= _maxSize) {
            engine::Destroy(item->gameObject());
            return;
        }
        item->transform()->SetParent(_parent.Get(), false);
        item->gameObject()->SetActive(false);
        _pool.emplace_back(item);
    }

    void Release(engine::GameObject* obj) override {
        if (!engine::IsAlive(obj)) return;
        if (T* t = obj->GetComponent<T>()) {
            Release(t);
        } else {
            engine::Destroy(obj);
        }
    }

    void Clear() override {
        MaxSize(0);
        _pool.clear();
        _parent.Reset();
        _prefab.Reset();
        _inited = false;
    }

    int Count() const { return static_cast<int>(_pool.size()); }
    bool Inited() const { return _inited; }

private:
    std::deque<engine::WeakRef<T>> _pool;
    engine::WeakRef<T> _prefab;
    engine::WeakRef<engine::Transform> _parent;
    bool _inited = false;
};
