// The action player in integer milliseconds.
#include "tests/actions/ActionsFixture.h"

using namespace actions_test;

namespace {
using Strings = std::vector<std::string>;

class ActionStatusTest : public ActionsTest {
protected:
    // A failed ASSERT_TRUE returns from this helper only, so the calling test is marked failed but
    // still runs its remaining lines.
    void Load(const std::vector<std::string>& actions, const std::string& group = "G") {
        std::string error;
        ASSERT_TRUE(PropertyMgr::Instance().ReadActionFile(group, FileJson(actions), &error)) << error;
    }
};
}  // namespace

// Update takes float seconds while events count whole milliseconds, so the fraction has to be
// carried from frame to frame. Cutting each frame on its own would give 16 four times and lose 2
// ms over these four frames.
TEST_F(ActionStatusTest, FramesOfAFractionalLengthGiveWholeMillisecondStepsThatAddUpToTheClock) {
    Load({ActionJson("Run", 100000, {Span("s", 0, 100000)})});
    auto p = MakePlayer("G");
    ASSERT_TRUE(p->ChangeAction("Run"));
    TakeJournal();
    for (int i = 0; i < 4; ++i) p->Update(0.0167f);
    // The running sum is 16.7, 33.4, 50.1 and 66.8 ms, cut to 16, 33, 50 and 66; each Update gets
    // the difference to the cut sum before it.
    EXPECT_EQ(TakeJournal(), (Strings{"s.Update:16", "s.Update:17", "s.Update:17", "s.Update:16"}));
    EXPECT_EQ(p->CurrentActionTime(), 66);

    // Both scales multiply the advance; a frozen player's frames are lost.
    p->SetTimeScale(2.0f);
    p->Update(0.01f);
    EXPECT_EQ(p->CurrentActionTime(), 86);
    p->SetRestrictFrozen(true);
    EXPECT_FALSE(p->CanMove);
    for (int i = 0; i < 10; ++i) p->Update(0.01f);
    EXPECT_EQ(p->CurrentActionTime(), 86) << "frozen: the action does not move";
    p->SetRestrictFrozen(false);
    EXPECT_TRUE(p->CanMove);
    // Only this frame's 20 ms are added, 86.8 to 106.8. With the ten frozen frames made up, the
    // time would be 306.
    p->Update(0.01f);
    EXPECT_EQ(p->CurrentActionTime(), 106) << "the frozen frames are not made up";

    // No action: the clock does not move either.
    p->StopAction();
    const float clock = p->TotalTime();
    p->Update(1.0f);
    EXPECT_EQ(p->TotalTime(), clock);
}

TEST_F(ActionStatusTest, EventsFireInStoredOrderWhenTheActionTimePassesThem) {
    // Stored 300 before 100: the later one holds the earlier back. 1000 fires
    // in the finishing step, 1001 never.
    Load({ActionJson("A", 1000, {Event("e0", 0), Event("e300", 300), Event("e100", 100), Event("e1000", 1000),
                                 Event("e1001", 1001)})});
    auto p = MakePlayer("G");
    ASSERT_TRUE(p->ChangeAction("A"));
    EXPECT_EQ(TakeJournal(), (Strings{"e0.Execute"})) << "time-0 events fire within ChangeAction";
    // At 150 the time of e100 has passed, but e300 stands before it and is not due yet, so neither
    // fires.
    p->TickAction(150);
    EXPECT_TRUE(TakeJournal().empty());
    p->TickAction(150);
    EXPECT_EQ(TakeJournal(), (Strings{"e300.Execute", "e100.Execute"}));
    // The step is cut to the 700 ms left, which reaches e1000 exactly; an event at the action's
    // very end still fires.
    p->TickAction(5000);
    EXPECT_EQ(TakeJournal(), (Strings{"e1000.Execute"}));
    EXPECT_TRUE(p->ActionFinish());
    EXPECT_EQ(p->CurrentActionTime(), 1000) << "clamped to the action's length";
    p->TickAction(100);
    EXPECT_TRUE(TakeJournal().empty()) << "a finished action without a default action fires nothing new";
    EXPECT_EQ(p->ActiveAction()->Name, "A") << "and stays active";
}

// A duration event's progress is the sum of the steps it was given, not the action time less its
// trigger time. While the progress is at most the span, the event gets an Update; the first step
// that takes it past the span brings Exit instead.
TEST_F(ActionStatusTest, DurationEventsEnterUpdateWhileInTheirSpanAndExitOnce) {
    Load({ActionJson("A", 1000, {Span("d50", 100, 50), Span("z", 100, 0)}),
          ActionJson("Zero", 1000, {Span("z0", 0, 0)})});
    auto p = MakePlayer("G");
    ASSERT_TRUE(p->ChangeAction("A"));
    TakeJournal();
    for (int i = 0; i < 6; ++i) p->TickAction(16);  // time 96
    EXPECT_TRUE(TakeJournal().empty());
    p->TickAction(16);  // 112: both fire, take the whole step
    // Time 112 is only 12 ms past the trigger, yet progress starts at 16. That is within 50 for
    // d50 but past 0 for z, so z exits in the step it entered.
    EXPECT_EQ(TakeJournal(), (Strings{"d50.Enter", "z.Enter", "d50.Update:16", "z.Exit"}))
        << "a zero-length event fired in a 16 ms step exits without an Update";
    p->TickAction(16);
    p->TickAction(16);
    EXPECT_EQ(TakeJournal(), (Strings{"d50.Update:16", "d50.Update:16"}));
    p->TickAction(16);
    EXPECT_EQ(TakeJournal(), (Strings{"d50.Exit"})) << "progress 64 is past the span of 50";
    EXPECT_TRUE(p->RunningEvents().empty());

    // Fired by ChangeAction with a step of 0: an Update with 0, the exit next step.
    ASSERT_TRUE(p->ChangeAction("Zero"));
    EXPECT_EQ(TakeJournal(), (Strings{"z0.Enter", "z0.Update:0"}));
    p->TickAction(16);
    EXPECT_EQ(TakeJournal(), (Strings{"z0.Exit"}));
}

// Spans of 10000 are longer than the actions that hold them, so no event runs out by itself: each
// Exit comes from the end of its action.
TEST_F(ActionStatusTest, EveryEnteredEventIsExitedWhateverEndsItsAction) {
    // Running events end with their action: at its end (before the default
    // action starts), on an interrupt (before the exit events), on a change of
    // action, on StopAction and on Dispose.
    Load({ActionJson("Long", 500, {Span("a", 0, 10000), Span("b", 0, 10000)}, {}, "Next"),
          ActionJson("Next", 1000, {Span("n", 0, 10000)}),
          ActionJson("Hit", 1000, {Span("h", 0, 10000)}, {Interrupt("toNext", "Next", 100)},
                     "", R"(, "ExitDefs": [)" + Event("exitdef", 0) + "]"),
          ActionJson("Other", 1000)});
    auto p = MakePlayer("G");
    ASSERT_TRUE(p->ChangeAction("Long"));
    TakeJournal();
    // The step of 600 is cut to the 500 that Long has, and the other 100 ms are not passed on: n
    // gets an Update with 0.
    p->TickAction(600);
    EXPECT_EQ(TakeJournal(), (Strings{"a.Update:500", "b.Update:500", "a.Exit", "b.Exit", "n.Enter", "n.Update:0"}));
    EXPECT_EQ(p->ActiveAction()->Name, "Next");
    EXPECT_EQ(p->lastActionID(), "id_Long");

    ASSERT_TRUE(p->ChangeAction("Hit"));
    EXPECT_EQ(TakeJournal(), (Strings{"n.Exit", "h.Enter", "h.Update:0"})) << "changing exits the old events";
    // The running event gets its full step before the interrupt armed at 100 takes effect; then h
    // exits, the exit event runs, and only then does Next enter its own.
    p->TickAction(100);
    EXPECT_EQ(TakeJournal(), (Strings{"h.Update:100", "h.Exit", "exitdef.Execute", "n.Enter", "n.Update:0"}));

    ASSERT_TRUE(p->ChangeAction("Next"));  // a replay of the same action starts clean
    EXPECT_EQ(TakeJournal(), (Strings{"n.Exit", "n.Enter", "n.Update:0"}));
    EXPECT_EQ(LogCount("已存在"), 0u);
    p->StopAction();
    EXPECT_EQ(TakeJournal(), (Strings{"n.Exit"}));
    EXPECT_TRUE(p->ActionIsEmpty());

    std::shared_ptr<TestUnit> unit;
    auto q = MakePlayer("G", &unit, "second");
    ASSERT_TRUE(q->ChangeAction("Next"));
    TakeJournal();
    q->Dispose();
    EXPECT_EQ(TakeJournal(), (Strings{"n.Exit"}));
    EXPECT_EQ(unit->disposals, 1);
    q->Dispose();
    EXPECT_EQ(unit->disposals, 1) << "disposing twice disposes the owner once";
    EXPECT_FALSE(q->ChangeAction("Next"));
}

TEST_F(ActionStatusTest, AFinishThatStartsADefaultActionDuringARelease) {
    // The release of a unit finishes its action, whose default action enters
    // its time-0 events, and then resets the player: those are exited too.
    Load({ActionJson("Skill", 1000, {Span("s", 0, 5000)}, {}, "Idle"), ActionJson("Idle", 2000, {Span("i", 0, 5000)})});
    auto p = MakePlayer("G");
    ASSERT_TRUE(p->ChangeAction("Skill"));
    TakeJournal();
    // Ends Skill before its length is reached and starts Idle inside the call, so i is already
    // running when Reset comes.
    p->ProcessActionFinish();
    p->Reset();
    p->Dispose();
    EXPECT_EQ(TakeJournal(), (Strings{"s.Exit", "i.Enter", "i.Update:0", "i.Exit"}));
}

TEST_F(ActionStatusTest, InterruptsArmAtTheirTimeTakeBitsInOrderAndTheFirstPassingOneFires) {
    // Two enabled interrupts, the first armed at 500, the second at 0 but
    // with no condition that passes; a disabled one takes no bit.
    Load({ActionJson("A", 2000, {}, {Interrupt("late", "B", 500), Interrupt("off", "C", 0, false),
                                     Interrupt("never", "C", 0, true, "", "[]")}),
          ActionJson("B", 1000, {Event("b", 0)}), ActionJson("C", 1000, {Event("c", 0)})});
    auto p = MakePlayer("G");
    // The bits are read before the first TickAction, as the reset left them. late has bit 0 and
    // never has bit 1, because off stands between them without taking one.
    ASSERT_TRUE(p->ChangeAction("A", -1));
    EXPECT_TRUE(p->GetInterruptEnabled(0)) << "a reset arms every enabled interrupt's bit";
    EXPECT_TRUE(p->GetInterruptEnabled(1));
    EXPECT_FALSE(p->GetInterruptEnabled(2)) << "the disabled one takes no bit";
    // At 100, late is below its 500 and loses its bit, while never is past its 0 and keeps it. An
    // armed bit alone fires nothing; the conditions decide.
    p->TickAction(100);
    EXPECT_FALSE(p->GetInterruptEnabled(0)) << "the step clears the bit before its time";
    EXPECT_TRUE(p->GetInterruptEnabled(1)) << "the next enabled interrupt has bit 1";
    EXPECT_EQ(p->ActiveAction()->Name, "A") << "an empty list fails when one condition must pass";
    p->TickAction(400);
    EXPECT_EQ(p->ActiveAction()->Name, "B");
    EXPECT_EQ(TakeJournal(), (Strings{"b.Execute"}));
    EXPECT_EQ(LogCount("[QX] 动作打断触发 InterruptID: late 当前动作:A @Frame:"), 1u);
}

TEST_F(ActionStatusTest, InterruptConditionsAndTheSkillBinding) {
    // The last argument of Interrupt asks for all conditions to pass; without it, one must. On the
    // empty list the first rule holds and the second fails, so AllEmpty fires where the interrupt
    // never in the test above did not.
    Load({ActionJson("AllEmpty", 1000, {}, {Interrupt("all", "T", 0, true, "", "[]", true)}),
          ActionJson("Bound", 1000, {}, {Interrupt("bound", "T", 0, true, R"(, "mBindActiveSkillId": true)")}),
          ActionJson("Finished", 100, {}, {Interrupt("late", "T", 300, true, "", "[]", true)}),
          ActionJson("T", 1000, {Event("t", 0)})});
    auto p = MakePlayer("G");
    ASSERT_TRUE(p->ChangeAction("AllEmpty"));
    EXPECT_EQ(p->ActiveAction()->Name, "T") << "all of no conditions pass: fires at time 0 within the change";
    ASSERT_TRUE(p->ChangeAction("Bound"));
    p->TickAction(500);
    EXPECT_EQ(p->ActiveAction()->Name, "Bound") << "bound to a skill release that never happens";
    // Armed interrupts stay checked after a finish without a default action
    // (here the finished action's time is 100, below the interrupt's 300: never).
    ASSERT_TRUE(p->ChangeAction("Finished"));
    for (int i = 0; i < 5; ++i) p->TickAction(100);
    EXPECT_EQ(p->ActiveAction()->Name, "Finished");
}

namespace {
// A condition the test switches.
struct Toggle final : InterruptCondition {
    // Static, so one switch reaches every instance, clones included: the test can flip it without
    // holding the object that the player checks.
    static inline bool pass = false;
    EInterruptType InterruptType() const override { return EInterruptType::EIT_AlwayTRUE; }
    std::unique_ptr<InterruptCondition> Clone() const override { return std::make_unique<Toggle>(); }
    bool CheckInterrupt(Unit*) override { return pass; }
    std::string DebugName() const override { return "toggle"; }
    void Deserialize(const Json*) override {}
    void Serialize(JsonWriter&) const override {}
};
}  // namespace

TEST_F(ActionStatusTest, AFinishedActionKeepsCheckingItsArmedInterrupts) {
    Load({ActionJson("A", 100, {}, {Interrupt("go", "T", 100, true, "", "[]")}), ActionJson("T", 1000)});
    // The loaded definition itself is changed, before the player is made. The checkedActor check
    // below relies on the player testing this same object and not a copy.
    auto action = PropertyMgr::Instance().GetAction("G", "A");
    auto* interrupt = dynamic_cast<ActionInterrupt*>(action->InterruptList[0]->EventData());
    ASSERT_NE(interrupt, nullptr);
    interrupt->ConditionList.push_back(std::make_unique<Toggle>());
    Toggle::pass = false;
    auto p = MakePlayer("G");
    ASSERT_TRUE(p->ChangeAction("A"));
    // 200 is clamped to the length of 100, which is also the interrupt's time, so the finishing
    // step arms it; with the switch off it cannot fire.
    p->TickAction(200);
    EXPECT_EQ(p->ActiveAction()->Name, "A");
    EXPECT_TRUE(p->ActionFinish());
    EXPECT_TRUE(p->GetInterruptEnabled(0)) << "armed at the end and stays armed";
    p->TickAction(16);
    EXPECT_EQ(p->ActiveAction()->Name, "A");
    Toggle::pass = true;
    p->TickAction(16);
    EXPECT_EQ(p->ActiveAction()->Name, "T") << "checked again in a later step";
    EXPECT_EQ(interrupt->checkedActor(), p->Owner()->GetActor()) << "checked for the player's actor";
    Toggle::pass = false;
}

TEST_F(ActionStatusTest, AnInterruptToAMissingActionLogsOnceAndDoesNotFire) {
    Load({ActionJson("A", 5000, {Span("a", 0, 10000)}, {Interrupt("broken", "Nowhere", 0), Interrupt("ok", "B", 300)}),
          ActionJson("B", 1000, {Event("b", 0)})});
    auto p = MakePlayer("G");
    ASSERT_TRUE(p->ChangeAction("A"));
    for (int i = 0; i < 5; ++i) p->TickAction(50);
    EXPECT_EQ(p->ActiveAction()->Name, "A");
    // The running event a has to survive, so the target must be found before anything of the old
    // action is exited.
    Strings j = TakeJournal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "a.Exit"), 0) << "nothing exits for an interrupt that does not fire";
    EXPECT_EQ(LogCount("动作打断目标不存在 InterruptID: broken"), 1u) << "logged once, not every step";
    p->TickAction(100);  // 350: the later interrupt still fires
    EXPECT_EQ(p->ActiveAction()->Name, "B");
}

TEST_F(ActionStatusTest, AnUnknownActionLeavesTheOldOneWhereItWas) {
    Load({ActionJson("A", 1000, {Span("a", 0, 5000)})});
    auto p = MakePlayer("G");
    ASSERT_TRUE(p->ChangeAction("A"));
    p->TickAction(250);
    TakeJournal();
    // The name has to be resolved before the old action is touched; a refused change leaves its
    // events and its time alone.
    EXPECT_FALSE(p->ChangeAction("Nope"));
    EXPECT_FALSE(p->ChangeAction(""));
    EXPECT_EQ(LogCount("Action ID 是空的"), 1u);
    EXPECT_TRUE(TakeJournal().empty()) << "nothing of the old action was exited";
    p->TickAction(50);
    EXPECT_EQ(p->CurrentActionTime(), 300);
    EXPECT_EQ(TakeJournal(), (Strings{"a.Update:50"}));
    EXPECT_FALSE(p->HasAction("Nope"));
    EXPECT_TRUE(p->HasAction("A"));
}

TEST_F(ActionStatusTest, AChainOfZeroLengthActionsIsCutAndLogged) {
    // Through default actions, and through interrupts armed at time 0.
    Load({ActionJson("P", 0, {Event("p", 0)}, {}, "Q"), ActionJson("Q", 0, {Event("q", 0)}, {}, "P"),
          ActionJson("X", 10, {}, {Interrupt("back", "Y", 0)}), ActionJson("Y", 10, {}, {Interrupt("forth", "X", 0)})});
    auto p = MakePlayer("G");
    EXPECT_TRUE(p->ChangeAction("P"));
    // Each action in the loop fires exactly one event when it starts, so the journal's size is the
    // number of actions started.
    Strings j = TakeJournal();
    EXPECT_EQ(j.size(), static_cast<size_t>(ActionStatus::kMaxSwitchesPerStep));
    EXPECT_EQ(LogCount("动作切换过多"), 1u);
    p->Update(0.016f);  // the frame goes on: one more bounded run
    EXPECT_EQ(TakeJournal().size(), static_cast<size_t>(ActionStatus::kMaxSwitchesPerStep));

    auto q = MakePlayer("G", nullptr, "other");
    EXPECT_TRUE(q->ChangeAction("X"));
    EXPECT_FALSE(q->ActionIsEmpty());
    q->TickAction(5);
    // The first player ran into the limit twice and the second did so as well, yet the total is 2:
    // a player's repeated cuts are not logged again.
    EXPECT_EQ(LogCount("动作切换过多"), 2u);
}

TEST_F(ActionStatusTest, AnEventThatReleasesItsUnitEndsTheStepCleanly) {
    // A kill inside an Update: the owner drops (finish, reset, dispose) the
    // player from inside the call. Nothing of the old lists is touched again.
    Load({ActionJson("A", 1000, {Span("k", 0, 1000), Span("other", 0, 1000), Event("later", 600)}, {}, "Idle"),
          ActionJson("Idle", 1000, {Span("i", 0, 1000)})});
    std::shared_ptr<TestUnit> unit;
    auto p = MakePlayer("G", &unit);
    ASSERT_TRUE(p->ChangeAction("A"));
    std::weak_ptr<ActionStatus> weak = p;
    Hooks()["k.Update"] = [&p] {
        if (p->CurrentActionTime() < 100) return;
        // Takes over the test's own reference, which ends with this hook while TickAction is still
        // on the stack.
        std::shared_ptr<ActionStatus> dropped = std::move(p);
        dropped->ProcessActionFinish();
        dropped->Reset();
        dropped->Dispose();
    };
    TakeJournal();
    // The temporary from lock() holds the player until the whole statement ends. A call through p
    // would lose its owner halfway, when the hook empties p.
    weak.lock()->TickAction(50);
    EXPECT_EQ(TakeJournal(), (Strings{"k.Update:50", "other.Update:50"}));
    weak.lock()->TickAction(500);
    // other gets no Update in this step: k ran first and its hook had already exited both. The
    // time is 550, so the event at 600 was not due either; Idle came and went inside the hook.
    EXPECT_EQ(TakeJournal(), (Strings{"k.Update:500", "k.Exit", "other.Exit", "i.Enter", "i.Update:0", "i.Exit"}))
        << "the later event never fires and nothing runs twice";
    EXPECT_TRUE(weak.expired()) << "the player was freed once the step returned";
    EXPECT_EQ(unit->disposals, 1);
}

TEST_F(ActionStatusTest, FlagsComeFromTheActionAndTheRestrictions) {
    Load({ActionJson("A", 1000)});
    auto p = MakePlayer("G");
    EXPECT_FALSE(p->CanHit) << "all false while idle";
    ASSERT_TRUE(p->ChangeAction("A"));
    EXPECT_TRUE(p->CanMove);
    EXPECT_TRUE(p->CanHit);
    p->SetRestrictMove(true);
    EXPECT_FALSE(p->CanMove);
    p->SetRestrictMove(false);
    EXPECT_TRUE(p->CanMove);
    p->SetRestrictHit(true);
    EXPECT_FALSE(p->CanHit);
    p->SetRestrictFrozen(true);
    ASSERT_TRUE(p->ChangeAction("A"));
    EXPECT_FALSE(p->CanMove) << "a new action keeps a frozen player from moving";
    EXPECT_FALSE(p->CanRotate);
    // 33 modulo 32 is 1. The action has no interrupts, so nothing else here could have set that
    // bit.
    p->EnableActionInterrupt(33, true);
    EXPECT_TRUE(p->GetInterruptEnabled(1)) << "bit index modulo 32";
}

TEST_F(ActionStatusTest, AnExitThatChangesTheActionStillExitsTheOthersOnce) {
    Load({ActionJson("A", 1000, {Span("x", 0, 10), Span("y", 0, 10), Span("z", 0, 500)}), ActionJson("B", 1000)});
    auto p = MakePlayer("G");
    ASSERT_TRUE(p->ChangeAction("A"));
    Hooks()["x.Exit"] = [&p] { p->ChangeAction("B"); };
    TakeJournal();
    p->TickAction(16);
    // Updates of a step come before its exits, so z is updated first. Progress 16 is past 10 for x
    // and y. The change inside x.Exit comes while y still waits for its Exit, and the outer step
    // must not exit y a second time.
    EXPECT_EQ(TakeJournal(), (Strings{"z.Update:16", "x.Exit", "y.Exit", "z.Exit"}))
        << "the events still running when the action changed exit with it, each once";
    EXPECT_EQ(p->ActiveAction()->Name, "B");
    EXPECT_TRUE(p->RunningEvents().empty());
}
