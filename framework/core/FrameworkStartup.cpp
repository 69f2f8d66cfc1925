/*
 * Brings the framework from nothing to its first scene and back to its start state. Boot registers
 * the component types and creates the entry object, whose Start asks for the scene Loading.
 * Registration also hooks the reset into the engine, so one engine reset clears the static state
 * kept here by many classes.
 */
#include "framework/core/FrameworkStartup.h"

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RunStatus.h"
#include "engine/core/SceneManager.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/EnterLoading.h"
#include "framework/core/FrameworkLog.h"
#include "framework/core/GameInstance.h"
#include "framework/core/GamePlayModule.h"
#include "framework/core/GameSettingModule.h"
#include "framework/core/GameSystemModule.h"
#include "framework/core/NetworkCheck.h"
#include "framework/core/PlayerRecords.h"
#include "framework/core/TimerModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/core/GameInstanceServices.h"
#include "framework/core/GameModeConfig.h"

void EnterLoading::Start() {
    // The scene manager logs why a load failed; without that scene the run
    // stays blank, which the run reports.
    engine::SceneManager::LoadScene(kLoadingScene, engine::LoadSceneMode::Single, [](const engine::SceneLoadResult& r) {
        // The callback captures nothing, so it does not depend on this component, whose scene a
        // Single load replaces.
        if (r.ok) return;
        engine::RunStatus::LoadingStopped("scene Loading", r.error);
    });
}

void AutoAwake::ReadFields(engine::FieldReader& reader) {
    reader.Read("theObject1", m_path1);
    reader.Read("theObject2", m_path2);
}

void AutoAwake::Awake() {
    // The path is looked up only when no reference is set, so one assigned or copied earlier wins.
    if (!theObject1 && !m_path1.empty()) theObject1 = engine::GameObject::Find(m_path1);
    if (!theObject2 && !m_path2.empty()) theObject2 = engine::GameObject::Find(m_path2);
    if (theObject1) theObject1->SetActive(true);
    // If both references name the same object, it ends up inactive.
    if (theObject2) theObject2->SetActive(false);
}

void FrameworkStartup::ResetForTests() {
    EventModule::Reset();
    GameModeConfig::SetInstance(nullptr);
    GameInstance::ResetInstance();
    // Modules put in with SetStartupModule are dropped here too and must be set again after a
    // reset.
    GameInstance::ResetStartupModules();
    GameInstanceServices::Reset();
    GameSystemModule::ResetSubSystemSlots();
    NetworkCheckServices::Reset();
    IPlayerRecords::Set(nullptr);
    DataTableModule::SetTables(nullptr);
    Actor::ClearGuid();
}

void FrameworkStartup::RegisterComponents() {
    static bool hooked = false;
    // The flag outlives ResetForTests, so repeated registration never adds a second hook.
    if (!hooked) {
        hooked = true;
        engine::Engine::AddResetHook("framework", [] { FrameworkStartup::ResetForTests(); });
    }
    using engine::RegisterComponentType;
    RegisterComponentType<GameInstance>("GameInstance");
    RegisterComponentType<World>("World");
    RegisterComponentType<EnterLoading>("EnterLoading");
    RegisterComponentType<AutoAwake>("AutoAwake");
    RegisterComponentType<NetworkCheck>("NetworkCheck");
    RegisterComponentType<DataTableModule>("DataTableModule");
    RegisterComponentType<GameSystemModule>("GameSystemModule");
    RegisterComponentType<GamePlayModule>("GamePlayModule");
    RegisterComponentType<TimerModule>("TimerModule");
    RegisterComponentType<CheatModule>("CheatModule");
    RegisterComponentType<GameSettingModule>("GameSettingModule");
}

void FrameworkStartup::Boot() {
    // Must precede the load, because scenes find component types by their registered names.
    RegisterComponents();
    engine::GameObject* entry = engine::GameObject::Create("EnterLoading");
    entry->AddComponent<EnterLoading>();
}
