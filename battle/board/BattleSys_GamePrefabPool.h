// The battle's template pools: one instance pool per template address for the
// whole process, each of at most 100 instances under the module's object. The
// emitter bullets take their models from it; the pools are emptied when the
// module is released (and, once it exists, when the settlement page closes).
//
// LoadPrefab loads a template once however many callers ask before it
// arrives: they wait in call order. A template that fails to load is logged
// once and not asked for again; its waiting callers are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "foundation/PrefabPool.h"
#include "framework/core/BaseGameModule.h"

class BattleSys_GamePrefabPool : public BaseGameModule<BattleSys_GamePrefabPool> {
public:
    static constexpr int kMaxSize = 100;

    BattleSys_GamePrefabPool() = default;
    BattleSys_GamePrefabPool(const BattleSys_GamePrefabPool& o) : BaseGameModule<BattleSys_GamePrefabPool>(o) {}
    ~BattleSys_GamePrefabPool() override { ++s_generation; }  // its pools go with it

    // The module of the game instance; where there is none (tests, tools), a
    // module on its own object, made on first use.
    static BattleSys_GamePrefabPool& Shared();

    void InitGameModule() override {}
    void ReleaseGameModule() override { Clear(); }
    void OnDestroy() override;

    bool Contains(const std::string& key) const { return _pools.count(key) != 0; }
    bool Failed(const std::string& address) const { return _failed.count(address) != 0; }
    bool Loading(const std::string& address) const { return _onPrefabLoaded.count(address) != 0; }

    // A new pool of `prefab` under the key (replacing any pool there).
    template <class T>
    PrefabPool<T>& CreatePool(const std::string& key, T* prefab) {
        auto pool = std::make_shared<PrefabPool<T>>(prefab, transform(), kMaxSize);
        PrefabPool<T>& out = *pool;
        if (auto it = _pools.find(key); it != _pools.end()) it->second.pool->Clear();
        _pools[key] = Entry{pool, {}};
        ++s_generation;
        return out;
    }

    // Runs onLoad once the key's pool exists: at once when it does, else when
    // the template at `address` (the key) has loaded.
    template <class T>
    void LoadPrefab(const std::string& address, std::function<void()> onLoad) {
        if (Contains(address)) {
            if (onLoad) onLoad();
            return;
        }
        if (Failed(address)) return;
        auto it = _onPrefabLoaded.find(address);
        if (it != _onPrefabLoaded.end()) {
            it->second.push_back(std::move(onLoad));
            return;
        }
        _onPrefabLoaded[address].push_back(std::move(onLoad));
        engine::WeakRef<BattleSys_GamePrefabPool> self(this);
        LoadTemplate(address, [self, address](engine::GameObject* prototype) {
            BattleSys_GamePrefabPool* me = self.Get();
            if (!me) {
                if (prototype) engine::Destroy(prototype);
                return;
            }
            me->Loaded<T>(address, prototype);
        });
    }

    // An instance from the key's pool, inactive as pools hand them out; none
    // when there is no pool of T under the key.
    template <class T>
    T* Get(const std::string& key) {
        PrefabPool<T>* pool = Find<T>(key);
        return pool ? pool->Get() : nullptr;
    }

    // Where an instance came from, for a quick return: good while no pool
    // has been made, replaced or cleared since (in any module).
    template <class T>
    struct Ticket {
        PrefabPool<T>* pool = nullptr;
        uint64_t generation = 0;
    };

    // Contains and Get in one search: false when the key has no pool, else
    // true with `out` an instance of its pool (none when it is not of T).
    template <class T>
    bool TryGet(const std::string& key, T*& out, Ticket<T>* ticket = nullptr) {
        auto it = _pools.find(key);
        if (it == _pools.end()) return false;
        auto* pool = dynamic_cast<PrefabPool<T>*>(it->second.pool.get());
        out = pool ? pool->Get() : nullptr;
        if (ticket) *ticket = {pool, s_generation};
        return true;
    }

    // Release into the pool of the ticket while it stands, else by the key.
    template <class T>
    void Release(const std::string& key, T* instance, const Ticket<T>& ticket) {
        if (instance && ticket.pool && ticket.generation == s_generation) ticket.pool->Release(instance);
        else Release(key, instance);
    }

    // Back into the key's pool; without a pool of T there, the instance is destroyed.
    template <class T>
    void Release(const std::string& key, T* instance) {
        if (!instance) return;
        if (PrefabPool<T>* pool = Find<T>(key)) {
            pool->Release(instance);
        } else if (engine::IsAlive(instance)) {
            engine::Destroy(instance->gameObject());
        }
    }

    // Clears every pool (their prototypes too) and forgets them; waiting
    // loads stay recorded.
    void Clear();

private:
    struct Entry {
        std::shared_ptr<PrefabPoolBase> pool;
        engine::WeakRef<engine::GameObject> prototype;
    };

    template <class T>
    PrefabPool<T>* Find(const std::string& key) {
        auto it = _pools.find(key);
        return it == _pools.end() ? nullptr : dynamic_cast<PrefabPool<T>*>(it->second.pool.get());
    }

    template <class T>
    void Loaded(const std::string& address, engine::GameObject* prototype) {
        auto it = _onPrefabLoaded.find(address);
        if (!prototype) {
            _failed.insert(address);
            if (it != _onPrefabLoaded.end()) _onPrefabLoaded.erase(it);
            return;
        }
        // A load whose record was removed meanwhile is not used.
        if (it == _onPrefabLoaded.end()) {
            engine::Destroy(prototype);
            return;
        }
        T* component = prototype->GetComponent<T>();
        if (!component) {
            LogTemplateWithout(address);
            engine::Destroy(prototype);
            _failed.insert(address);
            _onPrefabLoaded.erase(it);
            return;
        }
        CreatePool<T>(address, component);
        _pools[address].prototype = prototype;
        std::vector<std::function<void()>> waiting = std::move(it->second);
        _onPrefabLoaded.erase(it);
        for (auto& f : waiting)
            if (f) f();
    }

    // Loads the template and makes its inactive prototype under the module
    // (none, logged, when the load fails).
    void LoadTemplate(const std::string& address, std::function<void(engine::GameObject*)> done);
    static void LogTemplateWithout(const std::string& address);

    // Bumped whenever a pool is made or pools are cleared: tickets older
    // than that are not used.
    static inline uint64_t s_generation = 1;
    std::map<std::string, Entry> _pools;
    std::map<std::string, std::vector<std::function<void()>>> _onPrefabLoaded;
    std::set<std::string> _failed;
};
