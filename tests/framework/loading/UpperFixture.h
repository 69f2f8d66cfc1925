// A clean engine, framework, asset, platform and loading state for each test,
// and frame stepping. Shared by the tests of the three upper framework libraries.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/PlatformServices.h"
#include "foundation/AudioUtil.h"
#include "foundation/FoundationServices.h"
#include "framework/ui/UIKit.h"
#include "framework/assets/BlockerDoor.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/assets/SoundModule.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/core/GameInstance.h"
#include "framework/core/GameInstanceServices.h"
#include "framework/core/GameModeConfig.h"
#include "framework/core/NetworkCheck.h"
#include "engine/core/ComponentRegistry.h"
#include "framework/core/GameModeBase.h"
#include "framework/core/PlayerRecords.h"
#include "framework/events/EventModule.h"
#include "framework/loading/LoadingNeighbours.h"
#include "framework/loading/LoadingStartup.h"
#include "framework/loading/LoadLevelAssetUtil.h"
#include "framework/platform/ChannelConfig.h"
#include "framework/platform/Platform.h"
#include "framework/platform/PlatformPageServices.h"
#include "framework/ui/UIModule.h"
#include "engine/assets/Template.h"
#include <nlohmann/json.hpp>

// The battle mode of these tests (the real one lives in the battle library):
// it shows the battle scene, as the real one does.
class BattleModeDouble : public GameModeBase<BattleModeDouble> {
public:
    BattleModeDouble() = default;
    BattleModeDouble(const BattleModeDouble& o) : GameModeBase<BattleModeDouble>(o) {}
    EGameModeType GameModeType() const override { return EGameModeType::GamePlay; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(6020); }
    void InitGameMode() override {
        if (GameModule_Asset* a = GameModule_Asset::Instance()) a->LoadSceneAndUnloadCurSceneWithBlock("GamePlay", [] {});
    }
};

// The main-menu mode of these tests (the real one lives in the battle flow):
// it opens the two menu bars and shows the menu scene, and closes the bars
// and the base layer's pages when it ends, as the real one does.
class MainMenuModeDouble : public GameModeBase<MainMenuModeDouble> {
public:
    MainMenuModeDouble() = default;
    MainMenuModeDouble(const MainMenuModeDouble& o) : GameModeBase<MainMenuModeDouble>(o) {}
    EGameModeType GameModeType() const override { return EGameModeType::MainMenu; }
    E_UIPageType PageType() const override { return E_UIPageType::UI_GameMode_MainMenu; }
    void InitGameMode() override {
        if (UIModule* ui = UIModule::Instance(); ui && ui->GetUIConfig()) {
            ui->OpenPage(E_UIPageType::UI_MainTopMenu, true).Forget();
            ui->OpenPage(E_UIPageType::UI_MainBottomMenu, true).Forget();
        }
        if (GameModule_Asset* a = GameModule_Asset::Instance()) a->LoadSceneAndUnloadCurSceneWithBlock("MainMenu", [] {});
    }
    void ReleaseGameMode() override {
        UIModule* ui = UIModule::Instance();
        if (!ui || !ui->GetUIConfig()) return;
        ui->ClosePage(E_UIPageType::UI_MainTopMenu);
        ui->ClosePage(E_UIPageType::UI_MainBottomMenu);
        if (int base = ui->GetUIConfig()->GetLayerByName("BaseLayer"); base >= 0) ui->CloseAndDestroyLayerAllPage(base);
    }
};

class UpperFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override {
        ResetAll();
        std::error_code ec;
        if (!m_temp.empty()) std::filesystem::remove_all(m_temp, ec);
    }

    static void ResetAll() {
        Quarn::Channel::Platform::ResetForTests();
        engine::ResetForTests();
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(GAME_DATA_DIR);
        engine::AudioSystem::ResetForTests();
        EventModule::Reset();
        BlockerDoor::Reset();
        LoadingNeighbours::Reset();
        LoadLevelAssetUtil::ResetForTests();
        SoundModule::ResetHooks();
        AudioUtil::ResetForTests();
        Quarn::FoundationServices::ResetForTests();
        Quarn::Channel::ChannelConfig::ResetForTests();
        Quarn::Channel::PlatformPageServices::Reset();
        GameModeConfig::SetInstance(nullptr);
        GameInstance::ResetInstance();
        GameInstance::ResetStartupModules();
        GameInstanceServices::Reset();
        NetworkCheckServices::Reset();
        IPlayerRecords::Set(nullptr);
        DataTableModule::SetTables(nullptr);
        engine::EngineSettings::ResetForTests();
        FrameworkStartup::RegisterComponents();
        UIKit::RegisterComponents();
        LoadingStartup::Install();
        // The battle and main-menu modes live above the framework: doubles
        // that show their scenes and pages, as the real ones do.
        engine::RegisterComponentType<BattleModeDouble>("GameMode_GamePlay");
        engine::RegisterComponentType<MainMenuModeDouble>("GameMode_MainMenu");
        // The shipped battle mode's template carries the battle's systems,
        // unknown here: the double's template holds the mode alone.
        engine::Assets::AddCache(
            "GameModes/GameMode_GamePlay",
            std::make_shared<engine::Template>(
                "GameMode_GamePlay",
                nlohmann::json{{"name", "GameMode_GamePlay"},
                               {"components", nlohmann::json::array({{{"type", "GameMode_GamePlay"}}})}}));
        // Likewise the main menu's pages built above the framework: plain pages here.
        for (const char* page : {"UI_StartPage", "UI_CollectionPage", "UI_ShopPage"}) {
            nlohmann::json tree = {
                {"name", page},
                {"components",
                 nlohmann::json::array({{{"type", "RectTransform"},
                                         {"anchorMin", {0, 0}},
                                         {"anchorMax", {1, 1}},
                                         {"sizeDelta", {0, 0}}},
                                        {{"type", "UIPlainPage"}, {"m_PageType", page}, {"title", page}}})}};
            const std::string address = std::string("UI/Pages/Meta/") + page;
            engine::Assets::AddCache(address, std::make_shared<engine::Template>(address, tree));
        }
    }

    static void Frame(int n = 1, float delta = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(delta);
    }

    // A scratch folder for this test (removed at tear-down).
    std::filesystem::path Temp() {
        if (m_temp.empty()) {
            m_temp = std::filesystem::temp_directory_path() /
                     ("gd_upper_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::remove_all(m_temp);
            std::filesystem::create_directories(m_temp);
        }
        return m_temp;
    }
    void WriteFile(const std::string& rel, const std::string& text) {
        auto p = Temp() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    template <class T>
    static T* MakeModule(const char* name) {
        return engine::GameObject::Create(name)->AddComponent<T>();
    }

private:
    std::filesystem::path m_temp;
};
