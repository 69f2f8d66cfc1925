// The game's single door to the asset system: one asset of a type, a
// scene-object template, every asset of a label, or a scene, each by address
// and asynchronously, with an optional cache by address. Failures of assets
// and templates are broadcast as AssetLoadFail and logged; a caller that
// passes onFailed is told as well, so nothing waits for ever. It also switches
// the shown scene behind the loading blocker.
//
// Everything it loads stays loaded; removing a cache entry only forgets the
// address. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/SceneManager.h"
#include "framework/core/BaseGameModule.h"
#include "framework/core/FrameworkLog.h"
#include "framework/events/EventModule.h"

// A sprite by address, as the renderer draws it: the image file at the
// address under the data folder, or the renderer's placeholder while there is
// none. A sprite load completes on a later frame like any other load; an
// address that leaves the data folder is refused at once.
class SpriteAsset : public engine::Asset {};

class GameModule_Asset : public BaseGameModule<GameModule_Asset> {
public:
    template <class T>
    using OnLoaded = std::function<void(const std::string& address, std::shared_ptr<T> asset)>;
    using OnFailed = std::function<void(const std::string& address, const std::string& error)>;
    using OnSceneLoaded = std::function<void(const std::string& address, engine::Scene* scene)>;

    GameModule_Asset() = default;
    GameModule_Asset(const GameModule_Asset& o) : BaseGameModule<GameModule_Asset>(o) {}

    void InitGameModule() override {}
    void ReleaseGameModule() override {}

    // A cached object of type T (or derived) answers at once, before the call
    // returns. Otherwise a fresh load: on success the asset is cached first
    // (when `cache`), then onLoaded runs; on failure AssetLoadFail(address) is
    // broadcast once, the error logged and onFailed (when given) called. A
    // request the asset system refuses at once fails at once, the same way.
    template <class T>
    void LoadAsset(const std::string& resPath, OnLoaded<T> onLoaded, bool cache = false, OnFailed onFailed = {}) {
        if (auto hit = CachedAs<T>(resPath)) {
            if (onLoaded) onLoaded(resPath, hit);
            return;
        }
        auto done = [this, resPath, onLoaded, cache, onFailed, alive = m_alive](bool ok, std::shared_ptr<T> asset,
                                                                               const std::string& error) {
            if (!ok) {
                // The asset system has logged the reason.
                EventModule::BroadCast<E_GameEvent::AssetLoadFail>(resPath);
                FrameworkLog::Error("[GameModule_Asset] LoadAsset Error resPath:::" + resPath);
                if (onFailed) onFailed(resPath, error);
                return;
            }
            if (cache && *alive) caches[resPath] = asset;
            if (onLoaded) onLoaded(resPath, asset);
        };
        std::string refusal;
        if constexpr (std::is_same_v<T, SpriteAsset>) refusal = SpriteRefusal(resPath);
        else refusal = engine::Assets::Refusal<T>(resPath);
        if (!refusal.empty()) {
            EventModule::BroadCast<E_GameEvent::AssetLoadFail>(resPath);
            FrameworkLog::Error("[GameModule_Asset] LoadAsset Exception:::" + refusal);
            if (onFailed) onFailed(resPath, refusal);
            return;
        }
        if constexpr (std::is_same_v<T, SpriteAsset>) {
            LoadSprite(resPath, [done](std::shared_ptr<SpriteAsset> sprite) { done(true, std::move(sprite), {}); });
        } else {
            engine::Assets::LoadAsync<T>(resPath, [done](const engine::AssetResult<T>& r) { done(r.ok, r.asset, r.error); });
        }
    }

    // As LoadAsset for a template, except that on success the callback runs
    // first and the template is cached after it.
    void LoadGameObject(const std::string& resPath, OnLoaded<engine::Template> onLoaded, bool cached = false,
                        OnFailed onFailed = {});

    // Additive scene load by address; a cached scene answers at once.
    // Failures are only logged (and told to onFailed).
    void LoadScene(const std::string& resPath, OnSceneLoaded onLoaded, bool cached = false, OnFailed onFailed = {});

    // Every asset of type T that the label lists; never cached; failures are
    // logged (and told to onFailed).
    template <class T>
    void LoadAssetsByLabel(const std::string& label,
                           std::function<void(const std::string&, std::vector<std::shared_ptr<T>>)> onLoaded,
                           OnFailed onFailed = {}) {
        engine::Assets::LoadByLabelAsync<T>(label, [label, onLoaded, onFailed](const engine::AssetListResult<T>& r) {
            if (!r.ok) {
                FrameworkLog::Error("[GameModule_Asset] LoadAssetsByLabel Error label:::" + label);
                if (onFailed) onFailed(label, r.error);
                return;
            }
            if (onLoaded) onLoaded(label, r.assets);
        });
    }

    // Holds "loadScene:::" + resPath on the loading blocker, loads the scene
    // additively by name, then unloads the scene shown before (not waited
    // for), remembers this one, calls onLoadCompleted and releases the reason.
    // A failed load logs, releases the reason and calls onFailed; the previous
    // scene stays.
    void LoadSceneAndUnloadCurSceneWithBlock(const std::string& resPath, std::function<void()> onLoadCompleted,
                                             OnFailed onFailed = {});

    void AddCache(const std::string& resPath, std::shared_ptr<engine::Asset> obj) { caches[resPath] = std::move(obj); }
    void ReleaseAsset(const std::string& resPath) {
        caches.erase(resPath);
        sceneCaches.erase(resPath);
    }
    bool IsCached(const std::string& resPath) const { return caches.count(resPath) || sceneCaches.count(resPath); }
    const std::string& PrevSceneName() const { return _prevSceneName; }

    static std::string LoadSceneReason(const std::string& resPath) { return "loadScene:::" + resPath; }

    void OnDestroy() override {
        *m_alive = false;
        BaseGameModule<GameModule_Asset>::OnDestroy();
    }

private:
    // Sprites: refused when the address would leave the data folder; else
    // served on a later frame (the image file or the placeholder).
    static std::string SpriteRefusal(const std::string& resPath);
    static void LoadSprite(const std::string& resPath, std::function<void(std::shared_ptr<SpriteAsset>)> done);

    template <class T>
    std::shared_ptr<T> CachedAs(const std::string& resPath) const {
        auto it = caches.find(resPath);
        return it == caches.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
    }

    std::unordered_map<std::string, std::shared_ptr<engine::Asset>> caches;
    std::unordered_map<std::string, std::string> sceneCaches;  // address -> loaded scene name
    std::string _prevSceneName = "Loading";
    // Completions that arrive after the module is gone touch nothing of it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
