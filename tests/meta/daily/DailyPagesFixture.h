// The shipped sign-in and rewards-wall pages (and the top bar) opened through
// the page manager over small tables: items 1001 coin, 1002 diamond, 1003
// gem; five sign-in days; `wallRows` rewards-wall rows (row i grants i of
// 1001 and is claimed by advertisement when i is even; row 1 grants three
// items, one more than a slot has cells). Tips are recorded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/tween/Tween.h"
#include "framework/localisation/UILanguageLabel.h"
#include "framework/platform/ChannelConfig.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIModule.h"
#include "meta/daily/MetaDaily.h"
#include "meta/settings/SettingsWidgets.h"
#include "player/widgets/ItemWidgets.h"
#include "player/save/PlayerHooks.h"
#include "services/ads/AdsStartup.h"
#include "services/ads/AdsUtils.h"
#include "services/ads/ScriptedAdAdapters.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace dailytest {

// Sets up a small game for the daily page tests and drives it frame by frame. SetUp registers the
// component types, then Begin starts the game over hand-made rows, loads the two strategies, and
// builds the page config, the canvas and the page manager that ui points to. Open works through
// ui, so a test must call Begin first. StartAds is a separate step for tests that need an
// advertisement service. TearDown clears the static state these steps leave behind, so one test
// does not affect the next.
class DailyPagesFixture : public ledgertest::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        UIModule::ResetInstance();
        UIKit::RegisterComponents();
        LocalisationStartup::RegisterComponents();
        MetaSettings::RegisterComponents();  // the language label of the templates
        MetaWidgets::RegisterComponents();
        MetaDaily::RegisterComponents();
    }
    void TearDown() override {
        // The advertisement startup is reset while the scripted adapter still exists; only then is
        // the adapter destroyed. The base fixture comes last because its SetUp ran first.
        AdsStartup::ResetForTests();
        rewardAd.reset();
        LoadingBlock::ResetReasons();
        Quarn::Channel::ChannelConfig::ResetForTests();
        UIModule::ResetInstance();
        engine::TweenManager::ResetInstance();
        LedgerFixture::TearDown();
    }

    // Day d grants 100 * d of 1001, d of 1002 and one of 1003, so day 3 gives 300, 3 and 1. The
    // IDs count from 1, while the last argument of Row counts from 0.
    static nlohmann::json SignInRows() {
        nlohmann::json rows = nlohmann::json::array();
        for (int d = 1; d <= 5; ++d)
            rows.push_back(ledgertest::Row("tbl_tblsigninconfig",
                                           {{"ID", "SignIn_" + std::to_string(d)},
                                            {"Items", {{{"id", "1001"}, {"intValue", 100 * d}},
                                                       {{"id", "1002"}, {"intValue", d}},
                                                       {{"id", "1003"}, {"intValue", 1}}}}},
                                           d - 1));
        return rows;
    }
    // With n = 0 the table is empty. For n = 2 the rows are ID 1, with three rewards and IsAD
    // false, and ID 2, with two of 1001 and IsAD true.
    static nlohmann::json WallRows(int n) {
        nlohmann::json rows = nlohmann::json::array();
        for (int i = 1; i <= n; ++i) {
            nlohmann::json list = {{{"id", "1001"}, {"intValue", i}}};
            // Replaces the one-item list for row 1 only; the other rows keep a single reward whose
            // amount equals their ID.
            if (i == 1) list = {{{"id", "1001"}, {"intValue", 1}}, {{"id", "1002"}, {"intValue", 2}}, {{"id", "1003"}, {"intValue", 3}}};
            rows.push_back(ledgertest::Row("tbl_tblrewardwallconfig", {{"ID", i}, {"RewardList", list}, {"IsAD", i % 2 == 0}},
                                           i - 1));
        }
        return rows;
    }

    // The start page (the daily buttons' home) as a plain full-screen page.
    static constexpr const char* kStartPageDouble = "Test/UI_StartPage";
    // Stores the template in the asset cache under the same string that Begin uses as the page
    // reference, so the page needs no shipped asset. Anchors from 0 to 1 with a zero sizeDelta
    // stretch it over its whole parent.
    static void CacheStartPage() {
        nlohmann::json tree = {
            {"name", "UI_StartPage"},
            {"components",
             nlohmann::json::array({{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}},
                                    {{"type", "UIPlainPage"}, {"m_PageType", "UI_StartPage"}, {"title", "Start"}}})}};
        engine::Assets::AddCache(kStartPageDouble, std::make_shared<engine::Template>(kStartPageDouble, tree));
    }

    // Starts the game over these tables (the wall refreshes at hour:minute
    // UTC+8 every `interval` days) and the page manager with the shipped pages.
    void Begin(int wallRows = 8, int interval = 1, int hour = 5, int minute = 0) {
        // Both online reward lists are empty here, so tests on this fixture can look at the online
        // button but have no online rewards to grant.
        Start({{"tbl_tblsigninconfig", SignInRows()}, {"tbl_tblrewardwallconfig", WallRows(wallRows)}},
              {{"RewardWallRefreshInterval", interval},
               {"RewardWallRefreshTime", {hour, minute}},
               {"OnlineRewards", nlohmann::json::array()},
               {"OnlineRewardTowers", nlohmann::json::array()}});
        // The strategies belong to the started module and read its tables, so they load after
        // Start.
        module->signInStrategy.LoadData();
        module->rewardWallStrategy.LoadData();
        // Only the key of a tip is recorded, in the order shown; the float argument is dropped.
        PlayerHooks::Get().showTips = [this](const std::string& key, float) { tips.push_back(key); };
        CacheStartPage();
        auto cfg = std::make_shared<UIConfig>();
        UILayerSetting layer;
        layer.m_layerName = "BaseLayer";
        layer.m_multiPages = true;
        cfg->m_layerDef = {layer};
        // Pairs each page type with the template it is built from. A test that opens a further
        // page type must add it here, since the manager knows only this config.
        for (auto [type, ref] : {std::pair{E_UIPageType::UI_SignInPage, "UI/Pages/Meta/UI_SignInPage"},
                                 std::pair{E_UIPageType::UI_RewardWallPage, "UI/Pages/Meta/UI_RewardWallPage"},
                                 std::pair{E_UIPageType::UI_MainTopMenu, "UI/Pages/UI_MainTopMenu"},
                                 std::pair{E_UIPageType::UI_RewardGotPage, "Test/UI_RewardGotPage"},
                                 std::pair{E_UIPageType::UI_StartPage, kStartPageDouble}}) {
            UIConfigInfo info;
            info.m_uiPageType = type;
            info.m_pageReference = ref;
            info.m_isPage = true;
            cfg->m_configs.push_back(info);
        }
        engine::GameObject* canvas = engine::GameObject::Create("MenuCanvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* root = engine::GameObject::Create("PageRoot", canvas->transform());
        auto* rootRect = root->AddComponent<engine::RectTransform>();
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        ui = engine::GameObject::Create("UIModule")->AddComponent<UIModule>();
        // The config and the page root are handed over before InitGameModule, so the module has
        // both when it initialises.
        ui->SetUIConfig(cfg);
        ui->SetPageRoot(rootRect);
        ui->InitGameModule();
    }

    // Ticks up to 20 frames of 1/60 s, about a third of a second, and stops as soon as the task
    // completes. A timeout records a failure but does not end the test, and a page that is not a P
    // also comes back as null, so callers check the pointer before using it.
    template <class P>
    P* Open(E_UIPageType type) {
        auto task = ui->OpenPage(type, true);
        for (int i = 0; i < 20 && !task.IsCompleted(); ++i) Frames(1, 1.0f / 60.0f);
        EXPECT_TRUE(task.IsCompleted());
        return task.IsCompleted() ? dynamic_cast<P*>(task.Result()) : nullptr;
    }

    // A rewarded-advertisement service over the scripted adapter.
    void StartAds() {
        // The channel config with its reward unit and the scripted adapter are both in place
        // before the service is installed and initialised.
        auto config = std::make_shared<Quarn::Channel::ChannelConfig>();
        config->adConfig.reward = {"unitA"};
        Quarn::Channel::ChannelConfig::SetInstanceForTests(config);
        rewardAd = std::make_unique<Quarn::ScriptedRewardAdAdapter>();
        AdsStartup::ResetForTests();
        AdsStartup::Install();
        Quarn::AdsUtils::InitAdsUtil();
    }

    // Login day `day` of the record (as the daily login would count it).
    void LoginDay(int day) { SaveDataModule::GameSave()->totalLoginDay = day; }

    // Null until Begin. The game object holds the component, so the fixture never deletes it.
    UIModule* ui = nullptr;
    std::vector<std::string> tips;
    // Null unless StartAds ran. The fixture owns it, and tests script its outcomes through this
    // pointer.
    std::unique_ptr<Quarn::ScriptedRewardAdAdapter> rewardAd;
};

}  // namespace dailytest
