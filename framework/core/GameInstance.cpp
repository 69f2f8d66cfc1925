#include "framework/core/GameInstance.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "framework/core/AdsDoor.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/FrameworkLog.h"
#include "framework/core/GameInstanceServices.h"
#include "framework/core/GamePlayModule.h"
#include "framework/core/GameSystemModule.h"

void BaseGameModule<void>::RegisterWithGameInstance(BaseGameModule<void>* module) {
    if (GameInstance* gi = GameInstance::Instance()) gi->AddGameModule(module);
}

void BaseGameModule<void>::OnDestroy() {
    if (GameInstance* gi = GameInstance::Instance()) gi->ForgetModule(this);
}

std::array<GameInstance::StartupSlot, 10> GameInstance::DefaultSlots() {
    return {{
        {"SpriteAssetModule", nullptr},  // filled by the asset library
        {"DataTableModule", &AddStartupModule<DataTableModule>},
        {"SoundModule", nullptr},  // filled by the asset library
        {"UIModule", nullptr},  // filled by the UI kit
        {"GameSystemModule", &AddStartupModule<GameSystemModule>},
        {"SaveDataModule", nullptr},  // filled by the player data library
        {"GameModule_Asset", nullptr},  // filled by the asset library
        {"GameModule_GlobalVar", nullptr},  // filled by the script library
        {"BattleSys_GamePrefabPool", nullptr},  // filled by the battle library
        {"GamePlayModule", &AddStartupModule<GamePlayModule>},
    }};
}

std::array<GameInstance::StartupSlot, 10>& GameInstance::StartupModules() {
    static std::array<StartupSlot, 10> slots = DefaultSlots();
    return slots;
}

void GameInstance::ResetStartupModules() { StartupModules() = DefaultSlots(); }

bool GameInstance::IsListed(const Module* m) const {
    return std::find(baseGameModules.begin(), baseGameModules.end(), m) != baseGameModules.end();
}

void GameInstance::AddGameModule(Module* gameModule) {
    if (gameModule == nullptr || IsListed(gameModule)) return;
    baseGameModules.push_back(gameModule);
    gameModule->InitGameModule();
    m_updateProcesser.AddUpdater(gameModule);
}

void GameInstance::ForgetModule(Module* gameModule) {
    // The whole instance is going: release everything first, as its own
    // destruction would, whichever of the objects the engine ends first.
    if (gameObject() && (gameObject()->IsDestroyPending() || gameObject()->IsDestroyed()) &&
        gameModule->transform()->IsChildOf(transform()))
        ReleaseModules();
    auto it = std::find(baseGameModules.begin(), baseGameModules.end(), gameModule);
    if (it != baseGameModules.end()) baseGameModules.erase(it);
    // Registered at most once (see AddGameModule).
    m_updateProcesser.RemoveUpdater(gameModule);
}

void GameInstance::Awake() {
    s_instance = this;
    // No vertical sync at this level: the frame driver paces 60 frames per second.
    engine::Application::SetTargetFrameRate(60);
    gameObject()->DontDestroyOnLoad();
    auto& services = GameInstanceServices::Get();
    if (services.initPlatform) services.initPlatform([] { Quarn::AdsDoor::Get().InitAdsUtil(); });
    Quarn::Analytics::AnalyticsDoor::Get().Init();
    Quarn::Analytics::AnalyticsDoor::Get().SendLoadingHomeEvent();
}

void GameInstance::Start() { InitGameModule(); }

void GameInstance::InitGameModule() {
    if (m_modulesCreated) return;
    m_modulesCreated = true;
    // The list starts empty at construction; scene modules that registered
    // themselves before this keep their place.
    // An exception here ends creation: later modules are not added and no
    // pass ever runs.
    for (const StartupSlot& slot : StartupModules())
        if (slot.add) slot.add(*this);
    if (GamePlayModule* gp = gameObject()->GetComponentInChildren<GamePlayModule>(true)) gp->GameStart();
    m_initFinished = true;
}

void GameInstance::Update() {
    if (!m_initFinished) return;
    float delta = engine::Time::deltaTime();
    m_updateProcesser.OnUpdate(delta);
    m_updateProcesser.OnLateUpdate(delta);
}

void GameInstance::FixedUpdate() {
    if (!m_initFinished) return;
    float delta = engine::Time::fixedDeltaTime();
    m_updateProcesser.OnFixedUpdate(delta);
    m_updateProcesser.OnLateFixedUpdate(delta);
}

template <class Fn>
void GameInstance::ForEachModule(Fn&& fn) {
    // Index walk, count re-read: a module added meanwhile is reached too.
    for (size_t i = 0; i < baseGameModules.size(); ++i) fn(baseGameModules[i]);
}

void GameInstance::OnApplicationFocus(bool hasFocus) {
    ForEachModule([hasFocus](Module* m) { m->OnGameFocus(hasFocus); });
}
void GameInstance::OnApplicationPause(bool paused) {
    ForEachModule([paused](Module* m) { m->OnGamePause(paused); });
}
void GameInstance::OnApplicationQuit() {
    ForEachModule([](Module* m) { m->OnGameQuit(); });
}

void GameInstance::ReleaseModules() {
    if (!m_modulesCreated || m_released) return;
    m_released = true;
    // Round one for every module, then round two.
    std::vector<Module*> modules = baseGameModules;
    for (Module* m : modules) m->PreReleaseGameModule();
    for (Module* m : modules) m->ReleaseGameModule();
}

void GameInstance::OnDestroy() {
    ReleaseModules();
    m_initFinished = false;
    baseGameModules.clear();
    m_updateProcesser.Clear();
    // Modules destroyed after this must not reach a gone instance.
    if (s_instance == this) s_instance = nullptr;
}
