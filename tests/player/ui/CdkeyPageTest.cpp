// The gift-code page opened through the page manager.
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIModule.h"
#include "player/ui/PlayerPages.h"
#include "player/ui/TalentTreePage.h"
#include "player/ui/UINewTowerTip.h"
#include "player/ui/UIRedPoint.h"
#include "framework/events/EventModule.h"
#include "framework/ui/SmallComponents.h"
#include "framework/ui/UIKitHooks.h"
#include "framework/ui/UITips.h"
#include "framework/localisation/LanguageHelper.h"
#include "framework/localisation/LanguageUtil.h"
#include "player/widgets/ItemWidgets.h"
#include "player/pages/TowerPages.h"
#include "player/ui/UI_CdkeyPage.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

// Drives the gift-code page, the talent tree page, the new-tower tip and a red dot the way a
// player would, through the real page manager. SetUp loads small config tables, then builds a
// canvas, a page root, an event system and a UI module whose page list names just the pages opened
// here. A test opens a page, pumps frames until the open task completes, acts through direct
// clicks or queued pointer, key and text input, and then reads the page, the save data and the
// captured tips. Input and closing need frames to take effect, so the order of acting, pumping and
// reading matters throughout.
class CdkeyPageTest : public LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        UIModule::ResetInstance();
        UIKit::RegisterComponents();
        PlayerPages::RegisterComponents();
        MetaWidgets::RegisterComponents();  // the reward popup a granted code opens
        // The reset comes first so that the capture on the next line is the only hook set on the
        // gift-code page's neighbours.
        CdkeyNeighbours::Reset();
        // The hook is process-wide and captures this fixture, so it has to be gone before the
        // fixture is destroyed; TearDown resets it for that reason. The duration argument is
        // dropped because these tests compare keys only.
        CdkeyNeighbours::Get().showDictTips = [this](const std::string& k, float) { tips.push_back(k); };
        nlohmann::json tree = nlohmann::json::array();
        // Prices by node, all in item 1003. The tests pay exact amounts from this list: 5 buys the
        // first node, and 11 buys the fifth (index 4).
        const int costs[] = {5, 8, 9, 10, 11, 12, 13};
        for (int i = 0; i < 7; ++i)
            tree.push_back(Row("tbl_tbltalenttree", {{"id", i + 1}, {"costKey", "1003"}, {"costValue", costs[i]}}, i));
        // One code, HELLO, worth 7 of item 1002, and one tower with id 7. Anything else, such as
        // the code "nope" or tower 99, has no row and takes the not-found path.
        Start({{"tbl_tblcdkeyconfig", Rows("tbl_tblcdkeyconfig", {{{"id", "1"}, {"cdkey", "HELLO"}, {"takeType", 1},
                                                                   {"rewards", {{{"id", "1002"}, {"intValue", 7}}}}}})},
               {"tbl_tbltalenttree", tree},
               {"tbl_tbltower", Rows("tbl_tbltower", {{{"id", 7}, {"name", "Tower_Name_7"}, {"resPath", "TowerCard/Tower_7.png"},
                                                         {"unlockIcon", "TowerUnlock/Icon_7.png"},
                                                         {"unlockBg", "TowerUnlock/Bg_Quality2.png"}}})}});
        // The shipped template.
        auto cfg = std::make_shared<UIConfig>();
        UILayerSetting layer;
        layer.m_layerName = "BaseLayer";
        // Several pages have to stand on this one layer together: the reward popup opens as a
        // granted code closes its page, and the talent page is opened over the top menu.
        layer.m_multiPages = true;
        cfg->m_layerDef = {layer};
        for (auto [type, ref] : {std::pair{E_UIPageType::UI_CdkeyPage, "UI/Pages/Player/UI_CdkeyPage"},
                                 std::pair{E_UIPageType::UI_TalentTreePage, "UI/Pages/Player/UI_TalentTreePage"},
                                 std::pair{E_UIPageType::UI_NewTowerTip, "UI/Pages/Player/UI_NewTowerTip"},
                                 std::pair{E_UIPageType::UI_MainTopMenu, "UI/Pages/UI_MainTopMenu"},
                                 std::pair{E_UIPageType::UI_RewardGotPage, "UI/Pages/Meta/UI_RewardGotPage"}}) {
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
        // Without an event system the queued taps, keys and text would have no one to deliver them
        // to the controls.
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        engine::GameObject* go = engine::GameObject::Create("UIModule");
        ui = go->AddComponent<UIModule>();
        // The configuration and the page root go in before InitGameModule, so the module has both
        // when it starts.
        ui->SetUIConfig(cfg);
        ui->SetPageRoot(rootRect);
        ui->InitGameModule();
    }
    void TearDown() override {
        // Drops the hook that captures this fixture, then the tower hooks a test may have left
        // behind if a fatal assertion ended it before its own reset.
        CdkeyNeighbours::Reset();
        TowerPageNeighbours::Reset();
        UIModule::ResetInstance();
        LedgerFixture::TearDown();
    }
    // Opening is asynchronous, so frames are pumped until the task completes, 20 at most (a third
    // of a second). A timeout is recorded with EXPECT, since a fatal assertion cannot be used in a
    // function that returns a value; the null result then stops the caller at its own ASSERT_NE.
    UI_CdkeyPage* OpenPage(const std::string& arg) {
        auto task = ui->OpenPage<std::string>(E_UIPageType::UI_CdkeyPage, true, arg);
        for (int i = 0; i < 20 && !task.IsCompleted(); ++i) Frames(1, 1.0f / 60.0f);
        EXPECT_TRUE(task.IsCompleted());
        return task.IsCompleted() ? dynamic_cast<UI_CdkeyPage*>(task.Result()) : nullptr;
    }
    // A tap at the centre of a control (the canvas is an overlay: UI world = screen).
    static void Tap(engine::Component* c) {
        engine::Vector3 k[4];
        static_cast<engine::RectTransform*>(c->transform())->GetWorldCorners(k);
        // Corners 0 and 2 lie diagonally opposite, so their average is the centre whatever the
        // size of the control.
        engine::Vector2 at{(k[0].x + k[2].x) * 0.5f, (k[0].y + k[2].y) * 0.5f};
        engine::Input::QueuePointer(0, engine::PointerPhase::Down, at);
        // Press and release are queued at the same point before the single frame below, which
        // handles both and makes them a click.
        engine::Input::QueuePointer(0, engine::PointerPhase::Up, at);
        Frames(1, 1.0f / 60.0f);
    }
    // `times` presses of a key within one frame.
    static void Press(engine::KeyCode key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            engine::Input::QueueKey(key, true);
            // The release has to follow each press; without it the next press of the same key
            // would not be a new one.
            engine::Input::QueueKey(key, false);
        }
        Frames(1, 1.0f / 60.0f);
    }
    // Text goes to whichever field has the focus, so a test taps the input field before it types.
    static void Type(const std::string& text) {
        engine::Input::QueueText(text);
        Frames(1, 1.0f / 60.0f);
    }
    // Belongs to its game object, not to the fixture; it must not be used after the module has
    // been reset.
    UIModule* ui = nullptr;
    // Dictionary keys of the tips raised by the gift-code page, in order, until a test installs
    // the real floating tips.
    std::vector<std::string> tips;
};

// One page instance goes through both outcomes. The unknown code must leave it open and usable, so
// the second half can put the right code into the same field and redeem it.
TEST_F(CdkeyPageTest, ConfirmRedeemsAndClosesOrStaysOpenOnAnUnknownCode) {
    UI_CdkeyPage* page = OpenPage("nope");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->ConfirmBtn, nullptr);
    ASSERT_NE(page->CdkInputField, nullptr);
    EXPECT_EQ(page->CdkInputField->text(), "nope");
    page->ConfirmBtn->Click();
    // Click runs the handler at once and no frame has passed yet, so the page can still be read
    // here, also after the granted code below.
    EXPECT_EQ(page->lastResult, CdkeyResult::NotFound);
    EXPECT_EQ(tips, (std::vector<std::string>{"UI_1016"}));
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_CdkeyPage), nullptr);  // stays open

    page->CdkInputField->SetText("HELLO");
    page->ConfirmBtn->Click();
    EXPECT_EQ(page->lastResult, CdkeyResult::Granted);
    EXPECT_EQ(Count("1002"), 7);
    // Closing finishes over the following frames; asking for the page straight after the click
    // would be too early.
    Frames(5, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CdkeyPage), nullptr);
}

// Checks the wiring PlayerPages::Install sets up: tips become objects on screen, a reward opens
// its popup, and the level and run helpers read the save data.
TEST_F(CdkeyPageTest, InstalledPagesShowTheirTipsAsFloatingTips) {
    // A tips module as the UI root holds one: a tip template and where shown tips go.
    engine::GameObject* go = engine::GameObject::CreateUnactivated("TipsModule");
    auto* module = go->AddComponent<UITipsModule>();
    engine::GameObject* tip = engine::GameObject::Create("Tips", go->transform());
    tip->AddComponent<engine::RectTransform>();
    engine::GameObject::Create("Text", tip->transform())->AddComponent<engine::Text>();
    tip->AddComponent<UITips>();
    // The template itself is inactive, so a shown tip has to be switched on; the activeSelf check
    // below would catch a copy that stayed hidden.
    tip->SetActive(false);
    // Set before creation is finished and the module is initialised. Shown tips land under this
    // separate object, so counting its children counts the tips and leaves the template out.
    module->parent = engine::GameObject::Create("Shown", go->transform())->transform();
    go->FinishCreation();
    module->InitGameModule();

    PlayerPages::Install();  // replaces the fixture's capture with the floating tips
    UI_CdkeyPage* page = OpenPage("nope");
    ASSERT_NE(page, nullptr);
    page->ConfirmBtn->Click();
    EXPECT_EQ(page->lastResult, CdkeyResult::NotFound);
    // Nothing reached the fixture's vector, which proves that Install replaced the capture and did
    // not merely add a second receiver.
    EXPECT_TRUE(tips.empty());
    ASSERT_EQ(module->parent->childCount(), 1);
    auto* shown = module->parent->GetChild(0)->gameObject();
    EXPECT_TRUE(shown->activeSelf());
    // Without a text row the key itself is shown.
    EXPECT_EQ(shown->GetComponentInChildren<engine::Text>()->text(), "UI_1016");
    TowerPageNeighbours::Get().showTips("Up_Tip_1", 1.0f);
    // The tower pages' tips go through the same module: one child from the failed code plus this
    // one makes two.
    EXPECT_EQ(module->parent->childCount(), 2);
    // Takes the installed tower hook away again before the test goes on to the reward.
    TowerPageNeighbours::Reset();

    // A granted code opens the reward popup through the page manager.
    page->CdkInputField->SetText("HELLO");
    page->ConfirmBtn->Click();
    EXPECT_EQ(page->lastResult, CdkeyResult::Granted);
    Frames(5, 1.0f / 60.0f);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_RewardGotPage), nullptr);
    // Level locks read the player's highest unlocked level.
    SaveDataModule::GameSave()->playerUnlockedLv = 4;
    EXPECT_EQ(UnlockedLevelSource::Value(), 4);
    // The source is process-wide and this class's TearDown does not touch it, so it is cleared
    // here and later tests do not read this test's save.
    UnlockedLevelSource::Get() = nullptr;
    // The UI kit's run helpers read the current run.
    SaveDataModule::TempSave()->StartLevel(3, cfg::E_TagType::None);
    // StartLevel(3, ...) just wrote the run record, so a 3 here shows that the helper reads the
    // live record and not a value captured at install time.
    EXPECT_EQ(UIKitHooks::Get().tempLevel(), 3);
    EXPECT_EQ(UIKitHooks::Get().tempWave(), SaveDataModule::TempSave()->wave);
    UIKitHooks::Reset();
}

// HELLO is a valid code, so if leaving the field or closing the page redeemed it, the count would
// be 7 instead of 0. The empty tips rule out a failed attempt as well.
TEST_F(CdkeyPageTest, TheBackButtonClosesThePageWithoutRedeeming) {
    UI_CdkeyPage* page = OpenPage("");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->BackBtn, nullptr);
    Tap(page->CdkInputField);
    Type("HELLO");
    // This press also takes the focus from the field. Ending the edit must not count as confirming
    // it.
    Tap(page->BackBtn);
    Frames(3, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CdkeyPage), nullptr);
    EXPECT_EQ(Count("1002"), 0);
    EXPECT_TRUE(tips.empty());
}

TEST_F(CdkeyPageTest, ACodeTypedIntoTheFieldIsRedeemedExactlyAsTyped) {
    UI_CdkeyPage* page = OpenPage("");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->CdkInputField, nullptr);
    EXPECT_EQ(page->CdkInputField->text(), "");
    ASSERT_NE(page->CdkInputField->placeholder.Get(), nullptr);
    EXPECT_TRUE(page->CdkInputField->placeholder->enabled());

    // An extra blank: no row, the page stays open with the text as typed.
    Tap(page->CdkInputField);
    ASSERT_TRUE(page->CdkInputField->isFocused());
    // The trailing blank is the point: the text is looked up as it stands, so "HELLO " finds no
    // row although "HELLO" has one.
    Type("HELLO ");
    Tap(page->ConfirmBtn);
    EXPECT_FALSE(page->CdkInputField->isFocused());  // the press on the button ended the edit
    EXPECT_EQ(page->lastResult, CdkeyResult::NotFound);
    EXPECT_EQ(tips, (std::vector<std::string>{"UI_1016"}));
    EXPECT_EQ(Count("1002"), 0);
    EXPECT_EQ(page->CdkInputField->text(), "HELLO ");

    // Other letter case does not match either: drop the blank, go to the start, type "h", drop the "H".
    Tap(page->CdkInputField);
    // Relies on the tap having put the caret at the end of the text, so that one Backspace removes
    // the blank and five steps left then reach the start.
    Press(engine::KeyCode::Backspace);
    Press(engine::KeyCode::Left, 5);
    Type("h");
    EXPECT_EQ(page->CdkInputField->text(), "hHELLO");
    // After the typed "h" the caret stands at 1 in "hHELLO". One step right puts it at 2, and
    // Backspace removes the "H" before it, leaving "hELLO".
    Press(engine::KeyCode::Right);
    Press(engine::KeyCode::Backspace);
    EXPECT_EQ(page->CdkInputField->text(), "hELLO");
    Tap(page->ConfirmBtn);
    EXPECT_EQ(page->lastResult, CdkeyResult::NotFound);

    // The exact code, typed in pieces, is granted and the page closes.
    Tap(page->CdkInputField);
    // Five presses for the five letters of "hELLO", again counted from a caret at the end.
    Press(engine::KeyCode::Backspace, 5);
    EXPECT_EQ(page->CdkInputField->text(), "");
    // Two pieces in two separate frames: the second must be appended at the caret and not replace
    // the first.
    Type("HEL");
    Type("LO");
    EXPECT_EQ(page->CdkInputField->text(), "HELLO");
    Tap(page->ConfirmBtn);  // the page closes within that frame: `page` is gone
    EXPECT_EQ(Count("1002"), 7);
    Frames(5, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CdkeyPage), nullptr);
}

// Follows one purchase through its stages. The save data changes at the click, while the node
// states on the page change only when the purchase has finished playing, so both are checked at
// several points in time.
TEST_F(CdkeyPageTest, TalentTreePageShowsNodeStatesAndBuysTheWaitingOne) {
    auto task = ui->OpenPage(E_UIPageType::UI_TalentTreePage, true);
    for (int i = 0; i < 20 && !task.IsCompleted(); ++i) Frames(1, 1.0f / 60.0f);
    ASSERT_TRUE(task.IsCompleted());
    auto* page = dynamic_cast<TalentTreePage*>(task.Result());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Nodes().size(), 7u);
    // Reads the label afresh on each call, because the same node is checked before, during and
    // after the purchase.
    auto state = [&](size_t i) { return page->Nodes()[i].stateText->text(); };
    EXPECT_EQ(state(0), LanguageUtil::GetText("TalentTree_Available"));
    EXPECT_EQ(state(1), LanguageUtil::GetText("TalentTree_Locked"));
    EXPECT_TRUE(page->Nodes()[0].unLockBtn->gameObject()->activeSelf());
    EXPECT_FALSE(page->Nodes()[1].unLockBtn->gameObject()->activeSelf());
    EXPECT_EQ(page->Nodes()[0].spendText->text(), "5");
    // The waiting node's back image stands out; the others keep their size.
    auto backScale = [&](size_t i) {
        engine::Image* back = page->Nodes()[i].backImage;
        return back ? back->transform()->localScale() : engine::Vector3{0, 0, 0};
    };
    EXPECT_EQ(backScale(0), (engine::Vector3{1.3f, 1.3f, 1.3f}));
    EXPECT_EQ(backScale(1), (engine::Vector3{1, 1, 1}));
    auto material = [&](size_t i) { return page->Nodes()[i].unLockBtn->gameObject()->GetComponent<engine::Image>()->material; };
    // Nothing of item 1003 is owned yet and the price is 5, so the button is grey. It can still be
    // clicked, which is how the player gets the tip below.
    EXPECT_EQ(material(0), "UIGray");

    std::vector<std::string> pageTips;
    // Captures a local vector by reference, so the hook has to be reset before this test returns;
    // that happens as soon as the last tip has been checked.
    TowerPageNeighbours::Get().showTips = [&](const std::string& text, float) { pageTips.push_back(text); };
    page->Nodes()[0].unLockBtn->Click();  // cannot pay: the player is told what is missing
    EXPECT_EQ(SaveDataModule::TalentSave()->unLockNum, 0);
    const cfg::ItemConfig* cost = DataTableModule::Tables()->TblItem.GetOrDefault("1003");
    ASSERT_NE(cost, nullptr);
    EXPECT_EQ(pageTips, (std::vector<std::string>{LanguageHelper::GetFormatText(
                            LanguageHelper::Tips_NotEnoughRes, LanguageUtil::GetText(cost->Name))}));
    // Exactly the price. The grey must go without reopening the page, which shows that the page
    // listens for ledger changes.
    AccountUtil::ModifyAccountItemCount("1003", 5, "x");  // the page hears ItemUpdate
    EXPECT_EQ(material(0), "");
    Tap(page->Nodes()[0].unLockBtn);  // a real tap on the button
    // Saved and paid at once: the count goes from 5 to 0 before any of the purchase has finished
    // playing on screen.
    EXPECT_EQ(SaveDataModule::TalentSave()->unLockNum, 1);
    EXPECT_EQ(Count("1003"), 0);
    // The purchase plays first: a second one is refused until its last stage.
    EXPECT_EQ(state(0), LanguageUtil::GetText("TalentTree_Available"));
    AccountUtil::ModifyAccountItemCount("1003", 100, "x");
    // With 100 in hand and a price of 8 the player could pay, so the refusal can come only from
    // the purchase still playing.
    EXPECT_FALSE(page->UnLockTalent());
    Frames(30, 1.0f / 60.0f);
    EXPECT_FALSE(page->UnLockTalent());
    EXPECT_EQ(pageTips.size(), 1u) << "a purchase refused while one plays says nothing of resources";
    TowerPageNeighbours::Reset();
    Frames(40, 1.0f / 60.0f);  // past the last stage's start, before its end
    // About 71 frames after the tap the next node is still locked; after 20 more, about one and a
    // half seconds in all, both nodes have changed state.
    EXPECT_EQ(state(1), LanguageUtil::GetText("TalentTree_Locked"));
    Frames(20, 1.0f / 60.0f);
    EXPECT_EQ(state(0), LanguageUtil::GetText("TalentTree_Owned"));
    EXPECT_EQ(state(1), LanguageUtil::GetText("TalentTree_Available"));
    EXPECT_EQ(backScale(0), (engine::Vector3{1, 1, 1}));  // leaving the waiting state scales it back
    EXPECT_EQ(backScale(1), (engine::Vector3{1.3f, 1.3f, 1.3f}));
    EXPECT_FLOAT_EQ(page->Nodes()[0].unLockBtn->transform()->localScale().x, 1.0f);
    // Still 1, so the two refused calls did not record a purchase that would surface later.
    EXPECT_EQ(SaveDataModule::TalentSave()->unLockNum, 1);
    ui->ClosePage(E_UIPageType::UI_TalentTreePage, false);
}

// Covers the page's effect on the top menu and the scroll position of the chain, both when the
// page opens with nodes already bought and after another purchase.
TEST_F(CdkeyPageTest, TalentTreePageHidesTheTopMenuAndScrollsTheChainAsRowsAreBought) {
    auto menu = ui->OpenPage(E_UIPageType::UI_MainTopMenu, false);
    for (int i = 0; i < 20 && !menu.IsCompleted(); ++i) Frames(1, 1.0f / 60.0f);
    ASSERT_NE(ui->FindOpenedPage(E_UIPageType::UI_MainTopMenu), nullptr);

    // Has to be set before the page opens, because the opening scroll is worked out from the
    // number of bought nodes.
    SaveDataModule::TalentSave()->unLockNum = 4;
    auto task = ui->OpenPage(E_UIPageType::UI_TalentTreePage, true);
    for (int i = 0; i < 20 && !task.IsCompleted(); ++i) Frames(1, 1.0f / 60.0f);
    auto* page = dynamic_cast<TalentTreePage*>(task.Result());
    ASSERT_NE(page, nullptr);
    Frames(2, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_MainTopMenu), nullptr);

    // Seven nodes, four bought: the chain moves up by one node (375) from
    // where the container stood, over half a second.
    const float initY = -200.0f;  // the template's container
    // Forty frames are two thirds of a second, past the half-second move, so the chain is at rest
    // at -200 - 375 = -575.
    Frames(40, 1.0f / 60.0f);
    EXPECT_NEAR(page->ContentY(), initY - 375.0f, 0.01f);
    // The fifth purchase leaves fewer than three rows after it: the chain
    // stops at its last position.
    AccountUtil::ModifyAccountItemCount("1003", 11, "x");
    page->Nodes()[4].unLockBtn->Click();
    ASSERT_EQ(SaveDataModule::TalentSave()->unLockNum, 5);
    Frames(30, 1.0f / 60.0f);  // the purchase plays; the chain waits for its last stage
    EXPECT_NEAR(page->ContentY(), initY - 375.0f, 0.01f);
    Frames(40, 1.0f / 60.0f);
    EXPECT_LT(page->ContentY(), initY - 375.0f);
    // The last position is -200 + 20 - 748 = -928. Between -575 and -928 the chain is in motion;
    // the 40 frames after this bring it to rest.
    EXPECT_GT(page->ContentY(), initY + 20.0f - 374.0f * 2.0f);  // still moving
    Frames(40, 1.0f / 60.0f);
    EXPECT_NEAR(page->ContentY(), initY + 20.0f - 374.0f * 2.0f, 0.01f);

    ui->ClosePage(E_UIPageType::UI_TalentTreePage, false);
    // The menu comes back by an asynchronous open, so frames are pumped until it is found instead
    // of counting on a fixed number.
    for (int i = 0; i < 20 && ui->FindOpenedPage(E_UIPageType::UI_MainTopMenu) == nullptr; ++i)
        Frames(1, 1.0f / 60.0f);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_MainTopMenu), nullptr);
}

TEST_F(CdkeyPageTest, NewTowerTipShowsTheTowerAndClosesOnContinue) {
    auto task = ui->OpenPage<int>(E_UIPageType::UI_NewTowerTip, true, 7);
    for (int i = 0; i < 20 && !task.IsCompleted(); ++i) Frames(1, 1.0f / 60.0f);
    ASSERT_TRUE(task.IsCompleted());
    auto* tip = dynamic_cast<UINewTowerTip*>(task.Result());
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(tip->m_CurTowerConfig, nullptr);
    EXPECT_EQ(tip->NameText->text(), "Tower_Name_7");  // no language rows: the key itself
    // The tower's picture on its quality background, not a plain square.
    ASSERT_TRUE(tip->Icon && tip->QualityBg);
    // Comes from the row's unlockIcon and not from resPath, which names the card picture of the
    // same tower.
    EXPECT_EQ(tip->Icon->sprite, "TowerUnlock/Icon_7.png");
    EXPECT_EQ(tip->QualityBg->sprite, "TowerUnlock/Bg_Quality2.png");
    tip->CountinueBtn->Click();
    Frames(5, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_NewTowerTip), nullptr);

    // Tower 99 has no row. The page must still open, with a null config, so code that uses
    // m_CurTowerConfig has to check it first.
    auto missing = ui->OpenPage<int>(E_UIPageType::UI_NewTowerTip, true, 99);
    for (int i = 0; i < 20 && !missing.IsCompleted(); ++i) Frames(1, 1.0f / 60.0f);
    auto* empty = dynamic_cast<UINewTowerTip*>(missing.Result());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_CurTowerConfig, nullptr);
}

TEST_F(CdkeyPageTest, StringKeyedDotFollowsItsKeyOnly) {
    engine::GameObject* host = engine::GameObject::Create("Dot");
    engine::GameObject* red = engine::GameObject::Create("red", host->transform());
    auto* dot = host->AddComponent<UIRedPoint>();
    EXPECT_TRUE(red->activeSelf());  // no key: the template's dot is left alone
    dot->Key("shop");                // no node of the key is active
    EXPECT_FALSE(red->activeSelf());
    // Switched on by hand so that a refresh can be seen: no node is active, so a refresh the dot
    // reacts to turns it off, and one meant for another key leaves it on.
    red->SetActive(true);
    EventModule::BroadCast<E_GameEvent::RefreshRed>(std::string("task"));
    EXPECT_TRUE(red->activeSelf());
    EventModule::BroadCast<E_GameEvent::RefreshRed>(std::string("shop"));
    EXPECT_FALSE(red->activeSelf());
    // Disabled, it no longer listens.
    dot->SetEnabled(false);
    red->SetActive(true);
    EventModule::BroadCast<E_GameEvent::RefreshRed>(std::string("shop"));
    EXPECT_TRUE(red->activeSelf());
    // Destroys the child dot as well, so nothing of this test stays in the scene for the next one.
    engine::DestroyImmediate(host);
}

}  // namespace
}  // namespace ledgertest
