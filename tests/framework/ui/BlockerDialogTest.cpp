// Click blockers by reason, the confirm dialogs and the network-loss dialog.
#include "UIKitFixture.h"
#include "framework/core/NetworkCheck.h"
#include "framework/core/World.h"
#include "framework/ui/UITips.h"

namespace {

// Runs the UI kit's click blockers, confirm dialogs, buttons, tips and bottom menu against a
// stepped frame clock. A blocker's object is active while its set of reasons is not empty; a
// dialog gets its texts and callbacks as open parameters and closes before it calls back; the
// network-loss dialog also holds one of the world's counted pauses. Pages, blockers and tips need
// their modules initialised before use, which the fixtures' helpers do. Pages open some frames
// after the request, so tests await the task or step frames before looking for them.
class BlockerTest : public UIKitFixture {
protected:
    // InitGameModule sets the object's active state from the reasons already held, so whatever is
    // added before this call counts too.
    template <class B>
    B* MakeBlocker() {
        engine::GameObject* go = engine::GameObject::Create(typeid(B).name());
        B* b = go->AddComponent<B>();
        b->InitGameModule();
        return b;
    }
    int CancelCount() {
        return m_cancels;
    }
    void SetUp() override {
        UIKitFixture::SetUp();
        // Counts the touch-cancelling broadcasts, which lets a test tell a blocker switching on
        // from a further reason being added to it.
        m_listener = GameEventDeliver<E_GameEvent::CancelAllTouch>::FromClosure([this] { ++m_cancels; });
        EventModule::AddListener<E_GameEvent::CancelAllTouch>(m_listener);
    }
    int m_cancels = 0;
    GameEventDeliver<E_GameEvent::CancelAllTouch> m_listener;
};

TEST_F(BlockerTest, TextReasonsCompareByValueAndObjectsByIdentity) {
    TopBlock* top = MakeBlocker<TopBlock>();
    EXPECT_FALSE(top->gameObject()->activeSelf());  // no reason: initialisation switches it off
    std::string a = "UI_StartPage";
    TopBlock::AddBlock(a);
    EXPECT_TRUE(top->gameObject()->activeSelf());
    EXPECT_EQ(CancelCount(), 1);
    TopBlock::AddBlock(std::string("UI_") + "StartPage");  // the same text: held once
    EXPECT_EQ(TopBlock::BlockReasonSet().size(), 1u);
    EXPECT_EQ(CancelCount(), 1);

    // Both hold 0, so only their addresses can tell them apart.
    int x = 0, y = 0;
    TopBlock::AddBlock(BlockReason::Of(&x));
    TopBlock::AddBlock(BlockReason::Of(&y));
    TopBlock::AddBlock(BlockReason::Of(&x));
    // The text, x and y make three; adding x again changed nothing.
    EXPECT_EQ(TopBlock::BlockReasonSet().size(), 3u);

    TopBlock::RemoveBlock("UI_StartPage");
    TopBlock::RemoveBlock("UI_StartPage");  // twice: nothing more
    // Reasons are held, not counted: x was added twice, yet one removal is enough to release it.
    TopBlock::RemoveBlock(BlockReason::Of(&x));
    EXPECT_TRUE(TopBlock::IsBlock());
    EXPECT_TRUE(top->gameObject()->activeSelf());
    TopBlock::RemoveBlock(BlockReason::Of(&y));
    EXPECT_FALSE(TopBlock::IsBlock());
    EXPECT_FALSE(top->gameObject()->activeSelf());
    EXPECT_EQ(CancelCount(), 1);  // only switching on broadcasts
}

TEST_F(BlockerTest, TheThreeBlockersHoldTheirOwnReasons) {
    LoadingBlock* loading = MakeBlocker<LoadingBlock>();
    TeachBlock* teach = MakeBlocker<TeachBlock>();
    TopBlock* top = MakeBlocker<TopBlock>();
    LoadingBlock::AddBlock("loadScene:::MainMenu");
    EXPECT_TRUE(loading->gameObject()->activeSelf());
    EXPECT_FALSE(teach->gameObject()->activeSelf());
    EXPECT_FALSE(top->gameObject()->activeSelf());
    EXPECT_FALSE(TopBlock::IsBlock());
    // The text matches the reason held by LoadingBlock, but each blocker type has its own set, so
    // removing it from this one releases nothing there.
    TopBlock::RemoveBlock("loadScene:::MainMenu");
    EXPECT_TRUE(LoadingBlock::IsBlock());
}

TEST_F(BlockerTest, ReasonsAddedBeforeTheBlockerExistsHoldWhenItInitialises) {
    // Adding is a static call and works with no blocker object in existence; the reason just waits
    // in the set, and no touch is cancelled.
    TopBlock::AddBlock("MenuCanvas");
    EXPECT_EQ(CancelCount(), 0);
    TopBlock* top = MakeBlocker<TopBlock>();
    EXPECT_TRUE(top->gameObject()->activeSelf());
    EXPECT_EQ(CancelCount(), 0);  // it was active already: nothing changed
    TopBlock::RemoveBlock("MenuCanvas");
    EXPECT_FALSE(top->gameObject()->activeSelf());
}

// ---- confirm dialogs ----

class DialogTest : public UIKitFixture {
protected:
    // Builds the UI from the shipped configuration and menu canvas. The module is created
    // unactivated so that its configuration is set before FinishCreation and InitGameModule, and
    // the world is added for the tests that count pauses.
    UIModule* StartWithShippedData() {
        engine::GameObject* go = engine::GameObject::CreateUnactivated("UIModule");
        auto* ui = go->AddComponent<UIModule>();
        ui->SetUIConfig(UIConfig::Load("UI/UIConfig"));
        go->FinishCreation();
        ui->InitGameModule();
        engine::Assets::LoadNow<engine::Template>("MenuCanvas")->InstantiateOrThrow();
        engine::GameObject* w = engine::GameObject::Create("World");
        world = w->AddComponent<World>();
        Frame();
        return ui;
    }
    World* world = nullptr;
    // Runs frames until the page of that id is open.
    UICommonConfirmPage* WaitFor(UIModule* ui, E_UIPageType t) {
        // Gives up after ten frames. The result is null if the page is still not open or is of
        // another class, so callers assert on it.
        for (int i = 0; i < 10 && !ui->FindOpenedPage(t); ++i) Frame();
        return dynamic_cast<UICommonConfirmPage*>(ui->FindOpenedPage(t));
    }
};

TEST_F(DialogTest, EmptyTextsTakeTheirDefaultsAndAMissingCallbackHidesItsButton) {
    UIModule* ui = StartWithShippedData();
    UICommonConfirmPage::InitParam p;
    // The title and button texts stay empty and onCancel stays unset; the checks below look at
    // what the page does with each of these.
    p.text = "Sure?";
    p.onConfirm = [] {};
    auto task = ui->OpenPage<UICommonConfirmPage::InitParam>(E_UIPageType::UI_CommonConfirmPage, true, p);
    auto* page = dynamic_cast<UICommonConfirmPage*>(Await(task));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->titleTxt->text(), LanguageUtil::GetText("Title_Tips"));
    EXPECT_EQ(page->confirmText->text(), LanguageUtil::GetText("UI_Btn_Confirm"));
    EXPECT_EQ(page->cancelText->text(), LanguageUtil::GetText("UI_Btn_Cancel"));
    EXPECT_EQ(page->contentTxt->text(), "Sure?");
    EXPECT_TRUE(page->btnConfirm->gameObject()->activeSelf());
    EXPECT_FALSE(page->btnCancel->gameObject()->activeSelf());
    EXPECT_FALSE(page->imgConfirmAD->gameObject()->activeSelf());
}

TEST_F(DialogTest, ConfirmClosesThePageBeforeItsCallbackRuns) {
    UIModule* ui = StartWithShippedData();
    bool pageGoneAtCallback = false;
    int calls = 0;
    UICommonConfirmPage::InitParam p;
    p.onConfirm = [&] {
        // The lookup happens inside the callback, so it records the order: the page must already
        // be gone from the open pages at this moment.
        pageGoneAtCallback = ui->FindOpenedPage(E_UIPageType::UI_CommonConfirmPage) == nullptr;
        ++calls;
    };
    p.onCancel = [] {};
    auto task = ui->OpenPage<UICommonConfirmPage::InitParam>(E_UIPageType::UI_CommonConfirmPage, true, p);
    auto* page = dynamic_cast<UICommonConfirmPage*>(Await(task));
    ASSERT_NE(page, nullptr);
    page->btnConfirm->Click();
    EXPECT_TRUE(pageGoneAtCallback);
    EXPECT_EQ(calls, 1);
    page->OnClickConfirm();  // the callback was cleared after use
    EXPECT_EQ(calls, 1);
}

TEST_F(DialogTest, TheLossDialogHoldsOnePauseAndItsConfirmReleasesExactlyThatOne) {
    UIModule* ui = StartWithShippedData();
    int exits = 0, restarts = 0;
    // Counters take the place of the exit and restart hooks, so that confirming the loss dialog
    // does not act on the running process.
    UIKitHooks::Get().markExitGame = [&] { ++exits; };
    UIKitHooks::Get().restartGame = [&] { ++restarts; };
    world->SetIsPause(true);  // someone else's pause
    ASSERT_EQ(world->PauseCount(), 1);

    UICommonConfirmPage::InitParam other;
    other.onConfirm = [] {};
    // Opened without waiting; it is an unrelated page whose fate is checked after the loss dialog
    // is confirmed.
    ui->OpenPage<UICommonConfirmPage::InitParam>(E_UIPageType::UI_CommonConfirmPage, true, other).Forget();
    for (int i = 0; i < 3; ++i) UICommonConfirmPage::OpenNetDisconnectTipsPage();
    // One pause from above plus one for the dialog, although the loss was reported three times.
    // The pause is taken at once, before the page has had a frame to open.
    EXPECT_EQ(world->PauseCount(), 2);
    UICommonConfirmPage* dialog = WaitFor(ui, E_UIPageType::UI_CommonSystemConfirmPage);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ui->OpenedPages().size(), 2u);  // one loss dialog, the other confirm page
    EXPECT_TRUE(dialog->btnConfirm->gameObject()->activeSelf());
    EXPECT_FALSE(dialog->btnCancel->gameObject()->activeSelf());
    EXPECT_EQ(dialog->titleTxt->text(), LanguageUtil::GetText("ZYJZTS_1001"));

    dialog->btnConfirm->Click();
    // The count goes from 2 to 1: the dialog gives back its own pause, and the one set at the
    // start of the test remains.
    EXPECT_EQ(world->PauseCount(), 1);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(restarts, 1);
    // Confirming closes the unrelated page as well, not just the loss dialog.
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CommonConfirmPage), nullptr);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CommonSystemConfirmPage), nullptr);
    // With this flag cleared the next loss may take a pause again; while it was set, repeated
    // reports added none.
    EXPECT_FALSE(UICommonConfirmPage::NetDialogHoldsPause());

    // A later loss pauses once more.
    UICommonConfirmPage::OpenNetDisconnectTipsPage();
    // The remaining outside pause plus a new one for the second dialog.
    EXPECT_EQ(world->PauseCount(), 2);
}

// The connectivity check speaks through the UI kit: the second failed
// answer opens the loss dialog, a recovery shows the tip once.
TEST_F(DialogTest, TheNetworkCheckOpensTheLossDialogAndShowsTheRecoveryTip) {
    UIModule* ui = StartWithShippedData();
    // Requests are not sent anywhere: their callbacks are queued here, and the test decides when
    // each is answered and how.
    std::vector<std::function<void(bool)>> answers;
    NetworkCheckServices& net = NetworkCheckServices::Get();
    net.pingAddress = [] { return std::string("http://ping.invalid/"); };
    net.httpGet = [&](const std::string&, float, int, std::function<void(bool)> done) { answers.push_back(std::move(done)); };
    auto* check = engine::GameObject::Create("Net")->AddComponent<NetworkCheck>();
    // Waits up to 400 frames for the check to send a request, then answers the oldest one. A
    // failed ASSERT inside leaves the lambda only.
    auto answer = [&](bool ok) {
        for (int i = 0; i < 400 && answers.empty(); ++i) Frame();
        ASSERT_FALSE(answers.empty());
        // The callback is taken out of the list before it runs, because it may lead to a new
        // request that appends to the same list.
        auto done = std::move(answers.front());
        answers.erase(answers.begin());
        done(ok);
        // A few frames let the outcome reach the dialog or the tips before the test looks.
        Frame(3);
    };
    // The UI root's tips module (the game instance initialises it at start-up).
    UITipsModule* tips = UITipsModule::Instance();
    ASSERT_NE(tips, nullptr);
    tips->InitGameModule();
    // Collects the texts of the tips on show. Children that are switched off are skipped, and a
    // missing parent gives an empty list.
    auto visibleTips = [&] {
        std::vector<std::string> out;
        engine::Transform* shown = tips->parent.Get();
        for (int i = 0; shown && i < shown->childCount(); ++i) {
            UITips* tip = shown->GetChild(i)->gameObject()->GetComponent<UITips>();
            if (tip && tip->gameObject()->activeSelf() && tip->content) out.push_back(tip->content->text());
        }
        return out;
    };
    Frame();
    answer(false);  // the first answer is stored silently
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CommonSystemConfirmPage), nullptr);
    answer(false);
    UICommonConfirmPage* dialog = WaitFor(ui, E_UIPageType::UI_CommonSystemConfirmPage);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleTxt->text(), LanguageUtil::GetText("ZYJZTS_1001"));
    EXPECT_TRUE(dialog->btnConfirm->gameObject()->activeSelf());
    EXPECT_TRUE(UICommonConfirmPage::NetDialogHoldsPause());
    // This time nobody else has paused the world, so the dialog's pause is the only one.
    EXPECT_EQ(world->PauseCount(), 1);
    EXPECT_TRUE(visibleTips().empty());

    answer(true);
    EXPECT_TRUE(check->IsNetStatus());
    EXPECT_EQ(visibleTips(), std::vector<std::string>{LanguageUtil::GetText("网络已连接")});
    answer(true);  // further successes show nothing more
    // The size of 1 also needs the first tip to be still on show when the second success arrives.
    EXPECT_EQ(visibleTips().size(), 1u);
}

// ---- buttons ----

class ButtonTest : public UIKitFixture {
protected:
    // One event object serves the pointer calls of a test; its position matters where a release is
    // checked against the button's rectangle.
    engine::PointerEventData e;
};

TEST_F(ButtonTest, ATweenButtonClicksOnlyOnAReleaseAfterItsOwnPress) {
    engine::GameObject* go = engine::GameObject::Create("Btn");
    auto* btn = go->AddComponent<UITweenButton>();
    int clicks = 0;
    btn->onClick().AddListener([&] { ++clicks; });
    btn->OnPointerDown(e);
    // Leaving the button drops the press, so the release that follows finds nothing to complete.
    btn->OnPointerExit(e);
    btn->OnPointerUp(e);
    EXPECT_EQ(clicks, 0);
    btn->OnPointerDown(e);
    btn->OnPointerUp(e);
    EXPECT_EQ(clicks, 1);
    btn->Interactable(false);
    // A press on a disabled button is not remembered: enabling it before the release does not turn
    // the pair into a click.
    btn->OnPointerDown(e);
    btn->Interactable(true);
    btn->OnPointerUp(e);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, HoldingAQuarnButtonRepeatsItsLongClickOnScaledTime) {
    engine::GameObject* go = engine::GameObject::Create("Btn");
    go->AddComponent<engine::RectTransform>();
    auto* btn = go->AddComponent<QuarnButton>();
    int longs = 0, clicks = 0;
    btn->onLongClick.AddListener([&] { ++longs; });
    btn->onClick.AddListener([&] { ++clicks; });
    Frame(60, 1.0f / 60.0f);  // a second passes before the press
    btn->OnPointerDown(e);
    Frame();
    // The first long click comes on the first frame after the press, without waiting out the
    // interval.
    EXPECT_EQ(longs, 1);  // the first per-frame update of the press
    // These 29 frames are about 0.483 s since the first long click, just short of the 0.5 s
    // interval; the single frame below completes it.
    Frame(29);
    EXPECT_EQ(longs, 1);
    Frame(1);
    EXPECT_EQ(longs, 2);  // 0.5 s later
    // Repeating stops although the pointer is still down; the 60 frames that follow would
    // otherwise have room for two more.
    btn->StopClick();
    Frame(60);
    EXPECT_EQ(longs, 2);
    // Released outside its rectangle: no click.
    e.position = {5000, 5000};
    btn->OnPointerUp(e);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, ButtonStatesShowTheObjectsOfTheCurrentState) {
    engine::GameObject* go = engine::GameObject::Create("Btn");
    auto* a = engine::GameObject::Create("A", go->transform());
    auto* b = engine::GameObject::Create("B", go->transform());
    auto* extra = engine::GameObject::Create("Extra", go->transform());
    auto* btn = go->AddComponent<QuarnButton>();
    // a and b each stand in the first list of one state, and the other state hides them without
    // naming them. extra stands in the last list of state 0, which switches it off when that state
    // is entered.
    btn->ButtonStates = {{0, {a}, {}, {extra}}, {1, {b}, {extra}, {}}};
    btn->ChangeButtonState(1);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    EXPECT_TRUE(extra->activeSelf());
    btn->ChangeButtonState(0);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    EXPECT_FALSE(extra->activeSelf());
}

}  // namespace

// ---- tips ----

#include "engine/core/Time.h"
#include "framework/ui/UITips.h"

namespace {

class TipsTest : public UIKitFixture {
protected:
    // Builds the module's objects by hand: a switched-off tip with an image and a text, and an
    // empty parent for the tips on show. The parent is assigned before FinishCreation and
    // InitGameModule, so the module has it from the start.
    UITipsModule* MakeTips() {
        engine::GameObject* go = engine::GameObject::CreateUnactivated("Tips");
        auto* module = go->AddComponent<UITipsModule>();
        engine::GameObject* tip = engine::GameObject::Create("Tips", go->transform());
        tip->AddComponent<engine::RectTransform>();
        tip->AddComponent<engine::Image>();
        engine::GameObject* text = engine::GameObject::Create("Text", tip->transform());
        text->AddComponent<engine::Text>();
        tip->AddComponent<UITips>();
        tip->SetActive(false);
        engine::GameObject* shown = engine::GameObject::Create("Shown", go->transform());
        module->parent = shown->transform();
        go->FinishCreation();
        module->InitGameModule();
        return module;
    }
    // Adds up the active flags as 0 or 1, so tips under the parent that are switched off do not
    // count.
    static int Visible(UITipsModule* m) {
        int n = 0;
        engine::Transform* shown = m->parent.Get();
        for (int i = 0; i < shown->childCount(); ++i) n += shown->GetChild(i)->gameObject()->activeSelf();
        return n;
    }
};

TEST_F(TipsTest, ATipStaysItsTimeOnScaledClockThenReturnsToThePool) {
    UITipsModule* m = MakeTips();
    UITipsModule::ShowTips("你好", 3.0f);
    EXPECT_EQ(Visible(m), 1);
    // 170 frames are about 2.83 s, still inside the tip's 3 s; the 20 frames below bring it to
    // about 3.17 s.
    Frame(170, 1.0f / 60.0f);
    EXPECT_EQ(Visible(m), 1);
    Frame(20, 1.0f / 60.0f);
    EXPECT_EQ(Visible(m), 0);
    EXPECT_EQ(m->IdleCount(), 1);
}

TEST_F(TipsTest, TheShowTipsEventShowsATipAndNineTipsLeaveEightIdle) {
    UITipsModule* m = MakeTips();
    // The nine tips are shown with no frame in between, so none has expired and each needs an
    // object of its own.
    for (int i = 0; i < 9; ++i) EventModule::BroadCast<E_GameEvent::ShowTips>(std::string("tip"), 0.5f);
    EXPECT_EQ(Visible(m), 9);
    Frame(60, 1.0f / 60.0f);
    EXPECT_EQ(Visible(m), 0);
    // The 60 frames made a full second, twice the tips' time, so all nine have ended; the pool
    // keeps eight of them and not the ninth.
    EXPECT_EQ(m->IdleCount(), 8);
    // After the release the module no longer answers the event, so the same broadcast shows
    // nothing.
    m->ReleaseGameModule();
    EventModule::BroadCast<E_GameEvent::ShowTips>(std::string("tip"), 0.5f);
    EXPECT_EQ(Visible(m), 0);
}

}  // namespace

// ---- bottom menu ----

#include "framework/ui/BottomMenu.h"

namespace {

class BottomMenuTest : public UIKitFixture {
protected:
    UIModule* StartWithShippedData() {
        engine::GameObject* go = engine::GameObject::CreateUnactivated("UIModule");
        auto* ui = go->AddComponent<UIModule>();
        // The tabs' page classes live in the meta-game library: pages of this
        // library stand in for the two this test opens, under their ids.
        auto cfg = std::make_shared<UIConfig>(*UIConfig::Load("UI/UIConfig"));
        // cfg is a copy, so changing its references leaves the shipped configuration as loaded.
        // Each of the two ids is pointed at a small page tree placed in the asset cache under the
        // same address, so opening it needs no class from elsewhere.
        for (E_UIPageType t : {E_UIPageType::UI_StartPage, E_UIPageType::UI_CollectionPage}) {
            for (UIConfigInfo& info : cfg->m_configs)
                if (info.m_uiPageType == t) info.m_pageReference = Address(t);
            engine::Assets::AddCache(Address(t), std::make_shared<engine::Template>(Address(t), PageTree(PageSpec{t})));
        }
        // Init runs once the entries have their final references, and before the module receives
        // the configuration.
        cfg->Init();
        ui->SetUIConfig(cfg);
        go->FinishCreation();
        ui->InitGameModule();
        engine::Assets::LoadNow<engine::Template>("MenuCanvas")->InstantiateOrThrow();
        Frame();
        return ui;
    }
};

TEST_F(BottomMenuTest, OpeningTheMenuSelectsTheDefaultTabAndTabsSwapTheirPages) {
    UIModule* ui = StartWithShippedData();
    int refreshes = 0;
    // The event is raised once for each change of tab, so this count tells real selections from
    // repeated ones.
    auto l = GameEventDeliver<E_GameEvent::PlayerInfoUI_Refresh>::FromClosure([&] { ++refreshes; });
    EventModule::AddListener<E_GameEvent::PlayerInfoUI_Refresh>(l);
    auto task = ui->OpenPage(E_UIPageType::UI_MainBottomMenu, true);
    auto* page = dynamic_cast<UIMainBottomMenuPage*>(Await(task));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->bottomMenu, nullptr);
    BottomMenu* menu = page->bottomMenu;
    // The shipped bar starts on the start page (tab 2 of five).
    EXPECT_EQ(menu->m_index, 2);
    // The widths of a selected and an unselected tab; the checks on the widening further down use
    // the same two numbers.
    EXPECT_FLOAT_EQ(menu->on, 320);  // taken from tab 0's looks
    EXPECT_FLOAT_EQ(menu->off, 190);
    EXPECT_EQ(refreshes, 1);
    // The selection and its event were immediate; the tab's page needs a few frames to open.
    Frame(3);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_StartPage), nullptr);
    // A tab has two looks, fetched by the second argument: true for the selected one, false for
    // the other. Exactly one of them is active here.
    EXPECT_TRUE(menu->GetRect(2, true)->gameObject()->activeSelf());
    EXPECT_FALSE(menu->GetRect(2, false)->gameObject()->activeSelf());

    // Selecting the same tab changes nothing; another tab raises its event at once.
    menu->Select(2);
    EXPECT_EQ(refreshes, 1);
    // (The collection tab: its page is one this library builds.)
    menu->Select(4);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(menu->m_index, 4);
    // The width is animated, so right after the selection it has not reached 320; the 60 frames
    // further down, one second, are enough for it to finish.
    EXPECT_LT(menu->GetRect(4, true)->rect().width, 320.0f);  // still widening
    Frame(3);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_CollectionPage), nullptr);
    // The previous tab's page is closed as part of the swap, so the two are not left open
    // together.
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_StartPage), nullptr);
    Frame(60);
    EXPECT_NEAR(menu->GetRect(4, true)->rect().width, 320.0f, 0.01f);
    EXPECT_NEAR(menu->GetRect(2, false)->rect().width, 190.0f, 0.01f);

    // A tab beyond the page list moves the selection but opens nothing.
    page->pagePaths.resize(1);
    menu->Select(3);
    // The page list has been cut to one entry, so index 3 has no page. The event is still raised,
    // and the collection page stays open as there is nothing to replace it.
    EXPECT_EQ(refreshes, 3);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_CollectionPage), nullptr);

    // Closing the menu closes the page it opened.
    ui->ClosePage(page);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CollectionPage), nullptr);
}

}  // namespace

namespace {

TEST_F(BlockerTest, AMaskLetsClicksThroughItsOwnRectangleOnly) {
    engine::GameObject* go = engine::GameObject::Create("Mask");
    auto* rect = go->AddComponent<engine::RectTransform>();
    // The point (200, 200) is the mask's own position. (400, 400) is 200 away on both axes, more
    // than the whole size of 100, so it lies outside wherever the pivot is.
    rect->SetSizeDelta({100, 100});
    rect->transform()->SetPosition({200, 200, 0});
    auto* mask = go->AddComponent<UIMask>();
    EXPECT_FALSE(mask->IsRaycastLocationValid({200, 200}, nullptr));  // inside: passes through
    EXPECT_TRUE(mask->IsRaycastLocationValid({400, 400}, nullptr));   // outside: caught
    mask->SetEnabled(false);
    EXPECT_FALSE(mask->IsRaycastLocationValid({400, 400}, nullptr));  // disabled: every click passes
}

TEST_F(DialogTest, CancelClosesThePageAndRunsOnlyTheCancelCallback) {
    UIModule* ui = StartWithShippedData();
    int confirms = 0, cancels = 0;
    UICommonConfirmPage::InitParam p;
    // Both callbacks are set, so a click that ran the wrong one, or both, would show in the
    // counters.
    p.onConfirm = [&] { ++confirms; };
    p.onCancel = [&] { ++cancels; };
    p.showCancelAD = true;
    auto task = ui->OpenPage<UICommonConfirmPage::InitParam>(E_UIPageType::UI_CommonConfirmPage, true, p);
    auto* page = dynamic_cast<UICommonConfirmPage*>(Await(task));
    ASSERT_NE(page, nullptr);
    // The ad image on the cancel button follows showCancelAD, set in the parameters above.
    EXPECT_TRUE(page->imgCancelAD->gameObject()->activeSelf());
    page->btnCancel->Click();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(confirms, 0);
    // Cancelling closes the page just as confirming does.
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CommonConfirmPage), nullptr);
    page->OnClickConfirm();  // both callbacks were cleared
    EXPECT_EQ(confirms, 0);
}

}  // namespace
