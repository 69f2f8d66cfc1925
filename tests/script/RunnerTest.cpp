// The script runner: lines that finish at once run in the same update, a
// waiting line holds the rest, suspension on tags and page-close tags,
// jumps, an unknown keyword found when its line runs, the line budget, and
// line handles that cannot finish a later line.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "framework/events/EventModule.h"
#include "script/GameModule_GlobalVar.h"
#include "script/QuarnScript.h"
#include "script/TeachBattle.h"
#include "script/ScriptMath.h"
#include "tests/player/save/SaveFixture.h"

// A named namespace: the owner type reaches the handlers' coroutines, which
// have external linkage.
namespace runnertest {

// What the handlers below act on and what the tests read back: the log gives the order in which
// lines ran, and the handles in late let a test finish a line from outside the runner.
struct Owner : scripttest::MapVars {
    std::vector<std::string> log;
    std::vector<LineHandle<Owner>> late;
};

// Note text: logs its text and finishes.
class Note : public IInstructionHandler<Owner> {
public:
    static constexpr const char* kName = "Note";
    void Start(InstructionData<Owner>& d) override {
        d.Data()->log.push_back(d.GetString(0));
        d.End = true;
    }
};
// Wait n: finishes at the n-th update after its start.
class Wait : public IInstructionHandler<Owner> {
public:
    static constexpr const char* kName = "Wait";
    void Start(InstructionData<Owner>& d) override { d.Storage().push_back(ScriptMath::ToInt(d.GetFloat(0))); }
    // The reference into the storage is what carries the count from one update to the next. The
    // count drops before it is tested, so Wait 2 goes 2, 1, 0 and finishes at the second update,
    // while Wait 0 goes to -1 and finishes at the first, just as Wait 1 does.
    void Update(InstructionData<Owner>& d, float) override {
        int32_t& left = std::get<int32_t>(d.Storage()[0]);
        if (--left <= 0) d.End = true;
    }
    // The tests tell from this entry when a line is really ended, which is later than the moment
    // End is set, and also that a line cut short by a new Init is still ended.
    void OnEnd(InstructionData<Owner>& d) override { d.Data()->log.push_back("end Wait"); }
};
// Start leaves End alone, so the line holds the script until ScriptEndSuspend is broadcast with
// the same tag.
class Suspend : public IInstructionHandler<Owner> {
public:
    static constexpr const char* kName = "Suspend";
    void Start(InstructionData<Owner>& d) override { d.StartSuspend(d.GetString(0)); }
};
// Suspends like the handler above, but on the close tag of a page given by its number: 5000 waits
// for "Close_UI_TeachMask".
class PageWait : public IInstructionHandler<Owner> {
public:
    static constexpr const char* kName = "PageWait";
    void Start(InstructionData<Owner>& d) override {
        d.StartPageSuspend(static_cast<E_UIPageType>(ScriptMath::ToInt(d.GetFloat(0))));
    }
};
// Late: an asynchronous completion keeps a handle to the line.
class Late : public IInstructionHandler<Owner> {
public:
    static constexpr const char* kName = "Late";
    // End stays false, so the line waits until the test calls Finish on the stored handle, or
    // suspends it through the handle and broadcasts the tag.
    void Start(InstructionData<Owner>& d) override { d.Data()->late.push_back(d.Handle()); }
};
// Writes the variable back to the owner, where the expressions of later lines read it; the loop
// test counts with it.
class SetFloat : public IInstructionHandler<Owner> {
public:
    static constexpr const char* kName = "SetFloat";
    void Start(InstructionData<Owner>& d) override {
        d.Data()->SetFloat(d.GetString(0), d.GetFloat(1));
        d.End = true;
    }
};
class Args : public IInstructionHandler<Owner> {
public:
    static constexpr const char* kName = "Args";
    void Start(InstructionData<Owner>& d) override {
        auto& log = d.Data()->log;
        // Four arguments are read however many the line gives, so the entries past the last one
        // show what a missing argument reads as.
        for (size_t i = 0; i < 4; ++i)
            log.push_back("[" + d.GetString(i) + "] " + std::to_string(d.GetFloat(i)) + " " + (d.GetBool(i) ? "T" : "F"));
        d.End = true;
    }
};

}  // namespace runnertest
using namespace runnertest;

// A specialization has to be declared before anything instantiates the primary template for Owner,
// so it stands ahead of the tests and, like the template, outside the named namespace.
template <>
struct OwnerInstructionHandlers<Owner> {
    static void Register(InstructionHandlerRegistry<Owner>& r) {
        r.Add<Note>();
        r.Add<Wait>();
        r.Add<Suspend>();
        r.Add<PageWait>();
        r.Add<Late>();
        r.Add<SetFloat>();
        r.Add<Args>();
    }
};

namespace {

using Log = std::vector<std::string>;

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override { EventModule::Reset(); }
    void TearDown() override {
        // The runner goes first, while the event module still holds the listener of a suspended
        // line, so that the line can withdraw it before the module is cleared.
        script.reset();
        EventModule::Reset();
    }
    // Each call makes a new runner and drops the previous one, and the end count starts again from
    // 0. The owner is kept, so its log and variables carry over unless the test clears them.
    void Run(const std::string& text) {
        script = std::make_unique<QuarnScript<Owner>>();
        ended = 0;
        script->AddOnEnd([this] { ++ended; });
        script->Init(ScriptConfig::Parse(text), &owner);
    }
    static int Listeners() { return EventModule::ListenerCount(E_GameEvent::ScriptEndSuspend); }

    // Declared before the script, because members are destroyed in reverse order and the runner
    // holds a pointer to this owner.
    Owner owner;
    std::unique_ptr<QuarnScript<Owner>> script;
    int ended = 0;
};

TEST_F(RunnerTest, LinesThatFinishAtOnceRunInOneUpdateAndAWaitHoldsTheRest) {
    Run("T\n1\nNote a\nNote b\nWait 2\nNote c");
    EXPECT_FALSE(script->End());
    EXPECT_TRUE(owner.log.empty()) << "Init starts no line";
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"a", "b"}));
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"a", "b"}));
    script->Update(0);  // the wait finishes in its update
    EXPECT_EQ(owner.log, (Log{"a", "b"}));
    script->Update(0);  // ended, the next line runs, the script ends
    EXPECT_EQ(owner.log, (Log{"a", "b", "end Wait", "c"}));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(script->End());
    script->Update(0);
    EXPECT_EQ(ended, 1) << "idle: nothing more";
}

TEST_F(RunnerTest, AZeroWaitCostsTwoUpdatesAndStartAndEndAreBroadcast) {
    Log events;
    auto start = GameEventDeliver<E_GameEvent::ScriptStart>::FromClosure(
        [&](const std::string& k, int line) { events.push_back("start " + k + " " + std::to_string(line)); });
    auto end = GameEventDeliver<E_GameEvent::ScriptEnd>::FromClosure(
        [&](const std::string& k, int line) { events.push_back("end " + k + " " + std::to_string(line)); });
    EventModule::AddListener<E_GameEvent::ScriptStart>(start);
    EventModule::AddListener<E_GameEvent::ScriptEnd>(end);
    Run("Key\n1\nWait 0\nNote x");
    script->Update(0);
    EXPECT_EQ(events, (Log{"start Key 0"}));
    // The count goes from 0 to -1 and sets End, but the line is only ended, and its end event
    // sent, in the update after this one.
    script->Update(0);
    EXPECT_TRUE(owner.log.empty());
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"end Wait", "x"}));
    EXPECT_EQ(events, (Log{"start Key 0", "end Key 0", "start Key 1", "end Key 1"}));
    EXPECT_EQ(ended, 1);
}

TEST_F(RunnerTest, EmptyScriptEndsAtTheFirstUpdate) {
    // There is no line to run, yet Init does not raise the end itself; that is left to the first
    // update.
    Run("T\n1\n");
    script->Update(0);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(script->End());
}

TEST_F(RunnerTest, CompiledBlocksAndJumpsRun) {
    Run("T\n1\n"
        "SetFloat n, 0\n"
        "Loop n < 3\n"
        "  Note loop\n"
        "  SetFloat n, n + 1\n"
        "EndLoop\n"
        "If n == 3\n"
        "  Note three\n"
        "Else\n"
        "  Note other\n"
        "EndIf\n"
        "If n == 4\n"
        "  Note four\n"
        "EndIf");
    // One update is enough since no line waits. The loop body runs with n at 0, 1 and 2; at 3 the
    // loop is left, the first If holds and the second, n == 4, is skipped.
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"loop", "loop", "loop", "three"}));
    EXPECT_EQ(ended, 1);

    // Out-of-range jumps are ignored; a jump to the line count ends the run.
    owner.log.clear();
    Run("T\n1\nGoTo 99\nNote a\nGoTo -1\nNote b\nGoTo 6\nNote never");
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"a", "b"}));
    EXPECT_EQ(ended, 1);
}

TEST_F(RunnerTest, ASuspendedLineFinishesOnItsTagAndTheNextStartsAtTheNextUpdate) {
    Run("T\n1\nSuspend Close_Shop\nNote after\nPageWait 5000\nNote done");
    script->Update(0);
    EXPECT_EQ(Listeners(), 1);
    // A tag that differs must leave the line suspended, although its listener does receive the
    // broadcast.
    EventModule::BroadCast<E_GameEvent::ScriptEndSuspend>(std::string("Close_Other"));
    script->Update(0);
    EXPECT_TRUE(owner.log.empty());
    EventModule::BroadCast<E_GameEvent::ScriptEndSuspend>(std::string("Close_Shop"));
    EXPECT_TRUE(owner.log.empty()) << "nothing starts inside the broadcast";
    // This update both runs Note after and starts PageWait, so the listener counted next belongs
    // to the page line.
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"after"}));
    EXPECT_EQ(Listeners(), 1) << "the record listens once, for the page line now";
    EXPECT_EQ(script->Running()->OrderData().SuspendTag(), "Close_UI_TeachMask");
    EventModule::BroadCast<E_GameEvent::ScriptEndSuspend>(UIPageTypes::CloseTag(E_UIPageType::UI_TeachMask));
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"after", "done"}));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(Listeners(), 0);
}

TEST_F(RunnerTest, AnUnknownKeywordFailsWhenItsLineRunsNamingScriptAndLine) {
    Run("Teach_X\n1\nNote a\n# comment\nBogus 1\nNote b");
    try {
        script->Update(0);
        ADD_FAILURE() << "no error";
    } catch (const ScriptRunError& e) {
        EXPECT_EQ(std::string(e.what()), "script Teach_X line 1 (text line 5): 没有找到指令处理者 handler key ::: Bogus");
    }
    EXPECT_EQ(owner.log, (Log{"a"}));
    EXPECT_FALSE(script->End());
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"a", "b"})) << "the run goes on after the bad line";
    EXPECT_EQ(ended, 1);
}

TEST_F(RunnerTest, ALoopWithoutAWaitIsStoppedAtTheLineBudgetAndLogged) {
    savetest::LogLines logs;
    Run("Spin\n1\nLoop 1\nNote x\nEndLoop\nNote never");
    script->Update(0);
    EXPECT_TRUE(script->End()) << "stopped";
    EXPECT_EQ(ended, 0) << "a stopped script did not end";
    // The bounds are loose on purpose of the check: the budget counts run lines, and the Note is
    // only one of those in each pass of the loop, so the log stays below the budget.
    EXPECT_GT(owner.log.size(), 100u);
    EXPECT_LE(owner.log.size(), static_cast<size_t>(QuarnScript<Owner>::kLineBudget));
    EXPECT_EQ(std::count(owner.log.begin(), owner.log.end(), "never"), 0);
    EXPECT_TRUE(logs.HasError("script Spin ran 1000 lines in one update"));
}

TEST_F(RunnerTest, InitDuringARunEndsItsLineAndStartsTheNewScriptAtLineZero) {
    Run("Old\n1\nSuspend tag\n");
    script->Update(0);
    // The first runner is destroyed inside Run while its line is still suspended, which is the
    // case the listener count below checks.
    Run("Old\n1\nWait 5\n");  // a new runner; the old one is gone
    script->Update(0);
    EXPECT_EQ(Listeners(), 0) << "the old runner's line stopped listening when it went";
    // Init on the same runner keeps the callback added in Run, so ended stays 0 for the run cut
    // short and becomes 1 when the new script finishes.
    script->Init(ScriptConfig::Parse("New\n1\nNote new"), &owner);
    EXPECT_EQ(owner.log, (Log{"end Wait"})) << "the running line was ended";
    EXPECT_EQ(ended, 0) << "OnEnd of the old run is not raised";
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"end Wait", "new"}));
    EXPECT_EQ(ended, 1);
    // Each pass cuts off a waiting line, giving the runner ten abandoned runs to dispose of; the
    // pool must still not grow beyond its cap.
    for (int i = 0; i < 10; ++i) {
        script->Init(ScriptConfig::Parse("N\n1\nWait 3"), &owner);
        script->Update(0);
    }
    script->Clear();
    EXPECT_LE(QuarnScript<Owner>::PoolCount(), QuarnScript<Owner>::kPoolSize);
}

TEST_F(RunnerTest, ALateCompletionNeverFinishesALaterLine) {
    Run("T\n1\nLate\nNote a\nLate\nNote b");
    script->Update(0);
    ASSERT_EQ(owner.late.size(), 1u);
    // A copy, not a reference: the second Late pushes onto the same vector, which may reallocate
    // and leave a reference dangling.
    LineHandle<Owner> first = owner.late[0];
    EXPECT_TRUE(first.IsCurrent());
    EXPECT_TRUE(first.Finish());
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"a"}));
    ASSERT_EQ(owner.late.size(), 2u);
    // The first line's completion arrives again, late: it reaches nothing.
    EXPECT_FALSE(first.IsCurrent());
    EXPECT_FALSE(first.Finish());
    EXPECT_FALSE(first.Suspend("x"));
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"a"})) << "the second line still waits";
    // A handle that is still current can turn its open wait into a wait for a page to close, after
    // which the broadcast finishes the line instead of Finish.
    EXPECT_TRUE(owner.late[1].SuspendOnPage(E_UIPageType::UI_TeachTip));
    EventModule::BroadCast<E_GameEvent::ScriptEndSuspend>(std::string("Close_UI_TeachTip"));
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"a", "b"}));
    // After the runner is gone a handle is inert.
    script.reset();
    EXPECT_FALSE(owner.late[1].Finish());
}

TEST_F(RunnerTest, AnOnEndThatStartsAnotherScriptKeepsIt) {
    Run("First\n1\nNote one");
    // The callback stays on the runner and is called again when Second ends; without the flag it
    // would start Second over each time.
    bool again = true;
    script->AddOnEnd([&] {
        if (again) {
            again = false;
            script->Init(ScriptConfig::Parse("Second\n1\nWait 1\nNote two"), &owner);
        }
    });
    script->Update(0);
    ASSERT_FALSE(script->End());
    EXPECT_EQ(script->Running()->Key(), "Second");
    EXPECT_EQ(owner.log, (Log{"one"})) << "the new run starts at once, up to its waiting line";
    // Two updates suffice only because Wait 1 was already started in the update that ended First:
    // this one counts it to 0, the next ends it and runs Note two.
    script->Update(0);
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"one", "end Wait", "two"}));
    EXPECT_TRUE(script->End());
}

TEST_F(RunnerTest, ArgumentsReadAsTextNumberAndFlag) {
    owner.floats["v"] = 2;
    Run("T\n1\nArgs \"key\", v, v > 1");
    script->Update(0);
    // Quoted text reads as text, with number 0 and flag false. A bare name gives both its name and
    // its value, 2. The expression v > 1 has no text but reads as 1 and true, and the missing
    // fourth argument is empty, 0 and false.
    EXPECT_EQ(owner.log, (Log{"[key] 0.000000 F", "[v] 2.000000 T", "[] 1.000000 T", "[] 0.000000 F"}));
}

TEST(HandlerRegistryTest, HandlersByNameAndTwiceANameIsAnError) {
    EXPECT_NE(IInstructionHandler<Owner>::GetHandler("GoTo"), nullptr);
    EXPECT_NE(IInstructionHandler<Owner>::GetHandler("IfNotGoTo"), nullptr);
    EXPECT_NE(IInstructionHandler<Owner>::GetHandler("Note"), nullptr);
    // If is no handler of its own: blocks are compiled into other lines before the run, so only
    // keywords that remain at run time are found here.
    EXPECT_EQ(IInstructionHandler<Owner>::GetHandler("If"), nullptr);
    EXPECT_EQ(IInstructionHandler<Owner>::GetHandler("note"), nullptr) << "case-sensitive";
    // A registry local to the test, so the duplicate name does not touch the handlers the scripts
    // use.
    InstructionHandlerRegistry<Owner> r;
    r.Add<Note>();
    EXPECT_THROW(r.Add<Note>(), std::logic_error);
}

// The page, pause, blocker and report handlers are written for any owner:
// every owner's scripts know them; SetTeachState stays the tutorial's own.
TEST(HandlerRegistryTest, EveryOwnerHasThePageBlockerPauseAndReportHandlers) {
    for (const char* name : {"OpenPage", "ClosePage", "ShowMaskByPath", "ShowTeachTips", "ShowTeachDragTower",
                             "PauseGame", "ShowTeachBlock", "ShowTopBlock", "TeachReportData"}) {
        EXPECT_NE(IInstructionHandler<Owner>::GetHandler(name), nullptr) << name;
        EXPECT_NE(IInstructionHandler<GameModule_GlobalVar>::GetHandler(name), nullptr) << name;
    }
    EXPECT_EQ(IInstructionHandler<Owner>::GetHandler("SetTeachState"), nullptr);
}

TEST_F(RunnerTest, AnotherOwnersScriptHoldsTheBlockersAndPausesTheBattle) {
    struct Battle : ITeachBattle {
        // Counts up on Pause and down on Resume, so 0 at the end means each pause was matched by a
        // resume.
        int pauses = 0;
        bool InBattle() const override { return true; }
        void Pause() override { ++pauses; }
        void Resume() override { --pauses; }
        std::optional<engine::Rect> CellRect(CellIndex) const override { return std::nullopt; }
    } battle;
    TeachBattle::Bind(&battle);
    // The blockers' reasons are shared static state; clearing them keeps an earlier holder from
    // making IsBlock true here.
    TeachBlock::ResetReasons();
    TopBlock::ResetReasons();
    Run("T\n1\nShowTeachBlock 1\nShowTopBlock 1\nPauseGame 1\nWait 1\nShowTeachBlock 0\nShowTopBlock 0\n"
        "PauseGame 0\nNote done");
    script->Update(0);
    EXPECT_TRUE(TeachBlock::IsBlock());
    EXPECT_TRUE(TopBlock::IsBlock());
    EXPECT_EQ(battle.pauses, 1);
    script->Update(0);
    script->Update(0);
    EXPECT_EQ(owner.log, (Log{"end Wait", "done"})) << "no keyword unknown to this owner";
    EXPECT_FALSE(TeachBlock::IsBlock());
    EXPECT_FALSE(TopBlock::IsBlock());
    EXPECT_EQ(battle.pauses, 0);
    // The battle is a local of this test, so the binding must be taken back before it goes out of
    // scope.
    TeachBattle::Bind(nullptr);
}

}  // namespace

// A script still running when the program exits, kept in a static made before
// the handlers were first looked up (so torn down after them), ends its line
// through its handler at exit: the handlers outlive every owner.
TEST(RunnerExitTest, AScriptStillRunningAtExitEndsItsLineThroughItsHandler) {
    // The threadsafe style runs the test program anew for the child. There the owner is
    // constructed before the script and statics are destroyed in reverse, so the ending Wait can
    // still write to the owner's log. Exit code 3 marks a script that had already ended, which
    // would leave nothing to check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing looked up yet
    EXPECT_EXIT(
        {
            static Owner owner;
            static QuarnScript<Owner> script;
            script.Init(ScriptConfig::Parse("T\n1\nWait 5"), &owner);
            script.Update(0);
            if (script.End()) std::exit(3);
            std::exit(0);  // the statics go now: the running Wait ends in the teardown
        },
        ::testing::ExitedWithCode(0), "");
}
