/*
 * Builds the persistent world, starts the first game mode in it and passes the four update calls
 * on to it. InitGameModule must run before GameStart, which returns at once without a world. The
 * world pointer is null before initialisation and after release, and the forwarding methods then
 * do nothing.
 */
#include "framework/core/GamePlayModule.h"

#include "engine/assets/Assets.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/RunStatus.h"
#include "engine/core/SceneManager.h"
#include "framework/core/FrameworkLog.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/World.h"

void GamePlayModule::ReadFields(engine::FieldReader& reader) {
    std::string mode;
    // A name that is read must match one of the known modes; where Read returns false, the mode
    // set before stays.
    if (reader.Read("defaultGameMode", mode)) {
        bool ok = false;
        m_defaultGameMode = EGameModeTypeFromName(mode, &ok);
        if (!ok) throw engine::AssetError(reader.context() + ": unknown defaultGameMode \"" + mode + "\"");
    }
    reader.Read("gameModeConfig", m_gameModeConfigAddress);
}

void GamePlayModule::InitGameModule() {
    // An empty address skips the configuration and still creates the world.
    if (!m_gameModeConfigAddress.empty()) {
        std::string error;
        auto asset = engine::Assets::LoadNow<engine::JsonAsset>(m_gameModeConfigAddress, &error);
        // A failed load is only logged and the world is still created, whereas a malformed asset
        // throws out of this method before that.
        if (!asset) {
            FrameworkLog::Error("game-mode configuration \"" + m_gameModeConfigAddress + "\" failed to load: " + error);
        } else {
            // Two entries for one type stop the module's initialisation here.
            m_gameModeConfig = GameModeConfig::FromJson(asset->data(), m_gameModeConfigAddress);
            GameModeConfig::Publish(m_gameModeConfig);
        }
    }
    engine::GameObject* go = engine::GameObject::Create("World");
    m_world = go->AddComponent<World>();
    go->DontDestroyOnLoad();
}

void GamePlayModule::ReleaseGameModule() {
    if (m_world) m_world->ClearActor();
    m_world = nullptr;
}

void GamePlayModule::GameStart() {
    if (!m_world) return;
    m_startTask = m_world->ChangeGameMode(m_defaultGameMode, false);
    // The first mode (the loading screen) is the whole start: a mode that
    // cannot be created leaves the run blank, which the run reports.
    engine::WeakRef<GamePlayModule> self(this);
    const EGameModeType mode = m_defaultGameMode;
    // The callback reads the task through self, so m_startTask must be assigned before this call;
    // it then finds the right task even if it runs at once.
    m_startTask.OnCompleted([self, mode] {
        if (!self) return;  // the module went: the run is ending anyway
        const engine::Task<bool>& task = self->m_startTask;
        // IsFaulted is tested first so that Result is read only from a task that did not fault; a
        // false result counts as a failed start too.
        if (!task.IsFaulted() && task.Result()) return;
        const std::string reason = "the first game mode " + std::string(EGameModeTypeName(mode)) +
                                   " could not be started (see the errors above)";
        FrameworkLog::Error(reason);
        engine::RunStatus::LoadingStopped("first game mode", reason);
    });
    Quarn::Analytics::AnalyticsDoor::Get().SendLoadedGameEvent();
}

void GamePlayModule::OnUpdate(float delta) {
    if (m_world) m_world->OnUpdate(delta);
}
void GamePlayModule::OnLateUpdate(float delta) {
    if (m_world) m_world->OnLateUpdate(delta);
}
void GamePlayModule::OnFixedUpdate(float delta) {
    if (m_world) m_world->OnFixedUpdate(delta);
}
void GamePlayModule::OnLateFixedUpdate(float delta) {
    if (m_world) m_world->OnLateFixedUpdate(delta);
}

void GamePlayModule::AddSubScene(const std::string& sceneAsset) {
    engine::SceneManager::LoadScene(sceneAsset, engine::LoadSceneMode::Additive);
}
void GamePlayModule::RemoveSubScene(const std::string& sceneAsset) { engine::SceneManager::UnloadScene(sceneAsset); }
