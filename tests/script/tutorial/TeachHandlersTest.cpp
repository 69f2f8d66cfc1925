// The instruction handlers run by the tutorial module: variables, waits,
// blockers, pausing, reports, and the pages they open and wait for (a page
// that closed before its open completed, or could not open, ends the line
// with an error instead of hanging it).
#include "TeachFixture.h"

#include "framework/core/DataTableModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "script/PageHandlers.h"

#include <functional>

namespace teachtest {
namespace {

class TeachHandlersTest : public TeachFixture {
protected:
    // One always-true tutorial running `lines`.
    void Lines(const std::string& lines) {
        Start({{1, "T"}});
        Script("T", "1", lines);
        MakeTeach();
    }
    float Global(const std::string& name) { return teach->GetFloat(name); }
};

TEST_F(TeachHandlersTest, VariablesWaitsAndSuspension) {
    Lines("SetFloat Apple, 2\nSetFloat \"Pear\", Apple + 1\nSetFloat 7, 9\nSetArrFloat TeachState, 7, 5\n"
          "WaitTime 0\nSetFloat Step, 1\nWaitTime 0.5\nSetFloat Step, 2\nStartSuspend Go\nSetFloat Step, 3");
    Run(1);
    EXPECT_EQ(Global("Apple"), 2.0f);
    EXPECT_EQ(Global("Pear"), 3.0f) << "a quoted text names the variable";
    EXPECT_EQ(Global(""), 9.0f) << "a number names the variable with the empty name";
    EXPECT_EQ(State(7), 5);
    Run(2);
    EXPECT_EQ(Global("Step"), 1.0f) << "WaitTime 0 finishes at its first update";
    Run(10, 0.03f);
    EXPECT_EQ(Global("Step"), 1.0f) << "0.3 s of 0.5 s";
    Run(10, 0.03f);
    EXPECT_EQ(Global("Step"), 2.0f);
    EventModule::BroadCast<E_GameEvent::ScriptEndSuspend>(std::string("Other"));
    Run(1);
    EXPECT_EQ(Global("Step"), 2.0f);
    EventModule::BroadCast<E_GameEvent::ScriptEndSuspend>(std::string("Go"));
    Run(1);
    EXPECT_EQ(Global("Step"), 3.0f);
}

TEST_F(TeachHandlersTest, JumpsBlockersPauseAndReports) {
    FakeBattle battle;
    TeachBattle::Bind(&battle);
    Lines("IfNotGoTo 1, 2\nSetFloat Fell, 1\nShowTeachBlock 1\nShowTeachBlock 1\nShowTopBlock 1\nPauseGame 1\n"
          "WaitTime 0\nShowTeachBlock 0\nShowTopBlock 0\nPauseGame 0\nTeachReportData 10000\nTeachReportData 10010");
    Run(1);
    EXPECT_EQ(Global("Fell"), 1.0f) << "a true condition falls through";
    EXPECT_TRUE(TeachBlock::IsBlock());
    EXPECT_TRUE(TopBlock::IsBlock());
    EXPECT_EQ(battle.pauses, 1);
    analytics.calls.clear();
    Run(2);
    EXPECT_FALSE(TeachBlock::IsBlock()) << "two ons and one off: the reason is the shared handler";
    EXPECT_FALSE(TopBlock::IsBlock());
    EXPECT_EQ(battle.pauses, 0);
    EXPECT_EQ(analytics.calls, (std::vector<std::string>{"teach 10000", "guide 10000", "telvane guide guide1",
                                                          "teach 10010", "guide 10010"}))
        << "10010 gives the publisher nothing";
    EXPECT_EQ(TeachReport::LastTelvaneValue(), "");
    EXPECT_EQ(TeachReport::TelvaneGuideStep(10014), "guide7") << "the names do not follow the ids' order";
    EXPECT_EQ(TeachReport::TelvaneGuideStep(42), "42");

    battle.inBattle = false;  // the main menu
    TeachBattle::Bind(&battle);
    ScriptUtil::ScriptConfigs()["Script_T"] = ScriptConfig::Parse("T\n1\nPauseGame 1");
    EXPECT_TRUE(teach->Call(std::string("T")));
    EXPECT_EQ(battle.pauses, 0) << "PauseGame outside a battle does nothing";
}

TEST_F(TeachHandlersTest, BlockingTipWaitsForATapAfterItsCoolDown) {
    Lines("ShowTeachTips \"Teach_Tip_Test\", 1, 1, 150, 0.5\nSetFloat Done, 1\nClosePage 5001");
    Run(3);
    ASSERT_TRUE(PageOpen(E_UIPageType::UI_TeachTip));
    auto* tips = dynamic_cast<UITeachTipsPage*>(ui->FindOpenedPage(E_UIPageType::UI_TeachTip));
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->panel->anchoredPosition().y, tips->panels[1]->anchoredPosition().y) << "the prepared position 1";
    EXPECT_FALSE(tips->TryClose()) << "inside the cool-down";
    Run(2);
    EXPECT_EQ(Global("Done"), 0.0f);
    Run(40);
    EXPECT_TRUE(tips->TryClose());
    Run(3);
    EXPECT_EQ(Global("Done"), 1.0f) << "the close tag ended the waiting line";
    EXPECT_FALSE(PageOpen(E_UIPageType::UI_TeachTip));
}

TEST_F(TeachHandlersTest, NonBlockingPagesFinishOnceOpenAndClosePageClosesThem) {
    Lines("ShowTeachTips 1234, 0, 0, 150, 0\nSetFloat Next, 1\nWaitTime 0\nClosePage 5001\nSetFloat Closed, 1");
    Run(3);
    EXPECT_EQ(Global("Next"), 1.0f) << "block off: the line finished once the page opened";
    Run(2);
    EXPECT_EQ(Global("Closed"), 1.0f);
    EXPECT_FALSE(PageOpen(E_UIPageType::UI_TeachTip));
}

TEST_F(TeachHandlersTest, MaskPassesATapInTheHoleToItsTargetAndCloses) {
    Start({{1, "T"}});
    TapCounter* target = MakeTarget("Target", {300, 500}, {200, 100});
    Script("T", "1", "ShowMaskByPath \"MenuCanvas/Target\", 1, 1, 0.2, 0, 0, 0\nSetFloat Done, 1");
    MakeTeach();
    Run(5);
    auto* mask = dynamic_cast<UITeachMaskPage*>(ui->FindOpenedPage(E_UIPageType::UI_TeachMask));
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->target, target->gameObject());
    EXPECT_EQ(mask->maskParent->sizeDelta().x, 200.0f) << "the target's own size";
    EXPECT_EQ(mask->mask->sprite, UITeachMaskPage::kCircleSprite);
    EXPECT_TRUE(mask->finger->activeSelf());
    Tap({300, 500});
    Run(1);
    EXPECT_EQ(target->downs, 0) << "inside the click cool-down";
    EXPECT_TRUE(PageOpen(E_UIPageType::UI_TeachMask));
    Run(20);
    Tap({300, 500});
    Run(3);
    EXPECT_EQ(target->downs, 1);
    EXPECT_EQ(target->clicks, 1);
    EXPECT_FALSE(PageOpen(E_UIPageType::UI_TeachMask));
    EXPECT_EQ(Global("Done"), 1.0f);
}

// The hole follows a target laid out after the mask found it; a target that
// goes away closes the mask and the line goes on.
TEST_F(TeachHandlersTest, MaskFollowsItsTargetAndClosesWhenItGoesAway) {
    Start({{1, "T"}});
    TapCounter* target = MakeTarget("Target", {300, 500}, {0, 0});  // not laid out yet
    Script("T", "1", "ShowMaskByPath \"MenuCanvas/Target\", 1, 0, 0.2, 0, 0, 0\nSetFloat Done, 1");
    MakeTeach();
    Run(5);
    auto* mask = dynamic_cast<UITeachMaskPage*>(ui->FindOpenedPage(E_UIPageType::UI_TeachMask));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(Global("Done"), 0.0f) << "a blocking mask holds its line";
    auto* rt = target->gameObject()->GetComponent<engine::RectTransform>();
    rt->SetSizeDelta({200, 100});
    rt->SetAnchoredPosition({400, 600});
    Run(2);
    EXPECT_EQ(mask->maskParent->sizeDelta().x, 200.0f) << "the size the target got later";
    EXPECT_EQ(mask->maskParent->anchoredPosition().x, 400.0f);
    engine::DestroyImmediate(target->gameObject());
    Run(3);
    EXPECT_FALSE(PageOpen(E_UIPageType::UI_TeachMask));
    EXPECT_EQ(Global("Done"), 1.0f);
}

TEST_F(TeachHandlersTest, MaskWhoseTargetIsNeverFoundClosesAndTheLineGoesOn) {
    Lines("ShowMaskByPath \"MenuCanvas/Nowhere\", 1, 0, 0, 0, 100, 100\nSetFloat Done, 1");
    Run(3);
    EXPECT_TRUE(PageOpen(E_UIPageType::UI_TeachMask));
    Run(120);
    EXPECT_FALSE(PageOpen(E_UIPageType::UI_TeachMask));
    EXPECT_EQ(Global("Done"), 1.0f);
}

// A blocking hole nobody can tap does not hold the screen: a target that is
// hidden, and the tutorial's own blocker held over the mask (the old tower
// page lesson's trap), close the mask after its short grace and the line goes
// on; a target that only needs a moment (laid out late) keeps it.
TEST_F(TeachHandlersTest, AMaskWhoseHoleCannotBeTappedClosesAfterItsGrace) {
    struct Case {
        const char* name;
        std::function<void(TapCounter&)> spoil;
    };
    const Case cases[] = {
        {"hidden target", [](TapCounter& t) { t.gameObject()->SetActive(false); }},
        {"tutorial blocker", [](TapCounter&) { TeachBlock::AddBlock("test"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Start({{1, "T"}});
        TapCounter* target = MakeTarget("Target", {300, 500}, {200, 100});
        Script("T", "1", "ShowMaskByPath \"MenuCanvas/Target\", 1, 0, 0, 0, 0, 0\nSetFloat Done, 1");
        MakeTeach();
        Run(5);
        auto* mask = dynamic_cast<UITeachMaskPage*>(ui->FindOpenedPage(E_UIPageType::UI_TeachMask));
        ASSERT_NE(mask, nullptr);
        ASSERT_TRUE(mask->Tappable());
        c.spoil(*target);
        Run(30);  // half the grace
        EXPECT_TRUE(PageOpen(E_UIPageType::UI_TeachMask));
        Run(40);
        EXPECT_FALSE(PageOpen(E_UIPageType::UI_TeachMask)) << "no way on through the hole: the mask goes";
        Run(2);
        EXPECT_EQ(Global("Done"), 1.0f);
        TeachBlock::ResetReasons();
    }
}

// The tip's own texts come from the language table: a tip that a tap closes
// shows its hint and its button, whose tap closes it once its wait is over; a
// tip beside a step shows neither. A tip shown with a mask stays above it.
TEST_F(TeachHandlersTest, TipsShowTheirHintAndButtonOnlyWhenATapClosesThem) {
    Start({{1, "T"}});
    MakeTarget("Target", {300, 500}, {200, 100});
    Script("T", "1",
           "ShowTeachTips \"Teach_Tip_Test\", 1, 2, 150, 0.5\nShowTeachTips \"Teach_Tip_Step\", 0, 1, 0, 0\n"
           "ShowMaskByPath \"MenuCanvas/Target\", 1, 0, 0, 0, 0, 0\nSetFloat Done, 1");
    MakeTeach();
    Run(3);
    auto* tips = dynamic_cast<UITeachTipsPage*>(ui->FindOpenedPage(E_UIPageType::UI_TeachTip));
    ASSERT_NE(tips, nullptr);
    ASSERT_NE(tips->okButton, nullptr);
    EXPECT_TRUE(tips->hint->gameObject()->activeSelf());
    EXPECT_TRUE(tips->okButton->gameObject()->activeSelf());
    EXPECT_EQ(tips->hint->text(), LanguageUtil::GetText(UITeachTipsPage::kTapHintKey));
    EXPECT_EQ(tips->okLabel->text(), LanguageUtil::GetText(UITeachTipsPage::kOkKey));
    EXPECT_EQ(tips->panel->sizeDelta(), tips->panels[2]->sizeDelta()) << "the panel takes its position's size";
    tips->okButton->onClick.Invoke();
    Run(1);
    EXPECT_TRUE(PageOpen(E_UIPageType::UI_TeachTip)) << "inside its wait the button does nothing";
    Run(40);
    tips->okButton->onClick.Invoke();
    Run(8);
    tips = dynamic_cast<UITeachTipsPage*>(ui->FindOpenedPage(E_UIPageType::UI_TeachTip));
    ASSERT_NE(tips, nullptr) << "the second tip";
    EXPECT_EQ(tips->param.content, "Teach_Tip_Step");
    EXPECT_FALSE(tips->hint->gameObject()->activeSelf()) << "a tip beside a step has no tap-to-go-on line";
    EXPECT_FALSE(tips->okButton->gameObject()->activeSelf());
    UIPageBase<>* mask = ui->FindOpenedPage(E_UIPageType::UI_TeachMask);
    ASSERT_NE(mask, nullptr);
    EXPECT_GT(tips->transform()->GetSiblingIndex(), mask->transform()->GetSiblingIndex()) << "the tip above the mask's shade";
}

TEST_F(TeachHandlersTest, DragTowerWaitsForTheDropOnItsCell) {
    FakeBattle battle;
    battle.boardReady = false;  // the page opens as the level starts, before its board
    TeachBattle::Bind(&battle);
    std::vector<CellIndex> targets;
    auto listen = GameEventDeliver<E_GameEvent::SetTeachTargetIndex>::FromClosure(
        [&](const CellIndex& c) { targets.push_back(c); });
    EventModule::AddListener<E_GameEvent::SetTeachTargetIndex>(listen);
    Lines("ShowTeachDragTower \"\", 0, 0, 3, 4\nSetFloat Done, 1");
    Run(3);
    auto* drag = dynamic_cast<UITeachDragTowerPage*>(ui->FindOpenedPage(E_UIPageType::UI_TeachDragTower));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(targets, (std::vector<CellIndex>{{3, 4}}));
    EXPECT_FALSE(drag->end->gameObject()->activeSelf()) << "no board, no marker yet";
    battle.boardReady = true;
    Run(1);
    EXPECT_TRUE(drag->end->gameObject()->activeSelf()) << "marked once the board has the cell";
    EXPECT_EQ(drag->end->anchoredPosition().x, 450.0f);
    EXPECT_EQ(drag->start->anchoredPosition().y, 350.0f);
    // The battle camera settles after the page opened: the marker follows the cell.
    const float endY = drag->end->anchoredPosition().y;
    battle.boardShiftY = -50.0f;
    Run(1);
    EXPECT_EQ(drag->end->anchoredPosition().y, endY - 50.0f);
    EventModule::BroadCast<E_GameEvent::TeachFail>();
    Run(2);
    EXPECT_TRUE(PageOpen(E_UIPageType::UI_TeachDragTower)) << "a wrong cell keeps the page";
    EXPECT_EQ(Global("Done"), 0.0f);
    EventModule::BroadCast<E_GameEvent::TeachSuccess>();
    Run(3);
    EXPECT_FALSE(PageOpen(E_UIPageType::UI_TeachDragTower));
    EXPECT_EQ(Global("Done"), 1.0f);
    EventModule::RemoveListener<E_GameEvent::SetTeachTargetIndex>(listen);
}

// A drag-tower page whose target cell the board never shows (no battle, a
// cell off the board) closes after its grace instead of holding the lesson.
TEST_F(TeachHandlersTest, ADragTowerPageWhoseCellIsNeverOnTheBoardCloses) {
    FakeBattle battle;
    battle.boardReady = false;
    TeachBattle::Bind(&battle);
    Lines("ShowTeachDragTower \"\", 0, 0, 3, 4\nSetFloat Done, 1");
    Run(60 * 4);
    EXPECT_TRUE(PageOpen(E_UIPageType::UI_TeachDragTower)) << "waits for a board that comes late";
    Run(60 * 2);
    EXPECT_FALSE(PageOpen(E_UIPageType::UI_TeachDragTower));
    Run(2);
    EXPECT_EQ(Global("Done"), 1.0f);
}

// Table: a page that closes inside its open and one the page manager cannot
// open both end their line with an error; the tutorial stops there.
TEST_F(TeachHandlersTest, APageThatClosedBeforeItsOpenCompletedOrCouldNotOpenEndsTheLineWithAnError) {
    struct Case {
        std::string line;
        std::string why;
    };
    for (const Case& c : {Case{"OpenPage 21500", "closed before its open completed"},
                          Case{"OpenPage 20400", "could not be opened"}}) {
        SCOPED_TRACE(c.line);
        TearDown();
        SetUp();
        Lines(c.line + "\nSetFloat After, 1");
        savetest::LogLines log;  // captured at the call: the logger's worker writes later
        Run(5);
        EXPECT_TRUE(teach->Script().End()) << "the tutorial stopped instead of hanging";
        EXPECT_EQ(Global("After"), 0.0f);
        EXPECT_TRUE(log.HasError(c.why));
        EXPECT_TRUE(log.HasError("tutorial T stopped"));
    }
}

}  // namespace
}  // namespace teachtest
