// The shipped page configuration and templates: the UI root builds its
// layers and blockers, and every configured id opens and closes.
#include "UIKitFixture.h"

#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include <map>
#include <set>

namespace {

// The page class named on a template's root, "" when the file is unreadable.
std::string RootPageClass(const std::string& reference) {
    std::ifstream in(std::string(GAME_DATA_DIR) + "/" + reference + ".prefab.json");
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.contains("components")) return "";
    std::string last;
    for (const auto& c : j["components"])
        if (c.contains("type")) last = c["type"].get<std::string>();
    return last;
}

// The pages whose classes live in the player, meta-game, battle, publisher and tutorial libraries (they
// open them in their own tests with their components registered); this
// library cannot construct them. Each with the folder of its template.
const std::map<std::string, std::string> kHigherPages = {
    {"UI_TowerPage", "UI/Pages/Player/"},      {"UI_CardInfo", "UI/Pages/Player/"},
    {"UI_HeroPage", "UI/Pages/Player/"},       {"UI_HeroInfo", "UI/Pages/Player/"},
    {"UI_CdkeyPage", "UI/Pages/Player/"},      {"UI_TalentTreePage", "UI/Pages/Player/"},
    {"UI_NewTowerTip", "UI/Pages/Player/"},    {"UI_SettingPage", "UI/Pages/Meta/"},
    {"UI_FakeReportPage", "UI/Pages/Meta/"},   {"UI_GamePlayPage", "UI/Pages/Battle/"},
    {"UI_SignInPage", "UI/Pages/Meta/"},       {"UI_RewardWallPage", "UI/Pages/Meta/"},
    {"UI_TalentPage", "UI/Pages/Meta/"},       {"UI_RollTalentPage", "UI/Pages/Meta/"},
    {"UI_CollectionPage", "UI/Pages/Meta/"},   {"UI_CardInfoPage", "UI/Pages/Meta/"},
    {"UI_ByteSideBar", "UI/Pages/Publisher/"}, {"UI_KuaiShouSideBar", "UI/Pages/Publisher/"},
    {"UI_TeachMask", "UI/Pages/Tutorial/"},    {"UI_TeachTip", "UI/Pages/Tutorial/"},
    {"UI_TeachDragTower", "UI/Pages/Tutorial/"},

    {"UI_RewardGotPage", "UI/Pages/Meta/"},
    {"UI_ShopPage", "UI/Pages/Meta/"}, {"UI_DailyTaskPage", "UI/Pages/Meta/"}, {"UI_CarnivalTaskPage", "UI/Pages/Meta/"},
    {"UI_StartPage", "UI/Pages/Meta/"},        {"UI_ProgressPage", "UI/Pages/Meta/"},
    {"UI_QZSettlementPage", "UI/Pages/Battle/"}, {"UI_RevivePage", "UI/Pages/Battle/"},
    {"UI_PhaseBanner", "UI/Pages/Battle/"}, {"UI_BackGround", "UI/Pages/Battle/"}, {"UI_ScorePage", "UI/Pages/Battle/"},
    {"UI_GachaPage", "UI/Pages/Battle/"}, {"UI_GachaRelicPage", "UI/Pages/Battle/"},
    {"UI_GachaPage_ThreeForOne", "UI/Pages/Battle/"},
    {"UI_DebugRewardAdPage", "UI/Pages/Platform/"}, {"UI_DebugInsertAdPage", "UI/Pages/Platform/"},
    {"UI_DebugSharePage", "UI/Pages/Platform/"}, {"UI_CommonTipPage", "UI/Pages/Meta/"},
    {"UI_SettlementPage", "UI/Pages/Battle/"}};

class ShippedPagesTest : public UIKitFixture {
protected:
    UIModule* StartWithShippedData() {
        engine::GameObject* go = engine::GameObject::CreateUnactivated("UIModule");
        auto* ui = go->AddComponent<UIModule>();
        ui->SetUIConfig(UIConfig::Load("UI/UIConfig"));
        go->FinishCreation();
        ui->InitGameModule();
        auto tmpl = engine::Assets::LoadNow<engine::Template>("MenuCanvas");
        EXPECT_NE(tmpl, nullptr);
        if (tmpl) tmpl->InstantiateOrThrow();
        Frame();
        return ui;
    }
};

TEST_F(ShippedPagesTest, TheUIRootHandsOverItsPageRootAndTheLayersAreBuilt) {
    UIModule* ui = StartWithShippedData();
    ASSERT_NE(ui->GetUIConfig(), nullptr);
    EXPECT_GE(ui->GetUIConfig()->GetLayerByName("BaseLayer"), 0);
    ASSERT_EQ(ui->LayerRoots().size(), ui->GetUIConfig()->LayerDef().size());
    for (size_t i = 0; i < ui->LayerRoots().size(); ++i)
        EXPECT_EQ(ui->LayerRoots()[i].Get()->gameObject()->name(), ui->GetUIConfig()->LayerDef()[i].m_layerName);
    // The blockers exist; initialised (the game instance does it when they
    // register) with no reason held, they switch off.
    ASSERT_NE(TopBlock::Instance(), nullptr);
    EXPECT_TRUE(TopBlock::Instance()->gameObject()->activeSelf());
    TopBlock::Instance()->InitGameModule();
    EXPECT_FALSE(TopBlock::Instance()->gameObject()->activeSelf());
}

TEST_F(ShippedPagesTest, EveryConfiguredIdOpensAndCloses) {
    engine::LogCapture captured;
    UIModule* ui = StartWithShippedData();
    ASSERT_NE(ui->GetUIConfig(), nullptr);
    int opened = 0;
    std::set<std::string> skipped;
    for (const UIConfigInfo& info : ui->GetUIConfig()->Configs()) {
        E_UIPageType t = info.m_uiPageType;
        if (auto higher = kHigherPages.find(UIPageTypes::Name(t)); higher != kHigherPages.end()) {
            // Only a template whose page class is not registered here is skipped.
            EXPECT_EQ(info.m_pageReference.rfind(higher->second, 0), 0u) << UIPageTypes::Name(t);
            const std::string cls = RootPageClass(info.m_pageReference);
            EXPECT_FALSE(cls.empty()) << info.m_pageReference;
            EXPECT_EQ(engine::ComponentRegistry::Find(cls), nullptr) << cls;
            skipped.insert(UIPageTypes::Name(t));
            continue;
        }
        auto task = ui->OpenPage(t, true);
        UIModule::Page* page = Await(task);
        ASSERT_NE(page, nullptr) << UIPageTypes::Name(t);
        EXPECT_EQ(page->PageType(), t);
        EXPECT_EQ(ui->FindOpenedPage(t), page);
        ui->ClosePage(t, false);
        EXPECT_EQ(ui->FindOpenedPage(t), nullptr) << UIPageTypes::Name(t);
        ++opened;
    }
    // Every id with a page class has an entry.
    for (E_UIPageType t : {E_UIPageType::UI_StartPage, E_UIPageType::UI_GamePlayPage, E_UIPageType::UI_MainBottomMenu,
                           E_UIPageType::UI_SettlementPage, E_UIPageType::UI_CommonConfirmPage})
        EXPECT_NE(ui->GetUIConfig()->Find(t), nullptr) << UIPageTypes::Name(t);
    std::set<std::string> higher;
    for (const auto& [name, folder] : kHigherPages) higher.insert(name);
    EXPECT_EQ(skipped, higher);
    EXPECT_EQ(opened + static_cast<int>(skipped.size()), static_cast<int>(ui->GetUIConfig()->Configs().size()));
    // The framework's own pages (the confirm dialogs, the bottom menu, the loading page) at least; the
    // pages of kHigherPages open in their own libraries' tests.
    EXPECT_GE(opened, 4);
    EXPECT_FALSE(TopBlock::IsBlock());
    // Every field a shipped template sets is one its component reads.
    EXPECT_FALSE(captured.Contains("unknown field")) << [&] {
        std::string all;
        for (const auto& e : captured.entries()) all += e.text + "\n";
        return all;
    }();
}

TEST_F(ShippedPagesTest, APlainPageTakesTypedArgumentsAndShowsItsTitle) {
    // The top bar is a shipped page on the plain page.
    UIModule* ui = StartWithShippedData();
    auto task = ui->OpenPage<int, int>(E_UIPageType::UI_MainTopMenu, true, 0, 2147483647);
    EXPECT_EQ(Await(task), nullptr);  // not a page of that argument list
    auto* page = dynamic_cast<UIPlainPage*>(ui->FindOpenedPage(E_UIPageType::UI_MainTopMenu));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->opens, 1);
    EXPECT_EQ(page->shows, 1);
    EXPECT_FALSE(page->TitleText().empty());
    ui->ClosePage(page);
    Frame(3);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_MainTopMenu), nullptr);
}

TEST_F(ShippedPagesTest, ThePageLinksOfTheTopBarOpenTheirPages) {
    UIModule* ui = StartWithShippedData();
    auto opening = ui->OpenPage(E_UIPageType::UI_MainTopMenu, true);
    UIModule::Page* top = Await(opening);
    ASSERT_NE(top, nullptr);
    UIPageLink* settings = nullptr;
    for (auto* l : top->gameObject()->GetComponentsInChildren<UIPageLink>(true))
        if (l->gameObject()->name() == "Settings") settings = l;
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->page, E_UIPageType::UI_SettingPage);
    EXPECT_FALSE(settings->withText) << "the settings page takes no argument";
    // The bar stays open when a link is tapped (only a close button closes a plain page).
    settings->page = E_UIPageType::UI_CommonConfirmPage;  // a page this library can build
    auto* button = settings->gameObject()->GetComponent<UITweenButton>();
    ASSERT_NE(button, nullptr);
    button->Click();
    Frame(3);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_CommonConfirmPage), nullptr);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_MainTopMenu), top);
}

}  // namespace
