// Keyed timers on their own clock and the one-shot delayed calls.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "foundation/MotionUtil.h"
#include "foundation/TimerMananger.h"

using namespace Quarn;

namespace {

// Checks when queued callbacks fire as a clock is advanced by hand, and when they leave the queue.
// In the keyed timer tests a manager starts at clock 0, AddTimer queues a callback under a key,
// and RunTime or Time moves the clock and fires what is due. Tick records a count and, if a
// manager is set, the clock reading at the firing, which shows the timing as well as the number of
// calls. The later tests run engine frames instead, through a fixture that resets the engine
// around each test.
struct Counter {
    int fired = 0;
    std::vector<float> at;
    TimerMananger<int>* mgr = nullptr;
    void Tick() {
        ++fired;
        if (mgr) at.push_back(mgr->Time());
    }
};

int g_staticCalls = 0;
void StaticTick() { ++g_staticCalls; }

TEST(TimerManangerTest, LoopCountsAndAdvances) {
    struct Case {
        const char* name;
        float interval;
        int loop;
        std::vector<float> steps;
        std::vector<float> firedAt;
        bool stillQueued;
    };
    // A loop of zero or less repeats without end, and a positive one counts firings. One big step
    // to 10 fires a one-second timer once, with two firings left, so it stays queued. Quarter and
    // half seconds are exact in binary, which lets the last case compare due time and clock for
    // equality.
    std::vector<Case> cases = {
        {"once", 2, 1, {1, 1, 1, 5}, {2}, false},
        {"three by ones", 1, 3, {1, 1, 1, 1}, {1, 2, 3}, false},
        {"three in one big step", 1, 3, {10}, {10}, true},
        {"endless", 1, 0, {1, 1, 1, 1}, {1, 2, 3, 4}, true},
        {"endless negative loop", 1, -5, {1, 1, 1}, {1, 2, 3}, true},
        {"due exactly at the end of an advance", 0.5f, 1, {0.25f, 0.25f}, {0.5f}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimerMananger<int> mgr;
        Counter counter;
        counter.mgr = &mgr;
        // Stops the test at once if the timer was refused, since the later checks would then say
        // nothing about timing.
        ASSERT_TRUE(mgr.AddTimer(1, Action::Bind(&counter, &Counter::Tick), c.interval, c.loop));
        for (float s : c.steps) mgr.RunTime(s);
        // The recorded times are clock readings after the advance, not due times: the clock moves
        // first and the callbacks run afterwards.
        EXPECT_EQ(counter.at, c.firedAt);
        EXPECT_EQ(mgr.IsQueued(1), c.stillQueued);
    }
}

TEST(TimerManangerTest, ALateRepeatCountsFromTheClockAtFiring) {
    TimerMananger<int> mgr;
    Counter counter;
    counter.mgr = &mgr;
    mgr.AddTimer(1, Action::Bind(&counter, &Counter::Tick), 1, 3);
    mgr.RunTime(10);  // fires once, next due at 11, two firings left
    mgr.RunTime(0.5f);
    EXPECT_EQ(counter.fired, 1);
    // The clock reaches 11 and the second firing takes place. The third follows at 12, and the
    // advance to 13 finds nothing left. The due times missed on the way to 10 are not made up.
    mgr.RunTime(0.5f);
    mgr.RunTime(1);
    mgr.RunTime(1);
    EXPECT_EQ(counter.at, (std::vector<float>{10, 11, 12}));
    EXPECT_FALSE(mgr.IsQueued(1));
}

// A repeat with no positive interval is due again at once. Firing it again within the same advance
// would never end for an endless loop, so a repeat has to wait for the next advance.
TEST(TimerManangerTest, NonPositiveIntervalsFireAtMostOncePerAdvance) {
    for (float interval : {0.0f, -1.0f}) {
        for (int loop : {0, 5}) {
            SCOPED_TRACE(std::to_string(interval) + " loop " + std::to_string(loop));
            TimerMananger<int> mgr;
            Counter counter;
            mgr.AddTimer(1, Action::Bind(&counter, &Counter::Tick), interval, loop);
            mgr.RunTime(0.016f);
            EXPECT_EQ(counter.fired, 1);
            EXPECT_TRUE(mgr.IsQueued(1));
            // The key stays taken while its repeat is queued, so a second timer under it is
            // refused.
            EXPECT_FALSE(mgr.AddTimer(1, Action::Bind(&counter, &Counter::Tick), 1, 1));
            mgr.RunTime(0.016f);
            // Setting the clock to its present value still counts as an advance, which makes this
            // the third firing.
            mgr.Time(mgr.Time());
            EXPECT_EQ(counter.fired, 3);
            // Even the timer with five loops has two firings left here, so the stop is what ends
            // it in both cases.
            mgr.StopTimer(1);
            mgr.RunTime(1);
            EXPECT_EQ(counter.fired, 3);
        }
    }
    // A finite loop still ends after its count, one firing per advance.
    TimerMananger<int> mgr;
    Counter counter;
    mgr.AddTimer(1, Action::Bind(&counter, &Counter::Tick), 0, 3);
    // Six advances give three chances more than the count allows, which shows that the timer ends
    // by itself.
    for (int i = 0; i < 6; ++i) mgr.RunTime(0.1f);
    EXPECT_EQ(counter.fired, 3);
    EXPECT_FALSE(mgr.IsQueued(1));
}

TEST(TimerManangerTest, TimersWithoutABoundObjectNeverRunAndAreDropped) {
    TimerMananger<int> mgr;
    // The counter is a global, so it is cleared in case another test has raised it.
    g_staticCalls = 0;
    // Both timers are endless, so if they are gone after one advance they were dropped when due,
    // not used up.
    mgr.AddTimer(1, Action::Static(&StaticTick), 1, 0);
    mgr.AddTimer(2, Action(), 1, 0);
    mgr.RunTime(1);
    EXPECT_EQ(g_staticCalls, 0);
    EXPECT_FALSE(mgr.IsQueued(1));
    EXPECT_FALSE(mgr.IsQueued(2));
}

TEST(TimerManangerTest, AnActionCanStopItsOwnRepeatAndCannotReAddItsKey) {
    TimerMananger<int> mgr;
    struct Self {
        TimerMananger<int>* mgr;
        // Starts as true so that a false afterwards proves AddTimer was really called and refused.
        bool reAdded = true;
        int fired = 0;
        void Tick() {
            ++fired;
            // The repeat is queued before the action runs, so key 7 is already taken and the call
            // is refused. For the same reason StopTimer finds that repeat and removes it.
            reAdded = mgr->AddTimer(7, Action::Bind(this, &Self::Tick), 1, 1);
            mgr->StopTimer(7);
        }
    } self{&mgr};
    mgr.AddTimer(7, Action::Bind(&self, &Self::Tick), 1, 0);
    mgr.RunTime(1);
    // Would fire a second time if the stop made inside the action had not removed the repeat.
    mgr.RunTime(1);
    EXPECT_EQ(self.fired, 1);
    EXPECT_FALSE(self.reAdded);
    EXPECT_FALSE(mgr.IsQueued(7));
}

TEST(TimerManangerTest, SettingTheClockBackDelaysEveryTimer) {
    TimerMananger<int> mgr;
    Counter counter;
    mgr.AddTimer(1, Action::Bind(&counter, &Counter::Tick), 2, 1);
    // The due time stays at 2 while the clock drops from 0 to -3, so the timer now needs 5 seconds
    // of advances instead of 2.
    mgr.Time(-3);
    mgr.RunTime(4);  // clock 1: not due (due at 2)
    EXPECT_EQ(counter.fired, 0);
    mgr.RunTime(1);
    EXPECT_EQ(counter.fired, 1);
}

TEST(TimerManangerTest, AThrowingActionEndsTheAdvanceAndLaterTimersFireNextTime) {
    TimerMananger<int> mgr;
    struct Thrower {
        int calls = 0;
        void Tick() {
            ++calls;
            throw std::runtime_error("x");
        }
    } thrower;
    Counter counter;
    mgr.AddTimer(1, Action::Bind(&thrower, &Thrower::Tick), 1, 0);
    mgr.AddTimer(2, Action::Bind(&counter, &Counter::Tick), 2, 1);
    mgr.AddTimer(3, Action::Bind(&counter, &Counter::Tick), 0, 0);
    mgr.RunTime(0.5f);  // the zero-interval timer fires once
    EXPECT_EQ(counter.fired, 1);
    // At clock 2.5 all three timers are due, in the order 3, 1, 2. The exception leaves RunTime at
    // timer 1, so timer 2 is not reached but keeps its place.
    EXPECT_THROW(mgr.RunTime(2), std::runtime_error);
    EXPECT_EQ(counter.fired, 2);  // the zero-interval timer, due before the thrower
    EXPECT_TRUE(mgr.IsQueued(1));  // its repeat was queued before it ran
    EXPECT_TRUE(mgr.IsQueued(3));
    mgr.StopTimer(1);
    // An advance by zero leaves the clock at 2.5 and still fires whatever is due.
    mgr.RunTime(0);
    EXPECT_EQ(counter.fired, 4);  // timer 2, still due, and timer 3 once more
    EXPECT_FALSE(mgr.IsQueued(2));
}

TEST(ActionTimerManangerTest, TheCallbackIsTheKey) {
    ActionTimerMananger mgr;
    Counter a, b;
    EXPECT_TRUE(mgr.AddTimer(Action::Bind(&a, &Counter::Tick), 1, 1));
    // Equality looks at object and method, so the different interval and loop count do not make
    // this a new timer.
    EXPECT_FALSE(mgr.AddTimer(Action::Bind(&a, &Counter::Tick), 5, 3));  // same method, same object
    EXPECT_TRUE(mgr.AddTimer(Action::Bind(&b, &Counter::Tick), 1, 1));
    mgr.RunTime(1);
    EXPECT_EQ(a.fired, 1);
    EXPECT_EQ(b.fired, 1);
    // The first timer has fired its single time and left the queue, so its callback can be used as
    // a key again.
    mgr.AddTimer(Action::Bind(&a, &Counter::Tick), 1, 0);
    // A newly bound action is enough to find the timer, because it compares equal to the one that
    // was added.
    mgr.StopTimer(Action::Bind(&a, &Counter::Tick));
    mgr.RunTime(1);
    EXPECT_EQ(a.fired, 1);
}

// Frames of the engine advance the delayed calls on unscaled time.
class MotionTest : public ::testing::Test {
protected:
    // Time scale and pending calls belong to the engine as a whole, so the reset runs before and
    // after each test.
    void SetUp() override { engine::ResetForTests(); }
    void TearDown() override { engine::ResetForTests(); }
    // Steps of a quarter second stay below the clock's longest frame.
    void Advance(float seconds, float step = 0.25f) {
        // The small margin stops rounding in t from adding a frame: 1.5 seconds gives exactly six
        // steps of 0.25.
        for (float t = 0; t < seconds - 1e-4f; t += step) engine::Engine::Tick(step);
    }
};

TEST_F(MotionTest, DelayedCallsIgnoreTheTimeScale) {
    int calls = 0;
    // At scale zero, scaled time stands still, so a call that waited on it would never come due.
    engine::Time::SetTimeScale(0);
    MotionUtil::SetTimeOut([&] { ++calls; }, 1);
    Advance(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(MotionTest, SetTimeOutRunsOnceAfterItsDelay) {
    int calls = 0;
    MotionUtil::SetTimeOut([&] { ++calls; }, 2);
    Advance(1.5f);
    EXPECT_EQ(calls, 0);
    // Completes the two seconds, and the call fires in the last of these frames. The five further
    // seconds show that it does not repeat.
    Advance(0.5f);
    EXPECT_EQ(calls, 1);
    Advance(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(MotionTest, MotionTimerKeepsTheFirstRequestAndStopCancels) {
    int a = 0, b = 0;
    MotionTimer timer;
    timer.TimeOut(10, [&] { ++a; });
    Advance(2);
    // The first request is still pending, so this one is ignored; it neither replaces the first
    // nor waits behind it.
    timer.TimeOut(1, [&] { ++b; });
    Advance(10);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(timer.IsPending());

    timer.TimeOut(3, [&] { ++a; });
    Advance(1);
    // Two of the three seconds were left, and the next five pass without the callback.
    timer.Stop();
    timer.Stop();  // idle: ignored
    Advance(5);
    EXPECT_EQ(a, 1);
    timer.TimeOut(1, [&] { ++b; });  // re-armable after a stop
    Advance(1);
    EXPECT_EQ(b, 1);
}

TEST(SimpleMotionSettingsTest, RecordsCompareByValueAndClone) {
    SimpleMotionSettings<float> s;
    s.startValue = 1;
    s.endValue = 2;
    s.duration = 0.5f;
    s.customEaseCurve = {{0, 0}, {1, 1}};
    auto copy = s.Clone();
    EXPECT_EQ(copy, s);
    copy.loops = 3;
    // The change to the copy does not reach the original, or the two would still be equal.
    EXPECT_NE(copy, s);
}

}  // namespace
