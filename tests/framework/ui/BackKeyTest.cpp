// The back key: it presses the topmost overlay's close button, looks through
// banners that are not pages, asks before quitting over the base pages or a
// page that wants an answer, waits while a close button is not ready, and
// its quit question holds one pause until answered.
#include "UIKitFixture.h"

#include "framework/core/World.h"
#include "framework/ui/BackKey.h"
#include "framework/ui/UIButtons.h"

namespace {

class BackKeyTest : public UIKitFixture {
protected:
    void SetUp() override {
        UIKitFixture::SetUp();
        BackKey::ResetForTests();
        BackKey::QuitAction() = [this] { ++quits; };
        world = engine::GameObject::Create("World")->AddComponent<World>();
        // The base layers of the main menu, then the layers laid over them.
        std::vector<UILayerSetting> layers = {Layer("BaseLayer", false), Layer("MenuLayer", true, true),
                                              Layer("PopLayer", true), Layer("TipsLayer", true, true),
                                              Layer("TopLayer", true, true)};
        // The quit question is the shipped system dialog.
        UIConfigInfo dialog;
        dialog.m_uiPageType = E_UIPageType::UI_CommonSystemConfirmPage;
        dialog.m_pageReference = "UI/Pages/UICommonSystemConfirmPage";
        dialog.m_layer = 4;
        dialog.m_multiPages = false;
        dialog.m_cache = true;
        dialog.m_isPage = false;
        ui = MakeModule(layers,
                        {{E_UIPageType::UI_StartPage, 0},
                         {E_UIPageType::UI_MainTopMenu, 1, true, false, false},
                         {E_UIPageType::UI_SettingPage, 2},
                         {E_UIPageType::UI_SettlementPage, 2},
                         {E_UIPageType::UI_RewardGotPage, 2},
                         {E_UIPageType::UI_PhaseBanner, 2, true, false, false}},
                        {dialog});
        Open(ui, E_UIPageType::UI_StartPage);
        Open(ui, E_UIPageType::UI_MainTopMenu);
    }
    void TearDown() override {
        BackKey::ResetForTests();
        UIKitFixture::TearDown();
    }

    // Gives an open page a button named `name` (hidden when `shown` is
    // false) that closes the page, as its own close button would.
    UITweenButton* AddCloseButton(E_UIPageType type, const std::string& name, bool shown = true) {
        UIModule::Page* page = ui->FindOpenedPage(type);
        EXPECT_NE(page, nullptr);
        engine::GameObject* go = engine::GameObject::Create(name, page->transform());
        go->AddComponent<engine::RectTransform>();
        auto* b = go->AddComponent<UITweenButton>();
        b->onClick().AddListener([this, type] {
            ++closes;
            ui->ClosePage(type);
        });
        go->SetActive(shown);
        return b;
    }
    UICommonConfirmPage* Question() {
        Frame(5);
        auto* page = dynamic_cast<UICommonConfirmPage*>(ui->FindOpenedPage(E_UIPageType::UI_CommonSystemConfirmPage));
        return page && page->gameObject()->activeInHierarchy() ? page : nullptr;
    }

    UIModule* ui = nullptr;
    World* world = nullptr;
    int quits = 0;
    int closes = 0;
};

TEST_F(BackKeyTest, OverTheMainMenuItAsksBeforeQuittingAndASecondPressCancels) {
    EXPECT_EQ(BackKey::Press(), BackKey::Result::AskedToQuit);
    UICommonConfirmPage* q = Question();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->titleTxt->text(), LanguageUtil::GetText("Quit_Title"));
    EXPECT_TRUE(q->btnCancel->gameObject()->activeSelf());
    EXPECT_TRUE(world->IsPause()) << "nothing runs on while the question is open";
    EXPECT_TRUE(BackKey::QuitQuestionOpen());

    EXPECT_EQ(BackKey::Press(), BackKey::Result::Cancelled);
    EXPECT_EQ(Question(), nullptr);
    EXPECT_FALSE(world->IsPause());
    EXPECT_FALSE(BackKey::QuitQuestionOpen());
    EXPECT_EQ(quits, 0);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_StartPage), nullptr) << "the base pages stay";

    // Asked again and confirmed: the game quits, once.
    BackKey::Press();
    ASSERT_NE(Question(), nullptr);
    Question()->btnConfirm->Click();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(world->IsPause());
}

TEST_F(BackKeyTest, TheTopmostPageClosesThroughItsOwnCloseButtonOnePressAtATime) {
    Open(ui, E_UIPageType::UI_SettingPage);
    AddCloseButton(E_UIPageType::UI_SettingPage, "closeBtn");
    // A banner over it is not a page: the press looks through it.
    Open(ui, E_UIPageType::UI_PhaseBanner);

    EXPECT_EQ(BackKey::Press(), BackKey::Result::ClosedPage);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_SettingPage), nullptr);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_PhaseBanner), nullptr);
    EXPECT_FALSE(BackKey::QuitQuestionOpen());
    // Nothing is left to close: now it asks.
    EXPECT_EQ(BackKey::Press(), BackKey::Result::AskedToQuit);
}

TEST_F(BackKeyTest, APageThatWantsAnAnswerIsNotClosedButTheQuitQuestionGoesOverIt) {
    Open(ui, E_UIPageType::UI_SettingPage);
    AddCloseButton(E_UIPageType::UI_SettingPage, "closeBtn");
    Open(ui, E_UIPageType::UI_SettlementPage);  // laid over the settings, no close button

    EXPECT_EQ(BackKey::Press(), BackKey::Result::AskedToQuit);
    EXPECT_EQ(closes, 0);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_SettlementPage), nullptr);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_SettingPage), nullptr);
    ASSERT_NE(Question(), nullptr);
}

TEST_F(BackKeyTest, AHiddenOrDisabledCloseButtonMakesThePressWait) {
    Open(ui, E_UIPageType::UI_RewardGotPage);
    UITweenButton* ok = AddCloseButton(E_UIPageType::UI_RewardGotPage, "BtnClose", false);
    EXPECT_EQ(BackKey::Press(), BackKey::Result::Waits);
    ok->gameObject()->SetActive(true);
    ok->Interactable(false);
    EXPECT_EQ(BackKey::Press(), BackKey::Result::Waits);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(Question(), nullptr);
    ok->Interactable(true);
    EXPECT_EQ(BackKey::Press(), BackKey::Result::ClosedPage);
    EXPECT_EQ(closes, 1);
}

TEST_F(BackKeyTest, TheQuestionsPauseGoesWithItsPageWhateverClosesIt) {
    BackKey::Press();
    ASSERT_NE(Question(), nullptr);
    ASSERT_TRUE(world->IsPause());
    ui->ClosePage(E_UIPageType::UI_CommonSystemConfirmPage);
    EXPECT_FALSE(world->IsPause());
    EXPECT_FALSE(BackKey::QuitQuestionOpen());
}

TEST_F(BackKeyTest, WithoutAPageManagerItQuitsAtOnce) {
    UIModule::ResetInstance();
    EXPECT_EQ(BackKey::Press(), BackKey::Result::Quit);
    EXPECT_EQ(quits, 1);
}

}  // namespace
