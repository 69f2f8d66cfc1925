/*
 * Loads templates, sprites and scenes by address and reports each result through callbacks.
 * Templates and scenes try their cache first and otherwise start an asynchronous load; sprites are
 * completed by a small coroutine one frame later. Completions share the m_alive flag and check it
 * before touching module state, while the caller's callbacks run either way. The blocking scene
 * switch also holds a reason on the loading blocker from before the load until its outcome has
 * been handled.
 */
#include "framework/assets/GameModule_Asset.h"

#include "engine/core/Task.h"
#include "engine/render/SpriteCatalog.h"
#include "framework/assets/BlockerDoor.h"

void GameModule_Asset::LoadGameObject(const std::string& resPath, OnLoaded<engine::Template> onLoaded, bool cached,
                                      OnFailed onFailed) {
    auto it = caches.find(resPath);
    if (it != caches.end()) {
        // An entry of another type under the same address fails the cast and falls through to a
        // fresh load.
        if (auto tpl = std::dynamic_pointer_cast<engine::Template>(it->second)) {
            if (onLoaded) onLoaded(resPath, tpl);
            return;
        }
    }
    if (std::string refusal = engine::Assets::Refusal<engine::Template>(resPath); !refusal.empty()) {
        EventModule::BroadCast<E_GameEvent::AssetLoadFail>(resPath);
        FrameworkLog::Error("[GameModule_Asset] LoadGameObject error:path=" + resPath + " exception=" + refusal);
        if (onFailed) onFailed(resPath, refusal);
        return;
    }
    engine::Assets::LoadAsync<engine::Template>(
        resPath, [this, resPath, onLoaded, cached, onFailed, alive = m_alive](const engine::AssetResult<engine::Template>& r) {
            if (!r.ok) {
                // The asset system has logged the reason.
                EventModule::BroadCast<E_GameEvent::AssetLoadFail>(resPath);
                FrameworkLog::Error("[GameModule_Asset] LoadGameObject Error resPath:::" + resPath);
                if (onFailed) onFailed(resPath, r.error);
                return;
            }
            if (onLoaded) onLoaded(resPath, r.asset);
            // The flag is read after onLoaded, so a callback that destroys the module is still
            // noticed. While onLoaded runs, this load has not yet added its cache entry.
            if (cached && *alive) caches[resPath] = r.asset;
        });
}

// Returns the reason for refusing the address, or an empty string when it is acceptable.
std::string GameModule_Asset::SpriteRefusal(const std::string& resPath) {
    if (resPath.empty()) return "empty sprite address";
    if (!engine::SpriteCatalog::IsSafeAddress(resPath)) return "sprite address \"" + resPath + "\" leaves the data folder";
    return {};
}

void GameModule_Asset::LoadSprite(const std::string& resPath, std::function<void(std::shared_ptr<SpriteAsset>)> done) {
    // Address and callback are passed as parameters because a coroutine copies those into its own
    // frame. Lambda captures would die with the temporary lambda at the end of this statement,
    // before the coroutine resumes.
    [](std::string address, std::function<void(std::shared_ptr<SpriteAsset>)> then) -> engine::Task<void> {
        co_await engine::NextFrame();
        auto sprite = std::make_shared<SpriteAsset>();
        auto file = engine::SpriteCatalog::Instance().ResolveFile(address);
        // An address without a file gives an empty path and still completes, so a missing image
        // does not count as a failed load.
        sprite->SetOrigin(address, file ? *file : std::filesystem::path());
        then(std::move(sprite));
    }(resPath, std::move(done))
        .Forget();
}

void GameModule_Asset::LoadScene(const std::string& resPath, OnSceneLoaded onLoaded, bool cached, OnFailed onFailed) {
    auto it = sceneCaches.find(resPath);
    if (it != sceneCaches.end()) {
        // The cache holds the scene's name, not a pointer, so a scene unloaded since then is
        // simply not found and is loaded again.
        if (engine::Scene* s = engine::SceneManager::GetSceneByName(it->second)) {
            if (onLoaded) onLoaded(resPath, s);
            return;
        }
    }
    engine::SceneManager::LoadScene(
        resPath, engine::LoadSceneMode::Additive,
        [this, resPath, onLoaded, cached, onFailed, alive = m_alive](const engine::SceneLoadResult& r) {
            if (!r.ok) {
                // The scene manager has logged the reason.
                FrameworkLog::Error("[GameModule_Asset] LoadScene Error resPath:::" + resPath);
                if (onFailed) onFailed(resPath, r.error);
                return;
            }
            engine::SceneManager::SetActiveScene(r.scene);
            if (onLoaded) onLoaded(resPath, r.scene);
            if (cached && *alive) sceneCaches[resPath] = r.scene->name();
        });
}

void GameModule_Asset::LoadSceneAndUnloadCurSceneWithBlock(const std::string& resPath,
                                                           std::function<void()> onLoadCompleted, OnFailed onFailed) {
    // The completion captures this same text, because the blocker compares text reasons by value.
    // For "Battle" it is "loadScene:::Battle" both when added and when removed.
    const std::string reason = LoadSceneReason(resPath);
    BlockerDoor::AddBlock(BlockerDoor::Kind::Loading, reason);
    engine::SceneManager::LoadScene(
        resPath, engine::LoadSceneMode::Additive,
        [this, resPath, reason, onLoadCompleted, onFailed, alive = m_alive](const engine::SceneLoadResult& r) {
            if (!r.ok) {
                // A failed switch never leaves the input blocked.
                FrameworkLog::Error("[GameModule_Asset] LoadSceneAndUnloadCurSceneWithBlock Error resPath:::" + resPath +
                                    " (" + r.error + ")");
                BlockerDoor::RemoveBlock(BlockerDoor::Kind::Loading, reason);
                if (onFailed) onFailed(resPath, r.error);
                return;
            }
            if (*alive) {
                // The scene shown before may be gone already ("Loading" is
                // unloaded by the loading mode): unloading it is harmless.
                if (!_prevSceneName.empty() && engine::SceneManager::GetSceneByName(_prevSceneName))
                    engine::SceneManager::UnloadScene(_prevSceneName);
                _prevSceneName = resPath;
            }
            if (onLoadCompleted) onLoadCompleted();
            // Released after onLoadCompleted, so the caller's set-up still runs behind the
            // blocker. This sits outside the alive check because the reason must go even when the
            // module is gone.
            BlockerDoor::RemoveBlock(BlockerDoor::Kind::Loading, reason);
        });
}
