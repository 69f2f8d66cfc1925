// A clean engine, event bus and page manager for each test, with page
// templates put straight into the asset cache.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Task.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "foundation/AudioUtil.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIKitHooks.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UIPlainPage.h"
#include "framework/localisation/LanguageUtil.h"

// Journal of page hooks and bus events, shared by the test pages.
inline std::vector<std::string>& Journal() {
    // A static inside an inline function gives one list to every source file that includes this
    // header. ResetAll clears it between tests.
    static std::vector<std::string> j;
    return j;
}

// A page whose id comes from its template; records its hooks.
class JournalPage : public UIPageBase<> {
public:
    JournalPage() = default;
    // Copies the id only. The counters and throwOnOpen keep their initial values, so a copied page
    // counts its own hooks from zero.
    JournalPage(const JournalPage& o) : UIPageBase<>(o), m_PageType(o.m_PageType) {}
    E_UIPageType m_PageType = E_UIPageType::None;
    int awakes = 0, resets = 0;
    bool throwOnOpen = false;
    E_UIPageType PageType() const override { return m_PageType; }
    // Awake and pool reset are counted and kept out of the journal, so a test can compare the
    // journal with a plain sequence of open, show, hide and close.
    void OnAwake() override { ++awakes; }
    void PoolReset() override { ++resets; }
    void OnOpen() override {
        // Logged before the throw, so an open that fails still leaves its "open" entry.
        Log("open");
        if (throwOnOpen) throw std::runtime_error("open failed");
    }
    void OnShow() override { Log("show"); }
    void OnHide() override { Log("hide"); }
    void OnClose() override { Log("close"); }
    void ReadFields(engine::FieldReader& r) override {
        UIPageBase<>::ReadFields(r);
        ReadPageTypeField(r, "m_PageType", m_PageType);
    }
    // An entry reads hook, colon, page id, for example "open:UI_StartPage".
    void Log(const std::string& what) { Journal().push_back(what + ":" + UIPageTypes::Name(m_PageType)); }
};

// A page opened with one int.
class IntPage : public UIPageBase<int> {
public:
    IntPage() = default;
    // As in JournalPage, the recorded values and the show count are not copied.
    IntPage(const IntPage& o) : UIPageBase<int>(o), m_PageType(o.m_PageType) {}
    // The id used until ReadFields takes another from the template.
    E_UIPageType m_PageType = E_UIPageType::UI_NewTowerTip;
    std::vector<int> received;
    int shows = 0;
    E_UIPageType PageType() const override { return m_PageType; }
    using UIPageBase<int>::OnOpen;
    // The using declaration above keeps the base's OnOpen overloads visible, since declaring one
    // here would hide them by name.
    void OnOpen(int v) override { received.push_back(v); }
    void OnShow() override { ++shows; }
    void OnHide() override {}
    void OnClose() override {}
    void ReadFields(engine::FieldReader& r) override {
        UIPageBase<int>::ReadFields(r);
        ReadPageTypeField(r, "m_PageType", m_PageType);
    }
};

// Describes a page once for both places that need it: MakeModule copies the settings into the
// configuration entry, and PageTree builds the template from the type, component and clip.
struct PageSpec {
    E_UIPageType type;
    int layer = 0;
    bool multi = true;
    bool cache = false;
    bool isPage = true;
    int zIndex = 1000;
    // Must be a name known to the component registry; ResetAll registers JournalPage and IntPage.
    std::string component = "JournalPage";
    std::string hideClip;  // a hide clip of 0.5 s on the page's clip player
};

// Gives a test a small UI of its own: MakeModule turns PageSpecs into configuration entries and
// cached templates and starts the manager over them, Open and Await then run frames until a page
// is there, and OpenTypes and the journal show the result. Since the engine, assets, event bus and
// blockers are shared by the process, ResetAll runs both before and after each test. A test that
// overrides SetUp or TearDown has to call these as well.
class UIKitFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        engine::ResetForTests();
        engine::Assets::ResetForTests();
        // The root is set again after the asset reset, so that shipped templates are found under
        // the game data folder.
        engine::Assets::SetRoot(GAME_DATA_DIR);
        engine::TweenManager::ResetInstance();
        EventModule::Reset();
        LoadingBlock::ResetReasons();
        TeachBlock::ResetReasons();
        TopBlock::ResetReasons();
        UIKitHooks::Reset();
        UICommonConfirmPage::ResetNetDialog();
        UIModule::ResetInstance();
        AudioUtil::ResetForTests();
        Journal().clear();
        // Registration follows all the resets, so the component names are in place when a test
        // builds its first template.
        FrameworkStartup::RegisterComponents();
        UIKit::RegisterComponents();
        engine::RegisterComponentType<JournalPage>("JournalPage");
        engine::RegisterComponentType<IntPage>("IntPage");
    }

    // At the default delta, three frames pass 0.05 s; the 0.5 s hide clip of a PageSpec needs
    // about 30.
    static void Frame(int n = 1, float delta = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(delta);
    }

    // Runs frames only while the task is unfinished, so a completed one costs none. The default
    // limit of 10 frames is about 0.17 s, too short for a task that waits for a 0.5 s hide clip;
    // pass a higher limit there.
    template <class T>
    static T Await(engine::Task<T>& task, int limit = 10) {
        for (int i = 0; i < limit && !task.IsCompleted(); ++i) Frame();
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }

    // Serves both as the configured reference and as the cache key; the two must be equal for the
    // manager to find the cached template.
    static std::string Address(E_UIPageType t) { return "Test/Pages/" + UIPageTypes::Name(t); }

    static nlohmann::json PageTree(const PageSpec& s) {
        nlohmann::json comps = nlohmann::json::array();
        // Anchors from 0 to 1 with no size difference stretch the page over its parent.
        comps.push_back({{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}});
        // The clip takes alpha from 1 to 0 over 0.5 s. It is added under the same condition as
        // m_animOnHide below, so a page never names a clip it lacks.
        if (!s.hideClip.empty())
            comps.push_back({{"type", "ClipAnimation"},
                             {"clips", {{{"name", s.hideClip}, {"length", 0.5},
                                         {"curves", {{{"property", "alpha"}, {"keys", {{0, 1}, {0.5, 0}}}}}}}}}});
        nlohmann::json page = {{"type", s.component}, {"m_PageType", UIPageTypes::Name(s.type)}};
        if (!s.hideClip.empty()) page["m_animOnHide"] = s.hideClip;
        comps.push_back(page);
        return {{"name", UIPageTypes::Name(s.type)}, {"components", comps}};
    }

    // Layers: the settings given; pages: their entries, with templates cached;
    // `shipped`: further entries whose templates are the shipped ones.
    UIModule* MakeModule(const std::vector<UILayerSetting>& layers, const std::vector<PageSpec>& pages,
                         const std::vector<UIConfigInfo>& shipped = {}) {
        auto cfg = std::make_shared<UIConfig>();
        cfg->m_layerDef = layers;
        for (const PageSpec& s : pages) {
            UIConfigInfo info;
            info.m_uiPageType = s.type;
            info.m_pageReference = Address(s.type);
            info.m_layer = s.layer;
            info.m_multiPages = s.multi;
            info.m_cache = s.cache;
            info.m_isPage = s.isPage;
            info.m_zIndex = s.zIndex;
            cfg->m_configs.push_back(info);
            // With the template already cached, the page needs no file on disk.
            engine::Assets::AddCache(Address(s.type), std::make_shared<engine::Template>(Address(s.type), PageTree(s)));
        }
        // These entries get no cached template here; theirs load from the data root set in
        // ResetAll.
        cfg->m_configs.insert(cfg->m_configs.end(), shipped.begin(), shipped.end());
        engine::GameObject* canvas = engine::GameObject::Create("MenuCanvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* root = engine::GameObject::Create("PageRoot", canvas->transform());
        auto* rootRect = root->AddComponent<engine::RectTransform>();
        engine::GameObject* go = engine::GameObject::Create("UIModule");
        auto* ui = go->AddComponent<UIModule>();
        ui->SetUIConfig(cfg);
        ui->SetPageRoot(rootRect);
        // Started last, when the configuration and the page root have both been handed over.
        ui->InitGameModule();
        return ui;
    }

    static UILayerSetting Layer(const std::string& name, bool multi, bool ignoreLow = false) {
        UILayerSetting s;
        s.m_layerName = name;
        s.m_multiPages = multi;
        s.m_ignoreLowLayerManage = ignoreLow;
        return s;
    }

    UIModule::Page* Open(UIModule* ui, E_UIPageType t) {
        // Passes no page arguments, and Await's default limit applies.
        auto task = ui->OpenPage(t, true);
        return Await(task);
    }

    // Keeps the manager's order and repeats an id that is open more than once, so a test can
    // compare the whole vector.
    static std::vector<E_UIPageType> OpenTypes(UIModule* ui) {
        std::vector<E_UIPageType> out;
        for (auto* p : ui->OpenedPages()) out.push_back(p->PageType());
        return out;
    }
};
