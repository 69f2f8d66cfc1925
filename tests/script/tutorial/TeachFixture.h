// A started save module, tutorial rows, the shipped tutorial page templates
// under a page manager, and a tutorial module whose scripts the tests write.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIModule.h"
#include "framework/core/AnalyticsDoor.h"
#include "script/GameModule_GlobalVar.h"
#include "script/ScriptConfig.h"
#include "script/TeachBattle.h"
#include "script/tutorial/TeachModule.h"
#include "script/tutorial/TeachPages.h"
#include "tests/player/save/SaveFixture.h"

namespace teachtest {

// A page that closes itself while it opens (a page id the tutorial does not use).
class SelfClosingPage : public UIPageBase<> {
public:
    SelfClosingPage() = default;
    SelfClosingPage(const SelfClosingPage& o) : UIPageBase<>(o) {}
    E_UIPageType PageType() const override { return E_UIPageType::UI_ScorePage; }
    // Closing from inside the open callback makes the page disappear before its open has
    // completed, the case in which a waiting script line could hang.
    void OnOpen() override { CloseSelf(); }
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}
};

// A tap target that counts what reaches it.
class TapCounter : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerClickHandler {
public:
    TapCounter() = default;
    // Copies the component base but not the counts, so a copy starts again at zero.
    TapCounter(const TapCounter& o) : engine::Component(o) {}
    // Kept apart because a press can arrive without becoming a click; the mask test checks that
    // both pass through the hole.
    int downs = 0, clicks = 0;
    void OnPointerDown(engine::PointerEventData&) override { ++downs; }
    void OnPointerClick(engine::PointerEventData&) override { ++clicks; }
};

class FakeBattle : public ITeachBattle {
public:
    bool inBattle = true;
    // A balance, not a total: Pause adds one and Resume takes one away, so 0 after a script means
    // that its pauses were all undone.
    int pauses = 0;
    bool InBattle() const override { return inBattle; }
    void Pause() override { ++pauses; }
    void Resume() override { --pauses; }
    bool boardReady = true;  // false: a level whose board is not set up yet
    float boardShiftY = 0.0f;  // the board as the camera shows it, moved on screen
    std::optional<engine::Rect> CellRect(CellIndex c) const override {
        if (!boardReady) return std::nullopt;
        // Cell {3, 4} gives x 400 and y 700, so its centre is (450, 750), and cell {0, 0} has its
        // centre at (150, 350). The drag-tower test expects its markers at such centres. The index
        // is not checked against a board size; a missing cell is played with boardReady instead.
        return engine::Rect{100.0f + c.x * 100.0f, 300.0f + c.y * 100.0f + boardShiftY, 100.0f, 100.0f};
    }
};

// What the tutorial sends to the analytics service, one line per call.
class TeachAnalytics : public Quarn::Analytics::IAnalyticsService {
public:
    // Kept in call order, and tests compare the whole list, so an additional or reordered report
    // fails them.
    std::vector<std::string> calls;
    void ShowTeachEvent(int32_t guideId) override { calls.push_back("teach " + std::to_string(guideId)); }
    void SendGuideEvent(int32_t step) override { calls.push_back("guide " + std::to_string(step)); }
    void SendTelvaneEvent(const std::string& key, const std::string& value) override {
        calls.push_back("telvane " + key + " " + value);
    }
};

// The defaults let a test give just an id and a key, as in {1, "T"}.
struct TeachRow {
    int id;
    std::string key;
    bool force = false;
    int resetType = 0;
    int mode = 1;
    int checkType = 1;
};

class TeachFixture : public savetest::SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        // The door is given the address of a fixture member, so TearDown has to replace it with
        // null before the fixture goes away.
        Quarn::Analytics::AnalyticsDoor::Open(&analytics);
        // The script table, blocker reasons and module instances outlive a single test, so they
        // are cleared here too. Some tests also call TearDown and SetUp between the cases of a
        // table, so the pair must work repeatedly on one fixture.
        ScriptUtil::Clear();
        TeachBlock::ResetReasons();
        TopBlock::ResetReasons();
        TeachBattle::Bind(nullptr);
        UIModule::ResetInstance();
        TeachModule::ResetInstance();
        // The page templates name their components by text, so the types are registered before
        // MakeUI can lead to a page being built.
        UIKit::RegisterComponents();
        TeachPages::RegisterComponents();
        engine::RegisterComponentType<SelfClosingPage>("SelfClosingPage");
        engine::RegisterComponentType<TapCounter>("TapCounter");
    }
    void TearDown() override {
        // Released first, while the save, page manager and variables modules are still there. The
        // check covers tests that never made a tutorial module.
        if (teach) teach->ReleaseGameModule();
        TeachBattle::Bind(nullptr);
        ScriptUtil::Clear();
        UIModule::ResetInstance();
        TeachModule::ResetInstance();
        GameModule_GlobalVar::ResetInstance();
        Quarn::Analytics::AnalyticsDoor::Open(nullptr);
        SaveFixture::TearDown();
    }

    // Tables with the rows; the save started (the teach states given stored first).
    void Start(const std::vector<TeachRow>& rows, const std::map<int, int>& states = {}) {
        // This local array hides the member of the same name inside this function; the tutorial
        // module itself is made later by MakeTeach.
        nlohmann::json teach = nlohmann::json::array();
        // The script name is derived from the key: key T refers to Script_T, the name under which
        // Script() stores its text. The two prefixes must stay equal.
        for (const TeachRow& r : rows)
            teach.push_back({{"id", r.id}, {"key", r.key}, {"force", r.force}, {"resetType", r.resetType},
                             {"Mode", r.mode}, {"checkType", r.checkType}, {"script", "Script_" + r.key}});
        // The tables are in place before any module starts.
        DataTableModule::SetTables(savetest::MakeTables({{"tbl_tblteach", teach}}));
        save = StartModule();
        save->gameStrategy.LoadData();
        save->tempStrategy.LoadData();  // the run record keeps the stored script names
        // Needs the started save module, and comes before MakeTeach, so the tutorial module finds
        // these states when it initialises.
        for (auto [id, s] : states) SaveDataModule::TeachSave()->SetState(id, s);
        engine::GameObject* varsGo = engine::GameObject::Create("GameModule_GlobalVar_DynamicInstance");
        varsGo->AddComponent<GameModule_GlobalVar>()->InitGameModule();
        MakeUI();
    }

    // The script of a row: key line, condition, lines.
    static void Script(const std::string& key, const std::string& condition, const std::string& lines) {
        // Assigning by name replaces an earlier script of the same key. With key T, condition 1
        // and one line, the parsed text is "T", "1" and that line, separated by line breaks.
        ScriptUtil::ScriptConfigs()["Script_" + key] = ScriptConfig::Parse(key + "\n" + condition + "\n" + lines);
    }

    TeachModule* MakeTeach(bool enabled = true) {
        engine::GameObject* go = engine::GameObject::Create("TeachModule_DynamicInstance");
        teach = go->AddComponent<TeachModule>();
        // Set before InitGameModule, so the module already knows whether it is enabled while it
        // initialises. Rows and scripts should be ready by then: call Start and Script first.
        teach->SetEnabled(enabled);
        teach->InitGameModule();
        return teach;
    }

    void MakeUI() {
        auto cfg = std::make_shared<UIConfig>();
        UILayerSetting layer;
        layer.m_layerName = "TipsLayer";
        // The tests need a tip and a mask open together, so the layer must hold several pages.
        layer.m_multiPages = true;
        cfg->m_layerDef = {layer};
        for (auto [type, ref] : {std::pair{E_UIPageType::UI_TeachMask, "UI/Pages/Tutorial/UI_TeachMask"},
                                 std::pair{E_UIPageType::UI_TeachTip, "UI/Pages/Tutorial/UI_TeachTip"},
                                 std::pair{E_UIPageType::UI_TeachDragTower, "UI/Pages/Tutorial/UI_TeachDragTower"}}) {
            UIConfigInfo info;
            info.m_uiPageType = type;
            info.m_pageReference = ref;
            cfg->m_configs.push_back(info);
        }
        UIConfigInfo closing;
        closing.m_uiPageType = E_UIPageType::UI_ScorePage;
        closing.m_pageReference = "Test/SelfClosing";
        cfg->m_configs.push_back(closing);
        nlohmann::json closingTree = {{"name", "SelfClosing"},
                                      {"components", {{{"type", "RectTransform"}}, {{"type", "SelfClosingPage"}}}}};
        // The cache key equals the page reference above, so the page manager gets this template
        // without an asset file.
        engine::Assets::AddCache("Test/SelfClosing", std::make_shared<engine::Template>("Test/SelfClosing", closingTree));
        canvas = engine::GameObject::Create("MenuCanvas");
        auto* canvasRect = canvas->AddComponent<engine::RectTransform>();
        canvasRect->SetSizeDelta({1080, 1920});
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* root = engine::GameObject::Create("PageRoot", canvas->transform());
        auto* rootRect = root->AddComponent<engine::RectTransform>();
        // Anchored to opposite corners, the root stretches with the 1080 by 1920 canvas.
        rootRect->SetAnchors({0, 0}, {1, 1});
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        engine::GameObject* go = engine::GameObject::Create("UIModule");
        ui = go->AddComponent<UIModule>();
        // The config and the page root are handed over before InitGameModule, so the page manager
        // has both when it starts.
        ui->SetUIConfig(cfg);
        ui->SetPageRoot(rootRect);
        ui->InitGameModule();
    }

    // A tap target under the canvas, below the pages.
    TapCounter* MakeTarget(const std::string& name, engine::Vector2 pos, engine::Vector2 size) {
        engine::GameObject* go = engine::GameObject::Create(name, canvas->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        // With both anchors in the same corner, the position is an offset from that corner in the
        // coordinates Tap uses: a target at {300, 500} is hit by a tap at {300, 500}.
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
        go->AddComponent<engine::Image>();
        // The first sibling lies beneath the page root, so an open page covers the target and gets
        // the pointer before it.
        go->transform()->SetSiblingIndex(0);
        return go->AddComponent<TapCounter>();
    }

    // Frames of the engine with the tutorial module stepped after each.
    void Run(int frames, float delta = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) {
            Frames(1, delta);
            // Both get the same delta, so tutorial waits and engine time advance together: 30
            // default frames are half a second. What the tutorial changes here is seen by the
            // engine in the next frame.
            if (teach) teach->OnUpdate(delta);
        }
    }

    static void Tap(engine::Vector2 at) {
        // Only queues the press and the release; nothing receives them until a later Run. Both use
        // the same pointer and place, so they can form a click.
        engine::Input::QueuePointer(0, engine::PointerPhase::Down, at);
        engine::Input::QueuePointer(0, engine::PointerPhase::Up, at);
    }

    int State(int id) {
        const TeachSaveData* t = SaveDataModule::TeachSave();
        // -1 means that there is no tutorial save at all, as distinct from state 0 of a tutorial
        // not yet touched.
        return t ? t->GetState(id) : -1;
    }
    // Requires Start or MakeUI first, as ui is null until then.
    bool PageOpen(E_UIPageType t) { return ui->FindOpenedPage(t) != nullptr; }

    SaveDataModule* save = nullptr;
    TeachModule* teach = nullptr;
    TeachAnalytics analytics;
    UIModule* ui = nullptr;
    engine::GameObject* canvas = nullptr;
};

}  // namespace teachtest
