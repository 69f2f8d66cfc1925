// Spawns actors from templates loaded once per resource path. A request for a
// path whose template has arrived goes to the spawn callback at once; the
// first request of a path starts its (uncached) load through GameModule_Asset
// and every request is queued until the template arrives, then served in
// queue order. A failed load is retried once; when the retry fails too the
// queued requests are dropped, each told to the drop callback, and logged, so
// nothing waits for a template that never comes.
//
// A template (a JSON object tree) becomes a scene-object "original" the
// scene-object pools copy: one inactive tree per address, kept for the whole
// process below the hidden holder "ActorSpawnLoaderTemplates", so a later
// loader of the same address reuses the same original and its pool.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "foundation/LogSystem.h"
#include "framework/assets/GameModule_Asset.h"

// The scene-object originals of templates, by address.
struct TemplateOriginals {
    // The original of `address`, instantiated from `tpl` (inactive) on first
    // use; null and `error` set when the template cannot be instantiated.
    static engine::GameObject* GetOrCreate(const std::string& address, const engine::Template& tpl, std::string* error);
    static engine::GameObject* Find(const std::string& address);
};

template <class TActor, class TArgs>
class ActorSpawnLoader {
public:
    static constexpr int k_MaxRetryCount = 1;
    using SpawnCallback = std::function<void(TActor* prefab, const TArgs& args)>;
    using DropCallback = std::function<void(const std::string& resPath, const TArgs& args)>;

    // Told once per failed template (its retry failed too), after the drops,
    // also when no request waited (a warm-up).
    using FailCallback = std::function<void(const std::string& resPath)>;

    explicit ActorSpawnLoader(SpawnCallback spawnCallback, DropCallback dropCallback = {}, FailCallback failCallback = {})
        : _spawnCallback(std::move(spawnCallback)),
          _dropCallback(std::move(dropCallback)),
          _failCallback(std::move(failCallback)) {}
    ~ActorSpawnLoader() { *m_alive = false; }
    ActorSpawnLoader(const ActorSpawnLoader&) = delete;
    ActorSpawnLoader& operator=(const ActorSpawnLoader&) = delete;

    bool CheckPrefabLoad(const std::string& resPath) const { return Prefab(resPath) != nullptr; }

    void Spawn(const std::string& resPath, const TArgs& args) {
        if (TActor* prefab = Prefab(resPath)) {
            if (_spawnCallback) _spawnCallback(prefab, args);
            return;
        }
        LoadPrefab(resPath);
        _onPrefabLoaded[resPath].push_back(args);
    }

    void LoadPrefab(const std::string& resPath) {
        if (_onPrefabLoaded.count(resPath) || Prefab(resPath)) return;
        _onPrefabLoaded[resPath];
        Request(resPath);
    }

    // Requests still waiting for their template.
    int PendingCount() const {
        int n = 0;
        for (const auto& [path, list] : _onPrefabLoaded) n += static_cast<int>(list.size());
        return n;
    }

    void Dispose() {
        _prefabs.clear();
        _onPrefabLoaded.clear();
        _retryCount.clear();
        *m_alive = false;
        m_alive = std::make_shared<bool>(true);
    }

    // The asset module's delivery of a template.
    void OnPrefabLoaded(const std::string& prefabName, const std::shared_ptr<engine::Template>& prefab) {
        auto pending = _onPrefabLoaded.find(prefabName);
        if (pending == _onPrefabLoaded.end()) return;
        std::string error;
        engine::GameObject* original = prefab ? TemplateOriginals::GetOrCreate(prefabName, *prefab, &error) : nullptr;
        if (!original) {
            LogUtil::Error("template \"" + prefabName + "\" cannot be used: " + error);
            OnPrefabFailed(prefabName);
            return;
        }
        TActor* actor = original->GetOrAddComponent<TActor>();
        _prefabs[prefabName] = actor;
        // Served in queue order; requests made meanwhile go straight through Spawn.
        std::vector<TArgs> queue = std::move(pending->second);
        pending->second.clear();
        for (const TArgs& args : queue) {
            if (!Prefab(prefabName)) break;  // disposed meanwhile
            if (_spawnCallback) _spawnCallback(actor, args);
        }
    }

private:
    TActor* Prefab(const std::string& resPath) const {
        auto it = _prefabs.find(resPath);
        return it == _prefabs.end() ? nullptr : it->second.Get();
    }

    void Request(const std::string& resPath) {
        GameModule_Asset* assets = GameModule_Asset::Instance();
        if (!assets) {
            LogUtil::Error("GameModule_Asset is missing; template \"" + resPath + "\" cannot load");
            OnPrefabFailed(resPath);
            return;
        }
        std::weak_ptr<bool> alive = m_alive;
        assets->LoadGameObject(
            resPath,
            [this, alive](const std::string& address, std::shared_ptr<engine::Template> tpl) {
                if (auto a = alive.lock(); a && *a) OnPrefabLoaded(address, tpl);
            },
            false,
            [this, alive](const std::string& address, const std::string&) {
                if (auto a = alive.lock(); a && *a) OnPrefabFailed(address);
            });
    }

    void OnPrefabFailed(const std::string& resPath) {
        int& attempts = _retryCount[resPath];
        if (attempts < k_MaxRetryCount) {
            ++attempts;
            Request(resPath);
            return;
        }
        auto it = _onPrefabLoaded.find(resPath);
        if (it == _onPrefabLoaded.end()) return;
        std::vector<TArgs> dropped = std::move(it->second);
        _onPrefabLoaded.erase(it);
        _retryCount.erase(resPath);
        LogUtil::Error("template \"" + resPath + "\" did not load; " + std::to_string(dropped.size()) +
                       " spawn request(s) dropped");
        for (const TArgs& args : dropped)
            if (_dropCallback) _dropCallback(resPath, args);
        if (_failCallback) _failCallback(resPath);
    }

    std::unordered_map<std::string, int> _retryCount;
    std::unordered_map<std::string, engine::WeakRef<TActor>> _prefabs;
    std::unordered_map<std::string, std::vector<TArgs>> _onPrefabLoaded;
    SpawnCallback _spawnCallback;
    DropCallback _dropCallback;
    FailCallback _failCallback;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
