#include "framework/assets/GameModule_Asset.h"

#include "framework/assets/BlockerDoor.h"

void GameModule_Asset::LoadGameObject(const std::string& resPath, OnLoaded<engine::Template> onLoaded, bool cached,
                                      OnFailed onFailed) {
    auto it = caches.find(resPath);
    if (it != caches.end()) {
        if (auto tpl = std::dynamic_pointer_cast<engine::Template>(it->second)) {
            if (onLoaded) onLoaded(resPath, tpl);
            return;
        }
    }
    engine::Assets::LoadAsync<engine::Template>(
        resPath, [this, resPath, onLoaded, cached, onFailed, alive = m_alive](const engine::AssetResult<engine::Template>& r) {
            if (!r.ok) {
                EventModule::BroadCast<E_GameEvent::AssetLoadFail>(resPath);
                FrameworkLog::Error("[GameModule_Asset] LoadGameObject Error resPath:::" + resPath + " (" + r.error + ")");
                if (onFailed) onFailed(resPath, r.error);
                return;
            }
            if (onLoaded) onLoaded(resPath, r.asset);
            if (cached && *alive) caches[resPath] = r.asset;
        });
}

void GameModule_Asset::LoadScene(const std::string& resPath, OnSceneLoaded onLoaded, bool cached, OnFailed onFailed) {
    auto it = sceneCaches.find(resPath);
    if (it != sceneCaches.end()) {
        if (engine::Scene* s = engine::SceneManager::GetSceneByName(it->second)) {
            if (onLoaded) onLoaded(resPath, s);
            return;
        }
    }
    engine::SceneManager::LoadScene(
        resPath, engine::LoadSceneMode::Additive,
        [this, resPath, onLoaded, cached, onFailed, alive = m_alive](const engine::SceneLoadResult& r) {
            if (!r.ok) {
                FrameworkLog::Error("[GameModule_Asset] LoadScene Error resPath:::" + resPath + " (" + r.error + ")");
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
            BlockerDoor::RemoveBlock(BlockerDoor::Kind::Loading, reason);
        });
}
