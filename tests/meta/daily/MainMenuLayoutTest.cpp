// The main menu as shipped: the top bar, the bottom tab bar and each tab's
// page (shop, towers, start, talents with the castle and the tree,
// collection) opened through the page manager on the shipped tables. On
// every tab no daily button (sign-in, rewards wall, online reward) covers a
// control a player can press, and the buttons are there on the start tab.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/core/World.h"
#include "framework/localisation/UILanguageLabel.h"
#include "framework/ui/BottomMenu.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIModule.h"
#include "meta/collection/ManualPage.h"
#include "meta/daily/MetaDaily.h"
#include "meta/online/BtnOnlineRewards.h"
#include "meta/rewardwall/RewardWall.h"
#include "meta/settings/SettingsWidgets.h"
#include "meta/shop/GameSystem_Shop.h"
#include "meta/shoppage/UIShopPage.h"
#include "meta/signin/SignIn.h"
#include "meta/start/UIStartPage.h"
#include "player/widgets/UIStamina.h"
#include "meta/talent/UIRollTalentPage.h"
#include "player/widgets/ItemWidgets.h"
#include "player/ui/PlayerPages.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace {

using ledgertest::ShippedTables;

// Walks through the main menu on the shipped data and checks by screen rectangles that the daily
// buttons hide no control. SetUp registers the components and starts the game before the page
// manager and the canvas are made, because the templates need those types. After each visit the
// shown buttons are collected from the opened pages, their rectangles are compared with those of
// the raycast graphics, and the names of covered ones are returned for the failure message. The
// comparison is strict, so rectangles that merely share an edge do not overlap.
struct ScreenRect {
    float x0, y0, x1, y1;
    bool Overlaps(const ScreenRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Takes the smallest and largest x and y of the four corners, so their order does not matter.
// Corners (10,5), (10,25), (40,25) and (40,5) give 10, 5, 40, 25. For a rotated rectangle the
// result is the enclosing upright box, which is larger than the shape itself.
ScreenRect RectOf(engine::RectTransform* r) {
    engine::Vector3 c[4];
    r->GetWorldCorners(c);
    ScreenRect s{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const auto& p : c) {
        s.x0 = std::min(s.x0, p.x);
        s.y0 = std::min(s.y0, p.y);
        s.x1 = std::max(s.x1, p.x);
        s.y1 = std::max(s.y1, p.y);
    }
    return s;
}

// Climbs the parents from t. The root counts as below itself, and a null t gives false.
bool Below(engine::Transform* t, engine::Transform* root) {
    for (; t != nullptr; t = t->parent())
        if (t == root) return true;
    return false;
}

class MainMenuLayoutTest : public ledgertest::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        engine::Assets::ResetForTests();
        // The asset root must point at the game data before the UI config and the MenuCanvas
        // template are loaded further down.
        engine::Assets::SetRoot(GAME_DATA_DIR);
        engine::TweenManager::ResetInstance();
        UIModule::ResetInstance();
        TopBlock::ResetReasons();
        LoadingBlock::ResetReasons();
        FrameworkStartup::RegisterComponents();
        UIKit::RegisterComponents();
        LocalisationStartup::RegisterComponents();
        MetaSettings::RegisterComponents();
        MetaWidgets::RegisterComponents();
        MetaStart::Install();
        MetaShop::Install();
        MetaShopPage::RegisterComponents();
        PlayerPages::RegisterComponents();
        MetaTalent::RegisterComponents();
        MetaCollection::RegisterComponents();
        // Installed before any page opens, since the daily buttons are attached when the start
        // page opens.
        MetaDaily::Install();
        StaminaClock::ResetForTests();
        Start(ShippedTables());
        module->signInStrategy.LoadData();
        module->rewardWallStrategy.LoadData();
        // A returning player, signed in today: no sign-in page over the start page.
        module->signInStrategy.Data()->signInDays = 5;
        SaveDataModule::GameSave()->playerUnlockedLv = 2;
        world = engine::GameObject::Create("World")->AddComponent<World>();
        // Created inactive so that the module already has its config when FinishCreation activates
        // it.
        engine::GameObject* go = engine::GameObject::CreateUnactivated("UIModule");
        ui = go->AddComponent<UIModule>();
        ui->SetUIConfig(UIConfig::Load("UI/UIConfig"));
        go->FinishCreation();
        ui->InitGameModule();
        // The canvas is instantiated after the page manager exists. A missing template stops the
        // set-up here rather than failing later in a less clear way.
        auto canvas = engine::Assets::LoadNow<engine::Template>("MenuCanvas");
        ASSERT_NE(canvas, nullptr);
        canvas->InstantiateOrThrow();
        Frame();
    }
    void TearDown() override {
        // These two keep static state outside the fixture, so they are reset here as well as by
        // the steps of SetUp.
        BtnOnlineRewards::ResetForTests();
        StaminaClock::ResetForTests();
        LedgerFixture::TearDown();
        UIModule::ResetInstance();
        engine::TweenManager::ResetInstance();
    }

    // One tick is 1/60 s, so Frame(30) plays half a second.
    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0f / 60.0f);
    }
    // Waits at most 30 frames for the task, then plays 3 more in either case so the new page can
    // settle. The result comes from the list of opened pages, not from the task, and is null if
    // the page is not open.
    UIModule::Page* OpenAndWait(E_UIPageType type) {
        auto task = ui->OpenPage(type, true);
        for (int i = 0; i < 30 && !task.IsCompleted(); ++i) Frame();
        Frame(3);
        return ui->FindOpenedPage(type);
    }

    // The daily buttons shown now.
    std::vector<engine::RectTransform*> DailyButtons() const {
        std::vector<engine::RectTransform*> out;
        // Passing false leaves out inactive objects, so the size of the result is the number of
        // buttons really shown. Buttons are gathered over every opened page, because one page's
        // button may cover another page's control.
        for (UIModule::Page* page : ui->OpenedPages()) {
            engine::GameObject* root = page->gameObject();
            for (auto* b : root->GetComponentsInChildren<SignInBtn>(false)) out.push_back(Rect(b));
            for (auto* b : root->GetComponentsInChildren<UI_RewardWallBtn>(false)) out.push_back(Rect(b));
            for (auto* b : root->GetComponentsInChildren<BtnOnlineRewards>(false)) out.push_back(Rect(b));
        }
        return out;
    }
    // Gives null when the transform is not a RectTransform. RectOf dereferences its argument, so a
    // daily button has to sit on a RectTransform.
    static engine::RectTransform* Rect(engine::Component* c) {
        return dynamic_cast<engine::RectTransform*>(c->transform());
    }

    // Every control of the main menu's own pages (the bars and the tab's page,
    // not the pop-ups laid over them) that a daily button covers: a shown,
    // raycast graphic that is not a page's own backdrop nor part of the
    // buttons themselves. Named "page/object" for the message.
    std::vector<std::string> Covered() const {
        std::vector<std::string> out;
        const std::vector<engine::RectTransform*> buttons = DailyButtons();
        for (UIModule::Page* page : ui->OpenedPages()) {
            const UIConfigInfo* entry = ui->GetUIConfig()->Find(page->PageType());
            // Pages without a config entry and pages on a layer above 1 are passed over; the
            // latter are the pop-ups.
            if (entry == nullptr || entry->m_layer > 1) continue;
            engine::GameObject* root = page->gameObject();
            for (engine::Graphic* g : root->GetComponentsInChildren<engine::Graphic>(false)) {
                // Only a graphic on the page's root object counts as its backdrop. A full-screen
                // raycast graphic on a child object would be reported as covered.
                if (!g->raycastTarget || !g->enabled() || g->gameObject() == root) continue;
                auto* rect = dynamic_cast<engine::RectTransform*>(g->transform());
                if (rect == nullptr) continue;
                // A button's own graphics lie inside its rectangle and would otherwise be reported
                // on every tab.
                const bool own = std::any_of(buttons.begin(), buttons.end(),
                                             [&](engine::RectTransform* b) { return Below(g->transform(), b); });
                // A button spanning x 0 to 100 covers a control spanning 90 to 150 if their
                // heights also meet, but not one that starts at exactly 100.
                const bool covered = std::any_of(buttons.begin(), buttons.end(), [&](engine::RectTransform* b) {
                    return RectOf(b).Overlaps(RectOf(rect));
                });
                if (!own && covered) out.push_back(root->name() + "/" + g->gameObject()->name());
            }
        }
        return out;
    }

    World* world = nullptr;
    UIModule* ui = nullptr;
};

// Selects or opens each page in turn and checks the layout after it has settled. A page that fails
// to open ends the test, while a covered control is recorded and the walk goes on.
TEST_F(MainMenuLayoutTest, NoDailyButtonCoversAControlOnAnyTab) {
    ASSERT_NE(OpenAndWait(E_UIPageType::UI_MainTopMenu), nullptr);
    UIModule::Page* bar = OpenAndWait(E_UIPageType::UI_MainBottomMenu);
    ASSERT_NE(bar, nullptr);
    BottomMenu* menu = bar->gameObject()->GetComponentInChildren<BottomMenu>(true);
    ASSERT_NE(menu, nullptr);
    auto* host = dynamic_cast<UIMainBottomMenuPage*>(bar);
    ASSERT_NE(host, nullptr);
    // Every tab, the talents' castle and tree among them, then the start tab again.
    std::vector<std::pair<int, E_UIPageType>> visits;
    // The index in pagePaths is also the tab number given to Select, so a tab added there is
    // visited without a change here.
    for (int i = 0; i < static_cast<int>(host->pagePaths.size()); ++i) visits.push_back({i, host->pagePaths[i]});
    // The -1 marks a page that has no tab of its own and is opened through the page manager
    // instead.
    visits.push_back({-1, E_UIPageType::UI_RollTalentPage});
    visits.push_back({-1, E_UIPageType::UI_TalentTreePage});
    // Coming back after the talent pages checks that the buttons are there again and still cover
    // nothing.
    visits.push_back({2, E_UIPageType::UI_StartPage});
    bool sawButtons = false;
    for (const auto& [tab, type] : visits) {
        if (tab >= 0) {
            menu->Select(tab);
            Frame(30);
        } else {
            OpenAndWait(type);
            Frame(30);
        }
        ASSERT_NE(ui->FindOpenedPage(type), nullptr) << UIPageTypes::Name(type);
        const auto covered = Covered();
        EXPECT_TRUE(covered.empty()) << UIPageTypes::Name(type) << ": " << ::testing::PrintToString(covered);
        // The count is fixed for the start page only; elsewhere buttons may show or not, as long
        // as they cover nothing.
        const size_t shown = DailyButtons().size();
        if (type == E_UIPageType::UI_StartPage) {
            EXPECT_EQ(shown, 3u) << "the start tab shows the three daily buttons";
            sawButtons = sawButtons || shown == 3;
        }
    }
    // With no button shown, the covered list is empty whatever the layout, so the test must have
    // seen the three at least once.
    EXPECT_TRUE(sawButtons);
}

}  // namespace
