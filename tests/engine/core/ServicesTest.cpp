// The clock, frame phases, random source, delayed calls, input, log sink, run status.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "EngineFixture.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/RunStatus.h"
#include "engine/core/Scheduler.h"

using namespace engine;
using namespace enginetest;

// Outside the anonymous namespace so the symbol is exported and named in traces.
__attribute__((noinline)) std::string TraceFromHere() { return engine::CaptureStackTrace(0); }

// Holds a capture as bare addresses that can be turned into text later; count says how many of the
// slots are filled.
struct RawFrames {
    void* frames[64];
    int count = 0;
};
// Takes the raw frames `depth` calls below the caller. Not inlined, cloned
// or split by the optimiser, so every level is one named frame.
#if defined(__clang__)
__attribute__((noinline))
#else
__attribute__((noipa))
#endif
void RawFramesFromHere(RawFrames& out, int depth) {
    // Each level adds one frame, so a depth of 30 leaves 31 frames of this function on the stack,
    // the capturing one included.
    if (depth > 0) {
        RawFramesFromHere(out, depth - 1);
        asm volatile("");  // no tail call: every level keeps its frame
        return;
    }
    // The limit is the size of the frames array and has to change together with it.
    out.count = engine::CaptureStackFrames(out.frames, 64);
}

namespace {

class FrameLoopTest : public EngineTest {};

// Writes an entry at the start and on each resumption, which marks the place of routines within
// the frame.
Routine Note() {
    for (;;) {
        Journal().push_back("routine");
        co_yield nullptr;
    }
}

TEST_F(FrameLoopTest, PhasesRunInOrder) {
    Recorder* r = MakeRecorder("C");
    // Runs one frame ahead so that the callbacks of C's first frame do not mix with the order
    // checked below.
    Frame();
    Journal().clear();
    r->StartCoroutine(Note());
    // Cleared again because StartCoroutine has already run Note to its first yield and so written
    // one entry.
    Journal().clear();
    const FramePhase phases[] = {FramePhase::Input, FramePhase::FixedStep, FramePhase::AfterFixedStep,
                                 FramePhase::AfterUpdate, FramePhase::Render, FramePhase::EndOfFrame};
    const char* names[] = {"input", "fixed", "afterFixed", "afterUpdate", "render", "endOfFrame"};
    // Registered from last to first, so the order in the journal can come only from the phases and
    // not from the order of adding.
    for (int i = 5; i >= 0; --i) AddSystem(phases[i], names[i], [n = names[i]] { Journal().push_back(n); });
    r->onDestroy = [](Recorder&) { Journal().push_back("destroyed"); };
    // Destroy called in LateUpdate is put off to the end of the frame: C still passes render and
    // endOfFrame before OnDisable and OnDestroy.
    r->onLate = [](Recorder& self) { Destroy(self.gameObject()); };
    Frame();
    EXPECT_EQ(JoinJournal(),
              "input fixed C.FixedUpdate afterFixed C.Update routine afterUpdate C.LateUpdate render endOfFrame "
              "C.OnDisable C.OnDestroy destroyed");
}

TEST_F(FrameLoopTest, SystemOrderAndRemoval) {
    std::vector<int> seen;
    // Lower order values run first and equal ones run in the order of adding: a at -5, then b and
    // c, both at 10, which gives 1, 2, 3.
    AddSystem(FramePhase::Render, "b", [&] { seen.push_back(2); }, 10);
    Engine::SystemId a = AddSystem(FramePhase::Render, "a", [&] { seen.push_back(1); }, -5);
    // Declared ahead of the call so that the lambda can refer to its own id; it reads c during the
    // frame, after the assignment.
    Engine::SystemId c = 0;
    c = AddSystem(FramePhase::Render, "c", [&] {
        seen.push_back(3);
        // The system removes itself while its phase is being run, so the engine's list changes
        // during the walk.
        Engine::RemoveSystem(c);
    }, 10);
    Frame();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(Engine::RemoveSystem(a));
    // The second removal of the same id finds nothing and says so.
    EXPECT_FALSE(Engine::RemoveSystem(a));
    seen.clear();
    Frame();
    EXPECT_EQ(seen, (std::vector<int>{2}));
    EXPECT_TRUE(Engine::HasSystem("b"));
    EXPECT_FALSE(Engine::HasSystem("c"));
}

// A system that adds systems while it runs (enough to move the list) still
// runs to its end; the new ones join the next frame in their order, and the
// order holds frame after frame with nothing added.
TEST_F(FrameLoopTest, SystemsAddedWhileOneRunsJoinNextFrameInOrder) {
    std::vector<std::string> seen;
    bool added = false;
    AddSystem(FramePhase::Render, "adder", [&] {
        seen.push_back("adder:begin");
        if (!added) {
            added = true;
            for (int i = 0; i < 40; ++i)
                AddSystem(FramePhase::Render, "late" + std::to_string(i), [&seen, i] {
                    if (i % 10 == 0) seen.push_back("late" + std::to_string(i));
                }, 40 - i);
            AddSystem(FramePhase::Render, "first", [&] { seen.push_back("first"); }, -1);
        }
        seen.push_back("adder:end");
    });
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"adder:begin", "adder:end"}));
    for (int frame = 0; frame < 2; ++frame) {
        seen.clear();
        Frame();
        EXPECT_EQ(seen, (std::vector<std::string>{"first", "adder:begin", "adder:end", "late30", "late20", "late10",
                                                  "late0"}))
            << "frame " << frame;
    }
}

// Idle until woken: asleep in the Update pass while it has nothing to do.
class Sleeper : public Component {
public:
    std::string tag;
    bool busy = false;
    void Wake() {
        busy = true;
        SetUpdateAwake(true);
    }
    void Update() final {
        Journal().push_back(tag + ".Update");
        if (!busy) SetUpdateAwake(false);
    }
};

TEST_F(FrameLoopTest, AnAsleepComponentIsPassedOverAndWakesInItsPlace) {
    auto sleeper = [](const char* tag) {
        auto* s = GameObject::Create(tag)->AddComponent<Sleeper>();
        s->tag = tag;
        return s;
    };
    // The Update entries of the journal (the recorder notes its other hooks too).
    auto updates = [] {
        std::string out;
        for (const std::string& e : Journal())
            if (e.ends_with(".Update")) out += (out.empty() ? "" : " ") + e;
        return out;
    };
    Sleeper* a = sleeper("A");
    Recorder* b = MakeRecorder("B");
    Sleeper* c = sleeper("C");
    Frame();
    Journal().clear();
    Frame();
    EXPECT_EQ(updates(), "B.Update");
    // Woken in any order, they run in the order they had.
    c->Wake();
    a->Wake();
    Journal().clear();
    Frame();
    EXPECT_EQ(updates(), "A.Update B.Update C.Update");
    // Woken by a component before it in the same pass: it runs that frame.
    a->busy = c->busy = false;
    Frame();
    b->onUpdate = [c](Recorder&) { c->Wake(); };
    Journal().clear();
    Frame();
    EXPECT_EQ(updates(), "B.Update C.Update");
    // Switched off and on again it is awake (at the end of the pass, as any enabled component).
    b->onUpdate = nullptr;
    c->busy = false;
    Frame();
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);
    Journal().clear();
    Frame();
    EXPECT_EQ(updates(), "B.Update A.Update");
}

TEST_F(FrameLoopTest, FixedStepsByAccumulator) {
    struct Case {
        float fixed, delta, scale;
        // Steps follow from the scaled time with the remainder carried over: 4 frames of 0.05 s
        // make 0.2 s, or 10 steps of 0.02 s; 10 frames of 0.01 s give a step in every second
        // frame, so 5. Scale 2 doubles 10 steps to 20 and scale 0 gives none. Unclamped, the 5 s
        // frame would give 250 steps; 16 puts the limit at about a third of a second.
        int frames, expectedSteps;
    } cases[] = {
        {0.02f, 0.02f, 1.0f, 10, 10},
        {0.02f, 0.05f, 1.0f, 4, 10},  // 2, 3, 2, 3
        {0.02f, 0.01f, 1.0f, 10, 5},
        {0.02f, 0.02f, 0.0f, 10, 0},
        {0.02f, 0.02f, 2.0f, 10, 20},
        {0.02f, 5.0f, 1.0f, 1, 16},  // a long frame is clamped to the maximum delta
    };
    for (const Case& c : cases) {
        // Clears the clock between cases: a remainder left over from the case before would shift
        // the step count.
        ResetForTests();
        Time::SetFixedDeltaTime(c.fixed);
        Time::SetTimeScale(c.scale);
        int steps = 0;
        // The lambda refers to steps and c of this pass of the loop, so the system has to be
        // removed before the pass ends.
        Engine::SystemId id = Engine::AddSystem(FramePhase::FixedStep, "count", [&] {
            ++steps;
            EXPECT_TRUE(Time::inFixedTimeStep());
            // Inside a fixed step deltaTime reads as the fixed step, whatever the frame's own
            // delta and scale are.
            EXPECT_FLOAT_EQ(Time::deltaTime(), c.fixed);
        });
        Frames(c.frames, c.delta);
        EXPECT_EQ(steps, c.expectedSteps) << c.delta << " x" << c.scale;
        EXPECT_FALSE(Time::inFixedTimeStep());
        Engine::RemoveSystem(id);  // systems are wiring and survive resets
    }
}

TEST_F(FrameLoopTest, ClockValues) {
    Time::SetTimeScale(0.5f);
    // Four frames of 0.25 s are 1 s of unscaled time and, at scale 0.5, 0.5 s of scaled time; one
    // frame's scaled delta is 0.125 s.
    Frames(4, 0.25f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.125f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(Time::time(), 0.5f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 1.0f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.0f);
    EXPECT_EQ(Time::frameCount(), 4);
    LogCapture log;
    Time::SetTimeScale(-1.0f);
    // NaN needs a case of its own, because it compares false with everything and so slips past a
    // plain check for values below zero.
    Time::SetTimeScale(std::nanf(""));
    // Both values are refused: the earlier scale stays, and each attempt leaves one warning.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    // The second argument sets the real-time clock outright: it jumps from 1 s to 42 s although
    // the frame's delta is 0.1 s.
    Engine::Tick(0.1f, 42.0);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 42.0f);
}

TEST_F(FrameLoopTest, ApplicationNotifications) {
    struct Listener : Component {
        std::vector<std::string> got;
        void OnApplicationFocus(bool f) override { got.push_back(f ? "focus" : "blur"); }
        void OnApplicationPause(bool p) override { got.push_back(p ? "pause" : "resume"); }
        void OnApplicationQuit() override { got.push_back("quit"); }
    };
    auto* l = GameObject::Create("L")->AddComponent<Listener>();
    auto* off = GameObject::Create("Off")->AddComponent<Listener>();
    // Disabled before the first notification, so this listener must receive none of them, quit
    // included.
    off->SetEnabled(false);
    int quits = 0;
    Application::AddQuitListener([&] { ++quits; });
    Application::NotifyFocus(false);
    Application::NotifyFocus(false);  // no change: nothing
    Application::NotifyPause(true);
    Application::NotifyPause(false);
    Application::NotifyQuit();
    // Quit is passed on once: the repeat adds neither a second "quit" entry nor a second call of
    // the listener.
    Application::NotifyQuit();
    EXPECT_EQ(l->got, (std::vector<std::string>{"blur", "pause", "resume", "quit"}));
    EXPECT_TRUE(off->got.empty());
    EXPECT_EQ(quits, 1);
    // Announcing the quit and asking for one are separate: NotifyQuit leaves the request flag
    // down, and Quit raises it.
    EXPECT_FALSE(Application::isQuitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::isQuitRequested());
}

class RandomTest : public EngineTest {};

TEST_F(RandomTest, SeededRangesAndReset) {
    Random::InitState(1234);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random::Instance().Range(0, 100));
    Random::InitState(1234);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Instance().Range(0, 100), first[static_cast<size_t>(i)]);

    // The last case spans 4294967294 values, more than an int can hold, so working out max - min
    // as an int would overflow.
    struct IntCase {
        int min, max;
    } ints[] = {{0, 1}, {-5, 5}, {10, 11}, {0, 3}, {-2147483647, 2147483647}};
    for (const IntCase& c : ints) {
        for (int i = 0; i < 500; ++i) {
            int v = Random::Instance().Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            // The upper end of an integer range is excluded, so {0, 1} and {10, 11} leave a single
            // possible value each.
            ASSERT_LT(v, c.max);
        }
    }
    EXPECT_EQ(Random::Instance().Range(5, 5), 5);
    // An empty or reversed range returns its first argument instead of failing: (7, 3) gives 7.
    EXPECT_EQ(Random::Instance().Range(7, 3), 7);
    bool hit[3] = {};
    // Over 300 even draws the chance of missing one of three values is about (2/3)^300, below one
    // in 10^50, so this check does not fail by luck.
    for (int i = 0; i < 300; ++i) hit[Random::Instance().Range(0, 3)] = true;
    EXPECT_TRUE(hit[0] && hit[1] && hit[2]);
    for (int i = 0; i < 1000; ++i) {
        float f = Random::Instance().Range(-1.0f, 2.0f);
        ASSERT_GE(f, -1.0f);
        // Unlike the integer form, a float range may return its upper end.
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_FLOAT_EQ(Random::Instance().Range(3.0f, 3.0f), 3.0f);

    Random::ResetForTests();
    // After a reset the shared source must stand where a new generator with seed 0 stands.
    Random fresh(0);
    EXPECT_EQ(Random::Instance().NextUInt(), fresh.NextUInt());
    // Known first outputs of seed 0 keep replays stable across builds.
    Random a(42), b(42);
    auto st = a.state();
    a.NextUInt();
    b.SetState(st);
    EXPECT_EQ(b.NextUInt(), Random(42).NextUInt());
}

// A scripted backend answers the shared source's draws from its queue and
// records each draw with its range; the seeded generator behind it is left
// untouched, so play resumes the seed's sequence once the backend is gone.
TEST_F(RandomTest, ScriptedBackendAnswersAndRecordsEveryDrawOfTheSharedSource) {
    Random::InitState(77);
    // A copy taken before the script starts. Drawing from a copy of it afterwards shows what the
    // seed's sequence gives if the scripted draws have not advanced it.
    const Random expectedAfter = Random::Seeded();
    {
        // Creating the object is enough to put it behind Random::Instance(), and leaving the block
        // puts the seeded generator back.
        ScriptedRandom script;
        EXPECT_EQ(&Random::Instance(), &script);
        // Answers are used up in the order queued. The six draws below ask for them one by one,
        // each with the matching kind: two integers, three floats and one raw value.
        script.Queue({2, -4}).Queue({0.25f, 1.0f}).Queue(1.5).QueueRaw(7u);
        EXPECT_EQ(Random::Instance().Range(0, 3), 2);
        EXPECT_EQ(Random::Instance().Range(-5, 5), -4);
        EXPECT_FLOAT_EQ(Random::Instance().value(), 0.25f);
        EXPECT_FLOAT_EQ(Random::Instance().Range(1.0f, 2.0f), 1.0f);  // both ends reachable
        EXPECT_FLOAT_EQ(Random::Instance().Range(1.0f, 2.0f), 1.5f);
        EXPECT_EQ(Random::Instance().NextUInt(), 7u);
        EXPECT_EQ(script.Pending(), 0u);

        // Nothing queued: the backend's own generator answers, still recorded.
        const int unscripted = Random::Instance().Range(10, 20);
        EXPECT_GE(unscripted, 10);
        EXPECT_LT(unscripted, 20);

        std::vector<std::string> seen;
        // The suffix marks draws the backend's own generator answered, so the one unscripted draw
        // can be told from the six scripted ones.
        for (const auto& r : script.Requests()) seen.push_back(r.ToString() + (r.scripted ? "" : " (generated)"));
        EXPECT_EQ(seen, (std::vector<std::string>{"Range(0, 3) -> 2", "Range(-5, 5) -> -4", "value() -> 0.25",
                                                  "Range(1, 2) -> 1", "Range(1, 2) -> 1.5", "NextUInt() -> 7",
                                                  "Range(10, 20) -> " + std::to_string(unscripted) + " (generated)"}));
        const auto& first = script.Requests().front();
        EXPECT_EQ(first.kind, ScriptedRandom::Kind::Int);
        EXPECT_EQ(first.intMin, 0);
        EXPECT_EQ(first.intMax, 3);
        // Index 3 is the first Range(1, 2) draw; the entry before it came from value().
        EXPECT_EQ(script.Requests()[3].kind, ScriptedRandom::Kind::Float);
        EXPECT_FLOAT_EQ(script.Requests()[3].floatMax, 2.0f);

    }
    EXPECT_EQ(&Random::Instance(), &Random::Seeded());
    // Copied because drawing changes the generator and expectedAfter is const.
    Random expected = expectedAfter;
    EXPECT_EQ(Random::Instance().NextUInt(), expected.NextUInt());
    {
        // Re-seeding during a script seeds the generator behind it.
        ScriptedRandom script;
        Random::InitState(9);
    }
    EXPECT_EQ(Random::Instance().NextUInt(), Random(9).NextUInt());
}

TEST_F(RandomTest, ScriptedAnswersOfTheWrongKindOrOutsideTheRangeAreRefusedByName) {
    ScriptedRandom script;
    // queue adds one unsuitable answer and draw makes the request that must refuse it. The message
    // is compared as a whole, so its wording is part of what is tested.
    struct Case {
        const char* name;
        std::function<void()> queue, draw;
        std::string message;
    };
    // Integer ranges exclude their upper end, so 3 lies outside Range(0, 3), while the empty
    // Range(5, 5) accepts just 5. An answer must also be of the right kind: the integer 1 is
    // refused for value() on that ground, before its size matters.
    std::vector<Case> cases = {
        {"float for an integer draw", [&] { script.Queue(0.5f); }, [] { Random::Instance().Range(0, 3); },
         "ScriptedRandom: queued float 0.5 for Range(0, 3)"},
        {"integer for a unit draw", [&] { script.Queue(1); }, [] { Random::Instance().value(); },
         "ScriptedRandom: queued integer 1 for value()"},
        {"upper end of an integer range", [&] { script.Queue(3); }, [] { Random::Instance().Range(0, 3); },
         "ScriptedRandom: queued 3 lies outside Range(0, 3)"},
        {"empty integer range only gives its minimum", [&] { script.Queue(6); }, [] { Random::Instance().Range(5, 5); },
         "ScriptedRandom: queued 6 lies outside Range(5, 5)"},
        {"above a float range", [&] { script.Queue(2.5f); }, [] { Random::Instance().Range(1.0f, 2.0f); },
         "ScriptedRandom: queued 2.5 lies outside Range(1, 2)"},
        {"unit draw above 1", [&] { script.Queue(1.5f); }, [] { Random::Instance().value(); },
         "ScriptedRandom: queued 1.5 lies outside value()"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.queue();
        try {
            c.draw();
            // Reached only if draw did not throw. ADD_FAILURE records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "accepted";
        } catch (const std::logic_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The refused answer stays queued; drop it for the next case.
        EXPECT_EQ(script.Pending(), 1u);
        script.ClearQueue();
    }
    EXPECT_TRUE(script.Requests().empty()) << "a refused draw is not recorded";
    // Strict mode removes the fallback: with the queue empty the draw throws instead of being
    // answered by the backend's own generator.
    script.SetStrict(true);
    EXPECT_THROW(Random::Instance().Range(0, 2), std::logic_error);
}

class SchedulerTest : public EngineTest {};

TEST_F(SchedulerTest, DelayedCallsRunOnUnscaledTime) {
    // With scaled time standing still, a call that still comes due shows that the delays count
    // unscaled time.
    Time::SetTimeScale(0.0f);
    std::vector<std::string> ran;
    Scheduler::Delay(0.5f, [&] { ran.push_back("half"); });
    Scheduler::Handle cancelled = Scheduler::Delay(0.25f, [&] { ran.push_back("cancelled"); });
    // A delay of 0 does not run at once but in the next frame.
    Scheduler::Delay(0.0f, [&] { ran.push_back("next"); });
    EXPECT_TRUE(Scheduler::Cancel(cancelled));
    // Cancel reports whether the call was still pending, so the second attempt gives false.
    EXPECT_FALSE(Scheduler::Cancel(cancelled));
    Frame(0.25f);
    EXPECT_EQ(ran, (std::vector<std::string>{"next"}));
    Frame(0.25f);
    // Two frames of 0.25 s reach 0.5 s exactly, as both values have an exact binary form, so
    // rounding cannot push the call into a third frame.
    EXPECT_EQ(ran, (std::vector<std::string>{"next", "half"}));
}

TEST_F(SchedulerTest, PostFromAnotherThreadRunsOnTheMainThreadNextFrame) {
    std::atomic<int> value{0};
    bool onMain = false;
    std::thread worker([&] {
        Scheduler::Post([&] {
            value = 7;
            onMain = Scheduler::IsMainThread();
        });
    });
    // Joining first makes sure the call has been posted before Frame runs. A value still at 0
    // afterwards shows that Post did not run it on the worker thread.
    worker.join();
    EXPECT_EQ(value, 0);
    Frame();
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(onMain);
}

class InputTest : public EngineTest {};

TEST_F(InputTest, PointerEventsAndStates) {
    Input::QueuePointer(-1, PointerPhase::Move, {5, 5});  // hover: no event
    Input::QueuePointer(-1, PointerPhase::Down, {10, 20});
    Input::QueuePointer(0, PointerPhase::Down, {1, 1});
    Input::QueueKey(KeyCode::Escape, true);
    // Queued input shows in the events and key states after a Frame has taken it in.
    Frame();
    ASSERT_EQ(Input::pointerEvents().size(), 2u);
    EXPECT_EQ(Input::pointerEvents()[0].phase, PointerPhase::Down);
    EXPECT_EQ(Input::pointers().size(), 2u);
    // Pointer -1 supplies the mouse position; pointer 0, pressed later at {1, 1}, does not change
    // it.
    EXPECT_EQ(Input::mousePosition(), (Vector2{10, 20}));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    Input::QueuePointer(-1, PointerPhase::Move, {30, 40});
    Input::QueuePointer(-1, PointerPhase::Up, {30, 40});
    Input::QueuePointer(5, PointerPhase::Up, {0, 0});  // never went down: dropped
    Frame();
    // A key-down lasts for one frame, while GetKey stays true until an up arrives.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    // Pointer -1 is pressed now, so its move counts as an event, followed by its up; pointer 5
    // adds none.
    ASSERT_EQ(Input::pointerEvents().size(), 2u);
    EXPECT_EQ(Input::pointerEvents()[1].phase, PointerPhase::Up);
    ASSERT_EQ(Input::pointers().size(), 1u);
    // Pointer 0 is the one still down, and it remembers where it was pressed.
    EXPECT_EQ(Input::pointers()[0].pressPosition, (Vector2{1, 1}));
    Input::CancelAllPointers();
    Frame();
    // Just one pointer was still down, so there is one Cancel event, and it leaves no pointer
    // down.
    ASSERT_EQ(Input::pointerEvents().size(), 1u);
    EXPECT_EQ(Input::pointerEvents()[0].phase, PointerPhase::Cancel);
    EXPECT_FALSE(Input::anyPointerDown());
    Frame();
    EXPECT_TRUE(Input::pointerEvents().empty());
}

// An overlay takes the presses that start over it, from press to release,
// even when the pointer leaves it meanwhile; other pointers stay the game's.
TEST_F(InputTest, AnOverlayCapturesThePointersPressedOverIt) {
    // The callback claims the strip left of x = 100: the press at 50 is the overlay's and the
    // press at 200 the game's.
    Input::SetPointerCapture([](Vector2 p) { return p.x < 100; });
    Input::QueuePointer(0, PointerPhase::Down, {50, 50});   // over the overlay
    Input::QueuePointer(1, PointerPhase::Down, {200, 50});  // the game's
    Frame();
    ASSERT_EQ(Input::pointerEvents().size(), 1u);
    EXPECT_EQ(Input::pointerEvents()[0].pointerId, 1);
    ASSERT_EQ(Input::capturedPointerEvents().size(), 1u);
    EXPECT_EQ(Input::capturedPointerEvents()[0].pointerId, 0);
    Input::QueuePointer(0, PointerPhase::Move, {300, 50});  // dragged off the overlay: still its
    Input::QueuePointer(0, PointerPhase::Up, {300, 50});
    Input::QueuePointer(1, PointerPhase::Move, {40, 50});   // dragged onto it: still the game's
    Frame();
    EXPECT_EQ(Input::capturedPointerEvents().size(), 2u);
    ASSERT_EQ(Input::pointerEvents().size(), 1u);
    EXPECT_EQ(Input::pointerEvents()[0].pointerId, 1);
    // Without a callback the same press at {50, 50} goes to the game.
    Input::SetPointerCapture(nullptr);
    Input::QueuePointer(0, PointerPhase::Down, {50, 50});
    Frame();
    EXPECT_EQ(Input::pointerEvents().size(), 1u);
    EXPECT_TRUE(Input::capturedPointerEvents().empty());
}

TEST_F(InputTest, KeyPressesKeepTheirPlaceInTheTypedTextAndRepeatsAreNotKeyDowns) {
    Input::QueueText("ab");
    Input::QueueKey(KeyCode::Backspace, true);
    Input::QueueText("中");
    Input::QueueKey(KeyCode::Backspace, true, true);  // auto-repeat while held
    Input::QueueKey(KeyCode::Left, true);
    Input::QueueKey(KeyCode::Left, false);
    Frame();
    // The text is collected as typed and Backspace is not applied to it; a reader uses textOffset
    // to place each key press within the text.
    EXPECT_EQ(Input::inputString(), "ab中");
    auto presses = Input::keyPresses();
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].key, KeyCode::Backspace);
    // The two bytes of "ab" came before this press. Offsets count UTF-8 bytes, not characters.
    EXPECT_EQ(presses[0].textOffset, 2u);
    EXPECT_FALSE(presses[0].repeat);
    EXPECT_EQ(presses[1].key, KeyCode::Backspace);
    EXPECT_EQ(presses[1].textOffset, 5u);  // after the three bytes of 中
    EXPECT_TRUE(presses[1].repeat);
    EXPECT_EQ(presses[2].key, KeyCode::Left);
    // The first, unmarked press makes this a key-down; the repeat in the same frame does not take
    // it away.
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Backspace));
    // Pressed and released within one frame: the press is still listed above, but GetKey shows the
    // state at the end, which is up.
    EXPECT_FALSE(Input::GetKey(KeyCode::Left));

    // Next frame: a repeat of the held key is a press but not a key-down; a
    // repeated down without the repeat mark (a lost up) is neither.
    Input::QueueKey(KeyCode::Backspace, true, true);
    Input::QueueKey(KeyCode::Backspace, true);
    Frame();
    ASSERT_EQ(Input::keyPresses().size(), 1u);
    EXPECT_TRUE(Input::keyPresses()[0].repeat);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Backspace));
    EXPECT_TRUE(Input::inputString().empty());

    // A taken key-down is hidden from later readers of the frame only.
    Input::QueueKey(KeyCode::Escape, true);
    Frame();
    Input::UseKeyDown(KeyCode::Escape);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    // Escape is still held, so an up has to come first; without it the next down would not count
    // as a key-down. Both may arrive in the same frame.
    Input::QueueKey(KeyCode::Escape, false);
    Input::QueueKey(KeyCode::Escape, true);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
}

class LogTest : public EngineTest {};

TEST_F(LogTest, SinkIsReplaceableAndThreadSafe) {
    LogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) Log::Warning("thread " + std::to_string(t));
        });
    for (auto& th : threads) th.join();
    // Four threads log 100 warnings each, so an entry lost between them would show as a count
    // below 400.
    EXPECT_EQ(log.Count(LogLevel::Warning), 400u);
    // Messages below the minimum level must not reach the sink, so the Info that follows leaves no
    // trace in the capture.
    Log::SetMinimumLevel(LogLevel::Error);
    Log::Info("dropped");
    EXPECT_FALSE(log.Contains("dropped"));
}

TEST_F(LogTest, FileCopyOfTheDefaultSink) {
    std::string path = ::testing::TempDir() + "/engine_core_log/sub/game.log";
    // Removes the folders of an earlier run, so SetLogFile has to create both missing levels
    // itself.
    std::filesystem::remove_all(::testing::TempDir() + "/engine_core_log");
    ASSERT_TRUE(Log::SetLogFile(path));
    Log::Error("written to file");
    Log::SetLogFile("");
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[Error] written to file");
}

namespace {
// Binary mode keeps the bytes as written, so contents can be compared exactly. A file that cannot
// be opened reads as empty text.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

// The log file stays bounded: one already over the limit at start is kept as
// "<file>.1" and a new one begun, and so is the file that grows past the
// limit while the game runs (replacing the one kept before).
TEST_F(LogTest, TheLogFileTurnsOverAtStartAndWhileWritten) {
    const std::string dir = ::testing::TempDir() + "/engine_core_log_turn";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/game.log";
    { std::ofstream(path) << std::string(3000, 'o') << "\n"; }
    // Set before the file is opened, because the check at the start already measures the old file,
    // 3001 bytes here, against this limit.
    Log::SetLogFileLimit(1000);
    ASSERT_TRUE(Log::SetLogFile(path));
    EXPECT_EQ(FileText(path + ".1").substr(0, 3000), std::string(3000, 'o')) << "the old log is kept";
    Log::Info("first of the run");
    // An Info line is written without a level mark, unlike the "[Error]" lines in the other tests.
    EXPECT_EQ(FileText(path), "first of the run\n");
    // Each line takes 58 or 59 bytes, so the 30 of them make 1760. With the first line that passes
    // the limit of 1000 once, and the rest fits into the new file.
    for (int i = 0; i < 30; ++i) Log::Info("line " + std::to_string(i) + " " + std::string(50, 'x'));
    Log::Info("last");
    Log::SetLogFile("");
    EXPECT_LE(std::filesystem::file_size(path), 1000u);
    // The extra 100 bytes leave room for a line that carries the file past the limit.
    EXPECT_LE(std::filesystem::file_size(path + ".1"), 1100u);
    EXPECT_NE(FileText(path).find("last"), std::string::npos);
    EXPECT_EQ(FileText(path + ".1").find(std::string(3000, 'o')), std::string::npos) << "turned over again";
    // One older file is kept at most, so no second number may appear.
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));
}

// An entry's detail (a stack trace) goes to the file only: the terminal
// shows the line itself.
TEST_F(LogTest, DetailPastTheConsolePartGoesToTheFileOnly) {
    const std::string dir = ::testing::TempDir() + "/engine_core_log_detail";
    std::filesystem::remove_all(dir);
    const std::string path = dir + "/game.log";
    ASSERT_TRUE(Log::SetLogFile(path));
    // Holds a multi-byte line, because the console part is cut by a byte count.
    const std::string text = "the line\n堆栈信息:\nFrame::One()\n";
    ::testing::internal::CaptureStderr();
    // The third argument is the length of the part for the terminal, here the 8 bytes of "the
    // line"; the rest goes only to the file.
    Log::Write(LogLevel::Error, text, std::string("the line").size());
    const std::string shown = ::testing::internal::GetCapturedStderr();
    Log::SetLogFile("");
    EXPECT_EQ(shown, "[Error] the line\n");
    // The sink adds its own line end after the text's last one, so the file ends in an empty line.
    EXPECT_EQ(FileText(path), "[Error] " + text + "\n");
}

TEST_F(LogTest, StackTraceNamesTheCaller) {
    std::string trace = TraceFromHere();
    // Starts at the caller (also under sanitizers, whose own frame sits on top).
    std::string first = trace.substr(0, trace.find('\n'));
    EXPECT_NE(first.find("TraceFromHere"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("CaptureStackTrace"), std::string::npos) << trace;
    // More than two lines shows that the walk goes on past the caller into the frames above it.
    EXPECT_GT(std::count(trace.begin(), trace.end(), '\n'), 2);
}

// The cheap capture keeps only addresses; their text, looked up later, reads
// as CaptureStackTrace's and starts at the capturing caller.
TEST_F(LogTest, RawFramesTurnIntoTheSameTextLater) {
    RawFrames raw;
    RawFramesFromHere(raw, 30);
    // 31 frames belong to the recursion and at least one more to its caller.
    ASSERT_GT(raw.count, 31);
    std::string text = SymbolizeStackFrames(raw.frames, raw.count);
    std::vector<std::string> lines;
    // Splits the text into lines and relies on the last one, too, ending in a line break, as pos
    // moves on from the break that was found.
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    ASSERT_GT(lines.size(), 31u) << text;
    // Every level of the recursion, innermost first, then its caller.
    for (size_t i = 0; i <= 30; ++i) EXPECT_NE(lines[i].find("RawFramesFromHere"), std::string::npos) << i << "\n" << text;
    // Index 31 is the first line after the 31 levels, so it must already name the test that called
    // the helper.
    EXPECT_EQ(lines[31].find("RawFramesFromHere"), std::string::npos) << text;
    // The walk goes on through the test's own callers.
    EXPECT_NE(text.find("testing::"), std::string::npos) << text;
    EXPECT_EQ(text.find("CaptureStackFrames"), std::string::npos) << text;
    // The same format as the direct capture: "module(name+0x..) [0x...]".
    EXPECT_NE(lines[0].find("(RawFramesFromHere(RawFrames&, int)+0x"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].back(), ']');
    // Looked up once, the same frames give the same text.
    EXPECT_EQ(SymbolizeStackFrames(raw.frames, raw.count), text);
    EXPECT_EQ(SymbolizeStackFrames(raw.frames, 0), "");
    // With no slots to fill, the capture must leave the buffer alone and report 0 frames.
    EXPECT_EQ(CaptureStackFrames(raw.frames, 0), 0);
}

TEST(EngineSettingsTest, DefaultPathsFollowXdg) {
    // The last argument lets setenv replace values already set, so the result does not depend on
    // the environment the tests run in.
    setenv("XDG_DATA_HOME", "/tmp/xdgdata", 1);
    setenv("XDG_STATE_HOME", "relative", 1);  // ignored: not absolute
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(EngineSettings::DefaultSavePath(), "/tmp/xdgdata/gear-defence/save.db");
    // With the relative state path ignored, the log goes to .local/state below HOME, while the
    // absolute data path above is used as it is.
    EXPECT_EQ(EngineSettings::DefaultLogPath(), "/home/someone/.local/state/gear-defence/game.log");
}

// Each part that stops the loading keeps its own stop: a retry of one part
// leaves the others standing; a reset clears them all.
TEST_F(EngineTest, RunStatusKeepsEachStopUntilItsPartResumes) {
    std::vector<std::string> told;
    RunStatus::SetStopListener([&](const std::string& reason) { told.push_back(reason); });
    EXPECT_FALSE(RunStatus::IsLoadingStopped());
    // The first argument names the part that stops and is the key for resuming it later; the
    // second is the reason passed to the listener.
    RunStatus::LoadingStopped("loading steps", "step LoadTables failed");
    RunStatus::LoadingStopped("scene GamePlay", "scene GamePlay is malformed");
    RunStatus::LoadingStopped("loading steps", "step LoadTables failed again");
    EXPECT_EQ(told, (std::vector<std::string>{"step LoadTables failed", "scene GamePlay is malformed",
                                              "step LoadTables failed again"}));
    // The second stop of "loading steps" replaces that part's reason but keeps its place ahead of
    // the scene. The listener, in contrast, was told of all three stops.
    EXPECT_EQ(RunStatus::StopReason(), "step LoadTables failed again; scene GamePlay is malformed");
    RunStatus::LoadingResumed("loading steps");
    // The scene's stop still stands, so the loading as a whole stays stopped until that part
    // resumes as well.
    EXPECT_TRUE(RunStatus::IsLoadingStopped());
    EXPECT_EQ(RunStatus::StopReason(), "scene GamePlay is malformed");
    RunStatus::LoadingResumed("scene GamePlay");
    EXPECT_FALSE(RunStatus::IsLoadingStopped());
    EXPECT_EQ(RunStatus::StopReason(), "");
    // This is the fourth stop the listener hears of. The same stop after the reset must not bring
    // the count to five.
    RunStatus::LoadingStopped("start scene", "missing");
    engine::ResetForTests();
    EXPECT_FALSE(RunStatus::IsLoadingStopped());
    RunStatus::LoadingStopped("start scene", "missing");
    EXPECT_EQ(told.size(), 4u) << "a reset removes the listener";
}

}  // namespace
