// Routines and tasks: waits under time scales, nesting, stopping, exceptions.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"

using namespace engine;
using namespace enginetest;

namespace {

// Adds nothing to Component, so the tests can start routines on it without callbacks of its own
// taking part.
struct Host : Component {};

Host* MakeHost() { return GameObject::Create("Host")->AddComponent<Host>(); }

// Frame index (1-based, after the start) at which something happened; -1 never.
struct WaitCase {
    const char* name;
    float timeScale;
    // A 1 s wait in frames of 0.25 s needs 1 / (0.25 * timeScale) frames: 4 at scale 1, 2 at scale
    // 2. At scale 0 the scaled clock stands still and the wait does not end, hence -1.
    int expectedFrame;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

// Each frame is 0.25 s; the wait is 1 s.
Routine WaitRoutine(int kind, int& doneAt, const int& frame) {
    if (kind == 0) co_yield WaitForSeconds(1.0f);
    else co_yield WaitForSecondsRealtime(1.0f);
    // frame is the test's loop counter, held by reference, so the value copied here is the number
    // of the frame being ticked when the wait ended.
    doneAt = frame;
}

class RoutineWaitTest : public EngineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, ScaledAndRealSeconds) {
    const WaitCase& c = GetParam();
    Time::SetTimeScale(c.timeScale);
    Host* host = MakeHost();
    int frame = 0, scaledAt = -1, realAt = -1;
    // frame is still 0 here, so a wait that ended at the start would record 0, which matches none
    // of the expected values.
    host->StartCoroutine(WaitRoutine(0, scaledAt, frame));
    host->StartCoroutine(WaitRoutine(1, realAt, frame));
    // Twelve frames are 3 s of real time, well past the slowest wait that ends (frame 4), so a
    // value still at -1 means the wait really did not run down.
    for (frame = 1; frame <= 12; ++frame) Frame(0.25f);
    EXPECT_EQ(scaledAt, c.expectedFrame) << c.name;
    EXPECT_EQ(realAt, 4) << c.name;  // real seconds ignore the scale
}

// The lambda makes the case name the suffix of the test name; GoogleTest wants these unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scales, RoutineWaitTest,
                         ::testing::Values(WaitCase{"scale0", 0.0f, -1}, WaitCase{"scale1", 1.0f, 4},
                                           WaitCase{"scale2", 2.0f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

class TaskWaitTest : public EngineTest, public ::testing::WithParamInterface<WaitCase> {};

// The test does not await the returned task, so the frames alone have to carry it past its delay.
Task<void> DelayTask(bool realtime, int& doneAt, const int& frame) {
    if (realtime) co_await DelayRealtime(1.0f);
    else co_await Delay(1.0f);
    doneAt = frame;
}

TEST_P(TaskWaitTest, ScaledAndRealDelays) {
    const WaitCase& c = GetParam();
    Time::SetTimeScale(c.timeScale);
    int frame = 0, scaledAt = -1, realAt = -1;
    Task<void> a = DelayTask(false, scaledAt, frame);
    Task<void> b = DelayTask(true, realAt, frame);
    for (frame = 1; frame <= 12; ++frame) Frame(0.25f);
    EXPECT_EQ(scaledAt, c.expectedFrame) << c.name;
    EXPECT_EQ(realAt, 4) << c.name;
    // At scale 0 the scaled delay is still pending after twelve frames, and the task must say so
    // rather than count as finished.
    EXPECT_EQ(a.IsCompleted(), c.expectedFrame != -1);
}

INSTANTIATE_TEST_SUITE_P(Scales, TaskWaitTest,
                         ::testing::Values(WaitCase{"scale0", 0.0f, -1}, WaitCase{"scale1", 1.0f, 4},
                                           WaitCase{"scale2", 2.0f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

class RoutineTest : public EngineTest {};

// The log is a reference kept in the coroutine frame across the yield, so the vector has to
// outlive the routine.
Routine Inner(std::vector<std::string>& log) {
    log.push_back("inner start");
    co_yield nullptr;
    log.push_back("inner end");
}

Routine Outer(std::vector<std::string>& log) {
    log.push_back("outer start");
    // Yielding a routine nests it: Outer goes on once Inner has ended, and in the same frame, so
    // "inner end" and "outer resumed" appear together.
    co_yield Inner(log);
    log.push_back("outer resumed");
    // Asked in frame 1, this wait ends in frame 3; frame 2 adds nothing to the log.
    co_yield WaitForFrames(2);
    log.push_back("outer end");
}

TEST_F(RoutineTest, RunsAtOnceThenOncePerFrameWithNesting) {
    Host* host = MakeHost();
    std::vector<std::string> log;
    RoutineHandle h = host->StartCoroutine(Outer(log));
    // No frame has run yet: StartCoroutine itself drives Outer to its first yield, and the nested
    // Inner to its own.
    EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start"}));
    EXPECT_TRUE(h.IsRunning());
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer resumed"}));
    Frame();
    EXPECT_EQ(log.size(), 4u);
    Frame();
    EXPECT_EQ(log.back(), "outer end");
    EXPECT_FALSE(h.IsRunning());
}

// Counts the first run and each resumption and never ends by itself, so the counter shows how
// often the runner has driven it.
Routine Forever(int& ticks) {
    for (;;) {
        ++ticks;
        co_yield nullptr;
    }
}

TEST_F(RoutineTest, StopOneStopAllAndDeactivation) {
    Host* host = MakeHost();
    int a = 0, b = 0, c = 0;
    RoutineHandle ha = host->StartCoroutine(Forever(a));
    host->StartCoroutine(Forever(b));
    Frame();
    host->StopCoroutine(ha);
    Frame();
    // a ran at the start and in frame 1 and was then stopped, giving 2; b also ran in frame 2,
    // giving 3.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    host->StopAllCoroutines();
    Frame();
    EXPECT_EQ(b, 3);
    EXPECT_EQ(RoutineRunner::RunningCount(), 0);

    host->StartCoroutine(Forever(c));
    host->SetEnabled(false);  // disabling keeps routines
    Frame();
    // One tick comes from the start and one from the frame run while the component is disabled.
    EXPECT_EQ(c, 2);
    host->gameObject()->SetActive(false);  // deactivating stops them
    Frame();
    EXPECT_EQ(c, 2);
    LogCapture log;
    EXPECT_FALSE(host->StartCoroutine(Forever(c)));  // inactive: refused
    EXPECT_TRUE(log.Contains(LogLevel::Error, "StartCoroutine"));
}

// Stops its owner's routines from inside its own body, so the runner has to cope with the running
// routine being among those stopped. The body still goes on to its next yield, but the tick after
// that must not come, which leaves 2.
Routine SelfStopping(Component* owner, int& ticks) {
    ++ticks;
    co_yield nullptr;
    ++ticks;
    owner->StopAllCoroutines();
    co_yield nullptr;
    ++ticks;
}

// Throws only once resumed, so the exception comes up while the runner works through a frame and
// not out of StartCoroutine.
Routine Throwing() {
    co_yield nullptr;
    throw std::runtime_error("routine failed");
}

TEST_F(RoutineTest, SelfStopDestroyAndExceptions) {
    Host* host = MakeHost();
    int ticks = 0;
    host->StartCoroutine(SelfStopping(host, ticks));
    LogCapture log;
    MakeHost()->StartCoroutine(Throwing());
    // Frame 1 resumes both routines; the two frames after it would show a third tick if the
    // self-stop had not held.
    Frames(3);
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "routine failed"));
    int t2 = 0;
    host->StartCoroutine(Forever(t2));
    Destroy(host->gameObject());
    Frames(3);
    EXPECT_EQ(t2, 2);  // ran in the frame of the destroy, then stopped
}

TEST_F(RoutineTest, WaitUntilAndWhile) {
    Host* host = MakeHost();
    bool flag = false;
    int stage = 0;
    // The lambda captures nothing and takes its state as parameters: a coroutine keeps its
    // parameters in its own frame, whereas captures stay in the closure and are lost with it.
    auto r = [](bool& f, int& s) -> Routine {
        co_yield WaitUntil([&f] { return f; });
        s = 1;
        co_yield WaitWhile([&f] { return f; });
        s = 2;
    };
    host->StartCoroutine(r(flag, stage));
    Frames(3);
    EXPECT_EQ(stage, 0);
    flag = true;
    // This frame ends the first wait and runs on into WaitWhile, which holds because flag is still
    // true.
    Frame();
    EXPECT_EQ(stage, 1);
    flag = false;
    Frame();
    EXPECT_EQ(stage, 2);
}

class TaskTest : public EngineTest {};

// The inner task is taken by value so that the coroutine frame keeps it alive while awaiting it.
Task<int> Twice(Task<int> inner) {
    int v = co_await inner;
    co_await NextFrame();
    co_return v * 2;
}

TEST_F(TaskTest, CompletionSourceNextFrameAndResults) {
    TaskCompletionSource<int> tcs;
    Task<int> t = Twice(tcs.task());
    EXPECT_FALSE(t.IsCompleted());
    // Result on an unfinished task throws instead of blocking. A block could not end here, since
    // the frames come from this same thread.
    EXPECT_THROW(t.Result(), std::logic_error);
    Frame();
    // Resumes Twice with v = 21 as far as NextFrame; the Frame below then lets it return 21 * 2 =
    // 42.
    tcs.SetResult(21);
    EXPECT_FALSE(t.IsCompleted());  // waits for the next frame
    // A source can be completed once. The refused 1 leaves the outcome at 42.
    EXPECT_THROW(tcs.SetResult(1), std::logic_error);
    Frame();
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), 42);
    EXPECT_EQ(Task<int>::FromResult(5).Result(), 5);
}

TEST_F(TaskTest, NextFrameAskedDuringUpdateResumesNextFrame) {
    struct Asker : Component {
        Task<void> task;
        int64_t resumedIn = -1;
        void Update() override {
            // Starts the task in the first Update only; a later one would otherwise replace the
            // task held here.
            if (task.valid()) return;
            // self is passed as an argument and not captured, because the closure is a temporary
            // that dies with this statement while the coroutine is still suspended.
            task = [](Asker* self) -> Task<void> {
                co_await NextFrame();
                self->resumedIn = Time::frameCount();
            }(this);
        }
    };
    auto* a = GameObject::Create("A")->AddComponent<Asker>();
    Frame();
    // The wait was asked during the Update of frame 1. Had it ended later in that same frame,
    // resumedIn would read 1.
    EXPECT_EQ(a->resumedIn, -1);
    Frame();
    EXPECT_EQ(a->resumedIn, 2);
}

TEST_F(TaskTest, WhenAllCollectsInOrderAndRethrowsFirstError) {
    TaskCompletionSource<int> a, b;
    // The lambda returns an empty vector. WhenAll must complete at once for it, as there is no
    // task whose end could complete it later.
    Task<std::vector<int>> all = WhenAll(std::vector<Task<int>>{[] { std::vector<Task<int>> v; return v; }()});
    EXPECT_TRUE(all.IsCompleted());
    std::vector<Task<int>> tasks;
    tasks.push_back(a.task());
    tasks.push_back(b.task());
    Task<std::vector<int>> both = WhenAll(std::move(tasks));
    // b finishes before a on purpose: the results are expected in the order of the tasks, {1, 2},
    // and not in the order of completion.
    b.SetResult(2);
    EXPECT_FALSE(both.IsCompleted());
    a.SetResult(1);
    ASSERT_TRUE(both.IsCompleted());
    EXPECT_EQ(both.Result(), (std::vector<int>{1, 2}));

    TaskCompletionSource<void> x, y;
    std::vector<Task<void>> vt;
    vt.push_back(x.task());
    vt.push_back(y.task());
    Task<void> failing = WhenAll(std::move(vt));
    // y fails while x is still pending, so the error has to be kept until x is done and must not
    // be lost to x's success.
    y.SetException(std::make_exception_ptr(std::runtime_error("second")));
    x.SetResult();
    ASSERT_TRUE(failing.IsFaulted());
    EXPECT_THROW(failing.Result(), std::runtime_error);
}

// what is a bare pointer kept across the suspension; the callers pass string literals, which live
// as long as the program.
Task<void> FailAfterFrame(const char* what) {
    co_await NextFrame();
    throw std::runtime_error(what);
}

// Awaiting the failed task and catching its error counts as observing it, so "observed" must not
// turn up among the reported ones.
Task<void> Catching(bool& caught) {
    try {
        co_await FailAfterFrame("observed");
    } catch (const std::runtime_error&) {
        caught = true;
    }
}

TEST_F(TaskTest, UnobservedExceptionsReachTheHandler) {
    std::vector<std::string> reported;
    // An exception_ptr can be read only by rethrowing it, hence the throw and catch inside the
    // handler.
    TaskScheduler::SetUnobservedExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            reported.push_back(ex.what());
        }
    });
    FailAfterFrame("forgotten").Forget();
    { Task<void> dropped = FailAfterFrame("dropped"); }
    Task<void> kept = FailAfterFrame("kept");
    bool caught = false;
    Task<void> c = Catching(caught);
    Frame();
    Frame();
    EXPECT_TRUE(caught);
    // Asking IsFaulted does not count as looking at the exception: the third report still comes
    // when the task is destroyed below.
    EXPECT_TRUE(kept.IsFaulted());
    EXPECT_EQ(reported, (std::vector<std::string>{"forgotten", "dropped"}));
    { Task<void> gone = std::move(kept); }  // faulted, never looked at
    EXPECT_EQ(reported.size(), 3u);
}

TEST_F(TaskTest, DefaultHandlerLogsAndBrokenSourcesFail) {
    LogCapture log;
    FailAfterFrame("nobody looked").Forget();
    Frame();
    Frame();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "nobody looked"));

    // Declared outside the block so that the task outlives its source. When the source goes
    // without a result, the task has to fail instead of staying pending for good.
    Task<int> orphan;
    {
        TaskCompletionSource<int> tcs;
        orphan = tcs.task();
    }
    ASSERT_TRUE(orphan.IsFaulted());
    EXPECT_THROW(orphan.Result(), BrokenPromiseError);
}

TEST_F(TaskTest, ResetDestroysSuspendedTasksWithoutLeaks) {
    int after = 0;
    auto chain = [](int& n) -> Task<void> {
        co_await Delay(100.0f);
        ++n;
    };
    // The closure refers to chain, a local of the test, so the coroutine must be gone before the
    // test returns; the reset below sees to that.
    auto outer = [&](int& n) -> Task<void> {
        co_await chain(n);
        ++n;
    };
    outer(after).Forget();
    // Two coroutines are suspended, yet 1 is expected: outer waits for chain, and chain alone
    // waits for the delay.
    EXPECT_EQ(TaskScheduler::PendingCount(), 1);
    ResetForTests();  // under ASan a leaked frame would fail the run
    EXPECT_EQ(TaskScheduler::PendingCount(), 0);
    EXPECT_EQ(after, 0);
}

TEST_F(TaskTest, DelayFrames) {
    int64_t at = -1;
    // The wait is asked before the first frame, with frameCount at 0, so it ends in frame 3.
    auto t = [](int64_t& out) -> Task<void> {
        co_await DelayFrames(3);
        out = Time::frameCount();
    }(at);
    Frames(2);
    EXPECT_EQ(at, -1);
    Frame();
    EXPECT_EQ(at, 3);
}

}  // namespace
