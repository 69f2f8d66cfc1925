/*
 * Drives the tween engine by hand and checks what comes out of it. Ease functions and
 * AnimationCurve are called directly, while the fixture tests build tweens through the
 * TweenManager singleton, advance them with explicit time steps and compare captured values and
 * callback counters. Nothing moves between steps, so a test decides exactly which frame a value,
 * loop end or callback falls on. The manager is state shared by the fixture tests, which is why it
 * is reset around them and again between cases inside some of them. Callbacks capture test locals
 * by reference, so a tween may only be stepped while those locals are alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {

struct EaseCase {
    Ease ease;
    // In and Out rows of one family add up to 1, because one is the other mirrored (Quad: 0.25 +
    // 0.75), and the InOut rows are 0.5. Back and Elastic leave the range 0 to 1, e.g. InBack is
    // about 2.70158 * 0.125 - 1.70158 * 0.25 = -0.0877, so results must not be clamped.
    float atHalf;
};

// Reference values at t = 0.5 of the standard curves.
const EaseCase kEaseCases[] = {
    {Ease::Linear, 0.5f},          {Ease::InSine, 0.2928932f},     {Ease::OutSine, 0.7071068f},
    {Ease::InOutSine, 0.5f},       {Ease::InQuad, 0.25f},          {Ease::OutQuad, 0.75f},
    {Ease::InOutQuad, 0.5f},       {Ease::InCubic, 0.125f},        {Ease::OutCubic, 0.875f},
    {Ease::InOutCubic, 0.5f},      {Ease::InQuart, 0.0625f},       {Ease::OutQuart, 0.9375f},
    {Ease::InOutQuart, 0.5f},      {Ease::InQuint, 0.03125f},      {Ease::OutQuint, 0.96875f},
    {Ease::InOutQuint, 0.5f},      {Ease::InExpo, 0.03125f},       {Ease::OutExpo, 0.96875f},
    {Ease::InOutExpo, 0.5f},       {Ease::InCirc, 0.1339746f},     {Ease::OutCirc, 0.8660254f},
    {Ease::InOutCirc, 0.5f},       {Ease::InBack, -0.0876975f},    {Ease::OutBack, 1.0876975f},
    {Ease::InOutBack, 0.5f},       {Ease::InElastic, -0.015625f},  {Ease::OutElastic, 1.015625f},
    {Ease::InOutElastic, 0.5f},    {Ease::InBounce, 0.234375f},    {Ease::OutBounce, 0.765625f},
    {Ease::InOutBounce, 0.5f},
};

class TweenTest : public ::testing::Test {
protected:
    // Tweens or a changed timeScale left by an earlier test would otherwise leak into this one.
    void SetUp() override { TweenManager::ResetInstance(); }
    void TearDown() override { TweenManager::ResetInstance(); }
    // The instance is looked up on each call rather than kept in a member, so a test that calls
    // ResetInstance midway goes on with the current manager.
    TweenManager& tm() { return TweenManager::Instance(); }
    // Passes the same delta as scaled and unscaled time. Tests that need the two to differ call
    // Update themselves.
    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) tm().Update(dt, dt);
    }
};

}  // namespace

TEST(EaseTest, KnownValuesAtStartHalfAndEnd) {
    // A curve added to the enum without a row in the table stops the test here, before the loop
    // could pass without covering it.
    ASSERT_EQ(std::size(kEaseCases), static_cast<size_t>(Ease::Count)) << "every ease has a reference row";
    for (const auto& c : kEaseCases) {
        SCOPED_TRACE(std::string(EaseName(c.ease)));
        EXPECT_NEAR(EvaluateEase(c.ease, 0.0f), 0.0f, 1e-6f);
        // The looser tolerance leaves room for the reference values, which are rounded to seven
        // decimals.
        EXPECT_NEAR(EvaluateEase(c.ease, 0.5f), c.atHalf, 1e-5f);
        EXPECT_NEAR(EvaluateEase(c.ease, 1.0f), 1.0f, 1e-6f);
        // Out of range and NaN inputs are clamped, never produce NaN.
        EXPECT_EQ(EvaluateEase(c.ease, -3.0f), 0.0f);
        // Compared exactly, unlike the ends above: a clamped input has to land on 0 or 1 without
        // rounding error.
        EXPECT_EQ(EvaluateEase(c.ease, 7.0f), 1.0f);
        // NaN fails every ordered comparison, so a plain range check can let it through; it has to
        // count as the start of the curve.
        EXPECT_EQ(EvaluateEase(c.ease, std::nanf("")), 0.0f);
        // The lookup returns an optional, and an empty one never equals a value, so a name that is
        // not found fails here as well.
        EXPECT_EQ(EaseFromName(EaseName(c.ease)), c.ease);
    }
    // Names are matched with their case, and an unknown one gives an empty optional instead of a
    // default ease.
    EXPECT_FALSE(EaseFromName("outquad").has_value());
}

TEST(AnimationCurveTest, HermiteSegmentsAndClampedEnds) {
    // Runs from value 0 at time 0 to value 4 at time 2, so time 1 gives 2. Outside the keys the
    // end value is held: extrapolating to time 5 would give 10, not 4.
    AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
    EXPECT_FLOAT_EQ(line.Evaluate(1.0f), 2.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(5.0f), 4.0f);
    // A Hermite segment with flat tangents at both ends is 3t^2 - 2t^3, which is 0.5 at half time
    // and about 0.028 at 0.1.
    AnimationCurve s = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(s.Evaluate(0.5f), 0.5f);
    EXPECT_LT(s.Evaluate(0.1f), 0.1f);  // flat start
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.3f), 0.0f);
    // A key at an existing time replaces it; keys stay sorted.
    AnimationCurve c;
    c.AddKey({1, 5});
    c.AddKey({0, 1});
    c.AddKey({1, 3});
    // Three keys went in, out of order and with time 1 twice. Two remain, and the one at time 1
    // holds 3, the value added last.
    ASSERT_EQ(c.keys().size(), 2u);
    EXPECT_EQ(c.keys()[1].value, 3.0f);
}

TEST_F(TweenTest, ValueTweenRunsWithEaseAndCompletesOnce) {
    // Starts outside the tween's range of 0 to 10, so a value applied too early would show.
    float v = -1.0f;
    int completes = 0, kills = 0, cancels = 0;
    TweenHandle h = tm().To(0.0f, 10.0f, 1.0f, [&](float x) { v = x; })
                        .SetEase(Ease::InQuad)
                        .OnComplete([&] { ++completes; })
                        .OnKill([&] { ++kills; })
                        .OnCancel([&] { ++cancels; });
    EXPECT_EQ(v, -1.0f) << "nothing is applied before the first step";
    Step(0.5f);
    // InQuad squares the progress: 0.5 * 0.5 * 10 = 2.5.
    EXPECT_FLOAT_EQ(v, 2.5f);
    // Goes to 1.25 s, past the end. The value stops at 10, and completion and the automatic kill
    // both happen within this step; OnCancel stays silent because the tween finished.
    Step(0.75f);
    EXPECT_FLOAT_EQ(v, 10.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(h.IsActive());
    Step(1.0f);
    EXPECT_EQ(completes, 1);
    // Calls on a dead handle are harmless.
    h.SetEase(Ease::OutBack).Kill(true);
    h.Restart();
    // Kill(true) on a live tween would complete it, so an unchanged count shows that the dead
    // handle reached nothing.
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, VectorAndColourTweens) {
    Vector2 p2;
    Vector3 p3;
    Color c;
    tm().To(Vector2{0, 0}, Vector2{2, 4}, 1.0f, [&](Vector2 v) { p2 = v; });
    tm().To(Vector3{1, 1, 1}, Vector3{3, 1, -1}, 1.0f, [&](Vector3 v) { p3 = v; });
    tm().To(Color{0, 0, 0, 0}, Color{1, 0.5f, 0, 1}, 1.0f, [&](Color v) { c = v; });
    Step(0.5f);
    // The midpoints used here are exactly representable as floats, so plain equality can be used.
    EXPECT_EQ(p2, (Vector2{1, 2}));
    EXPECT_EQ(p3, (Vector3{2, 1, 0}));
    EXPECT_EQ(c, (Color{0.5f, 0.25f, 0, 0.5f}));
}

TEST_F(TweenTest, GetterTweenStartsFromValueAtStartAfterDelay) {
    float x = 1.0f;
    tm().To<float>([&] { return x; }, [&](float v) { x = v; }, 3.0f, 1.0f).SetDelay(0.5f);
    Step(0.25f);
    x = 2.0f;  // changed during the delay: the tween starts from here
    Step(0.25f);
    EXPECT_FLOAT_EQ(x, 2.0f);
    // The start value is read when the delay ends, at 0.5 s, where x is already 2. Half way from 2
    // to 3 is 2.5; a start read at creation would have been 1 and would give 2 here.
    Step(0.5f);
    EXPECT_FLOAT_EQ(x, 2.5f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(x, 3.0f);
}

TEST_F(TweenTest, ScaledTimeZeroHoldsAndUnscaledContinues) {
    float scaled = 0.0f, unscaled = 0.0f;
    tm().To(0.0f, 1.0f, 1.0f, [&](float v) { scaled = v; });
    tm().To(0.0f, 1.0f, 1.0f, [&](float v) { unscaled = v; }).SetUpdate(TweenTime::Unscaled);
    int fired = 0;
    tm().DelayedCall(0.5f, [&] { ++fired; }, TweenTime::Unscaled);
    int firedScaled = 0;
    tm().DelayedCall(0.5f, [&] { ++firedScaled; });
    // Update takes the scaled delta first and the unscaled one second. Four frames add up to 1 s
    // of unscaled time, so the unscaled call is due on the second frame and must not fire again on
    // the two after it.
    for (int i = 0; i < 4; ++i) tm().Update(0.0f, 0.25f);  // game time scale 0
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_FLOAT_EQ(unscaled, 1.0f);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(firedScaled, 0);
    // The first scaled time that passes: the held tween and call start from zero here, as the four
    // frames before added nothing to their clocks.
    tm().Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(scaled, 0.5f);
    EXPECT_EQ(firedScaled, 1);
}

TEST_F(TweenTest, ManagerAndTweenTimeScalesMultiply) {
    float v = 0.0f;
    tm().To(0.0f, 1.0f, 1.0f, [&](float x) { v = x; }).SetTimeScale(0.5f);
    tm().timeScale = 0.5f;
    Step(1.0f);
    // 1 s * 0.5 (manager) * 0.5 (tween) = 0.25 s of progress.
    EXPECT_FLOAT_EQ(v, 0.25f);
}

TEST_F(TweenTest, DelayedCallWithNonPositiveDelayRunsOnceOnNextUpdate) {
    int a = 0, b = 0;
    tm().DelayedCall(0.0f, [&] { ++a; });
    tm().DelayedCall(-2.0f, [&] { ++b; });
    // Even a delay of zero or less never runs the function inside DelayedCall itself, so the
    // caller can finish its own work first.
    EXPECT_EQ(a + b, 0);
    Step(0.016f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    Step(0.016f, 3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST_F(TweenTest, LoopTypes) {
    // At 1.5 s the second loop is half done. Restart is at 5 again, Yoyo is at 5 on its way back,
    // and Incremental adds to the first loop's end: 10 + 5 = 15. With an odd number of loops Yoyo
    // finishes at 10, and Incremental reaches 3 * 10 = 30.
    struct Case {
        LoopType type;
        float at15;  // value after 1.5 s of a 1 s tween 0 -> 10, 3 loops
        float atEnd;
    };
    const Case cases[] = {
        {LoopType::Restart, 5.0f, 10.0f},
        {LoopType::Yoyo, 5.0f, 10.0f},
        {LoopType::Incremental, 15.0f, 30.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TweenManager::ResetInstance();
        float v = 0.0f;
        int steps = 0, completes = 0;
        tm().To(0.0f, 10.0f, 1.0f, [&](float x) { v = x; })
            .SetLoops(3, c.type)
            .OnStepComplete([&] { ++steps; })
            .OnComplete([&] { ++completes; });
        Step(0.5f);
        Step(0.5f);
        Step(0.25f);
        // Restart and Yoyo agree at 1.5 s, so only this point at 1.25 s tells them apart: 10 - 2.5
        // = 7.5, where Restart would be at 2.5.
        if (c.type == LoopType::Yoyo) {
            EXPECT_FLOAT_EQ(v, 7.5f);  // on its way back
        }
        Step(0.25f);
        EXPECT_FLOAT_EQ(v, c.at15);
        Step(5.0f);  // a long frame crosses the remaining loop ends one by one
        EXPECT_FLOAT_EQ(v, c.atEnd);
        // One loop end came at 1 s; the long frame has to report those at 2 s and 3 s separately
        // instead of jumping to the end.
        EXPECT_EQ(steps, 3);
        EXPECT_EQ(completes, 1);
    }
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    int steps = 0, completes = 0;
    float v = 0.0f;
    TweenHandle h = tm().To(0.0f, 1.0f, 0.5f, [&](float x) { v = x; })
                        .SetLoops(-1, LoopType::Yoyo)
                        .OnStepComplete([&] { ++steps; })
                        .OnComplete([&] { ++completes; });
    // 40 * 0.25 s = 10 s, which is 20 loops of 0.5 s. A loop count of -1 means no end.
    Step(0.25f, 40);
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(h.IsActive());
    h.Kill(true);  // completing an endless tween ends its current loop
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, KillByTargetAndIdWithCompleteOption) {
    // Targets are matched by address, so the values of these ints do not matter.
    int ownerA = 0, ownerB = 0;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    int completes = 0, cancels = 0;
    tm().To(0.0f, 1.0f, 1.0f, [&](float x) { a = x; })
        .SetTarget(&ownerA)
        .OnComplete([&] { ++completes; })
        .OnCancel([&] { ++cancels; });
    tm().To(0.0f, 1.0f, 1.0f, [&](float x) { b = x; }).SetTarget(&ownerB).SetId("menu");
    tm().To(0.0f, 1.0f, 1.0f, [&](float x) { c = x; }).SetTarget(&ownerA);
    Step(0.5f);
    EXPECT_TRUE(tm().IsTweening(&ownerA));
    // Both tweens of ownerA are killed, but only the first has an OnCancel, hence 2 kills and 1
    // cancel.
    EXPECT_EQ(tm().Kill(&ownerA, false), 2);
    EXPECT_FALSE(tm().IsTweening(&ownerA));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(completes, 0);
    Step(0.25f);
    // The killed tweens keep the value they had reached; they are neither rewound nor finished.
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(c, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.75f);
    EXPECT_EQ(tm().KillById("menu", true), 1);
    EXPECT_FLOAT_EQ(b, 1.0f) << "complete on kill applies the end value";
    EXPECT_EQ(tm().ActiveCount(), 0);
    EXPECT_EQ(tm().Kill(nullptr), 0);
}

TEST_F(TweenTest, KillByTargetKillsSequencesHoldingThatTarget) {
    int owner = 0;
    float v = 0.0f;
    Sequence s = tm().CreateSequence();
    s.AppendInterval(0.5f).Append(tm().To(0.0f, 1.0f, 1.0f, [&](float x) { v = x; }).SetTarget(&owner));
    // The child starts after the 0.5 s interval, so 0.75 s on the sequence is 0.25 s on the child.
    Step(0.75f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    // The child and the sequence holding it count as one kill, and the sequence ends although the
    // target was set on the child only.
    EXPECT_EQ(tm().Kill(&owner), 1);
    EXPECT_FALSE(s.IsActive());
    Step(1.0f);
    EXPECT_FLOAT_EQ(v, 0.25f) << "nothing writes to the killed target any more";
}

TEST_F(TweenTest, SequenceAppendJoinInsertIntervalsAndCallbacks) {
    std::vector<std::string> log;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    Sequence s = tm().CreateSequence();
    // Resulting timeline: "begin" at 0, a from 0 to 1, b joined to a from 0 to 0.5, a pause from 1
    // to 1.5, "mid" at 1.5. Insert puts c at 0.25 to 0.5 without moving anything, and "late" at
    // 1.75 lies past the end, so it stretches the sequence to 1.75 s.
    s.AppendCallback([&] { log.push_back("begin"); })
        .Append(tm().To(0.0f, 1.0f, 1.0f, [&](float x) { a = x; }).OnComplete([&] { log.push_back("a"); }))
        .Join(tm().To(0.0f, 2.0f, 0.5f, [&](float x) { b = x; }).OnComplete([&] { log.push_back("b"); }))
        .AppendInterval(0.5f)
        .AppendCallback([&] { log.push_back("mid"); })
        .Insert(0.25f, tm().To(0.0f, 1.0f, 0.25f, [&](float x) { c = x; }))
        .InsertCallback(1.75f, [&] { log.push_back("late"); });
    s.OnComplete([&] { log.push_back("done"); });
    EXPECT_FLOAT_EQ(s.Duration(), 1.75f);
    // The sequence and its three tweens; callbacks and intervals are not counted.
    EXPECT_EQ(tm().ActiveCount(), 4);
    Step(0.25f);
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_EQ(c, 0.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(b, 2.0f);
    EXPECT_FLOAT_EQ(c, 1.0f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    Step(0.5f);
    // Order follows the timeline, not the order of adding: b ends at 0.5, before a at 1. "mid"
    // lies exactly at 1.5, so reaching a time is enough to fire it.
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "b", "a", "mid"}));
    Step(0.25f);
    // "late" and the sequence's end share the time 1.75; the callback comes before OnComplete.
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "b", "a", "mid", "late", "done"}));
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(tm().ActiveCount(), 0) << "the children go with their sequence";
}

TEST_F(TweenTest, SequenceLoopsRestartChildrenAndRerunCallbacks) {
    float a = 0.0f;
    int begins = 0, childCompletes = 0;
    Sequence s = tm().CreateSequence();
    s.AppendCallback([&] { ++begins; })
        .Append(tm().To(0.0f, 4.0f, 1.0f, [&](float x) { a = x; }).OnComplete([&] { ++childCompletes; }))
        .SetLoops(2, LoopType::Restart);
    Step(0.5f);
    EXPECT_FLOAT_EQ(a, 2.0f);
    // Reaches 1.25 s, crossing the loop end at 1 s in mid-step. The child completes once, starts
    // over and stands at 4 * 0.25 = 1, and the opening callback has run a second time.
    Step(0.75f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(childCompletes, 1);
    Step(1.0f);
    EXPECT_FLOAT_EQ(a, 4.0f);
    EXPECT_EQ(childCompletes, 2);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, YoyoSequencePlaysChildrenBackwards) {
    float a = 0.0f;
    Sequence s = tm().CreateSequence();
    s.Append(tm().To(0.0f, 4.0f, 1.0f, [&](float x) { a = x; })).SetLoops(2, LoopType::Yoyo);
    // One step crosses the turning point: 0.25 s into the way back the child is at 4 * 0.75 = 3.
    Step(1.25f);
    EXPECT_FLOAT_EQ(a, 3.0f);
    Step(1.0f);
    EXPECT_FLOAT_EQ(a, 0.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, PlayerControlsForwardBackwardRestart) {
    float v = 0.0f;
    int rewinds = 0, completes = 0;
    TweenHandle h = tm().To(0.0f, 1.0f, 1.0f, [&](float x) { v = x; })
                        .SetAutoKill(false)
                        .OnRewind([&] { ++rewinds; })
                        .OnComplete([&] { ++completes; });
    Step(0.5f);
    h.PlayBackwards();  // a press released half way: back from where it stands
    EXPECT_TRUE(h.IsBackwards());
    Step(0.25f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    // Only 0.25 s was left to the start, so the tween stops at 0, fires OnRewind and stays there,
    // kept alive by the disabled auto-kill.
    Step(0.5f);
    EXPECT_FLOAT_EQ(v, 0.0f);
    EXPECT_EQ(rewinds, 1);
    EXPECT_FALSE(h.IsPlaying());
    h.PlayForward();
    Step(2.0f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(h.IsActive()) << "auto-kill off keeps a completed tween";
    EXPECT_FALSE(h.IsPlaying());
    // Applies the start value at once, without waiting for a step.
    h.Restart();
    EXPECT_FLOAT_EQ(v, 0.0f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    h.Pause();
    Step(1.0f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    // Goto and Complete write their value immediately, even on a paused tween.
    h.Goto(0.75f);
    EXPECT_FLOAT_EQ(v, 0.75f);
    h.Complete();
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(completes, 2);
    h.Rewind();
    EXPECT_FLOAT_EQ(v, 0.0f);
    // One rewind came from playing back to the start and one from this explicit call, so Restart
    // did not raise OnRewind.
    EXPECT_EQ(rewinds, 2);
}

TEST_F(TweenTest, TweensCreatedOrKilledDuringAStepAreHandledSafely) {
    float second = -1.0f;
    int selfKilledUpdates = 0;
    TweenHandle victim;
    TweenHandle self;
    // The first tween kills itself from its own update, kills a later tween
    // and starts a new one; nothing is skipped or called after death.
    self = tm().To(0.0f, 1.0f, 1.0f, [&](float) {
                     // The handles are captured by reference and filled in only after this lambda
                     // is made. That works because nothing is applied before the first step, when
                     // both are set.
                     ++selfKilledUpdates;
                     self.Kill();
                     victim.Kill();
                     tm().To(0.0f, 1.0f, 1.0f, [&](float x) { second = x; });
                 });
    float victimValue = 0.0f;
    victim = tm().To(0.0f, 1.0f, 1.0f, [&](float x) { victimValue = x; });
    float bystander = 0.0f;
    tm().To(0.0f, 1.0f, 1.0f, [&](float x) { bystander = x; });
    Step(0.5f);
    EXPECT_EQ(selfKilledUpdates, 1);
    EXPECT_EQ(victimValue, 0.0f);
    // The bystander comes after the killed victim and still gets its full step.
    EXPECT_FLOAT_EQ(bystander, 0.5f);
    EXPECT_EQ(second, -1.0f) << "a tween created during a step starts on the next one";
    Step(0.5f);
    // Half way after a single 0.5 s step, so the step it was created in did not count towards its
    // time.
    EXPECT_FLOAT_EQ(second, 0.5f);
    EXPECT_EQ(selfKilledUpdates, 1);
}

TEST_F(TweenTest, CompletionCallbackMayStartAndKillTweens) {
    std::vector<int> order;
    tm().To(0.0f, 1.0f, 0.5f, nullptr).OnComplete([&] {
        order.push_back(1);
        tm().DelayedCall(0.5f, [&] { order.push_back(2); });
        tm().KillAll();  // kills the new call too
    });
    // Runs on to 1.5 s, well past 1 s, when the delayed call would have fired had it survived
    // KillAll.
    Step(0.5f, 3);
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_EQ(tm().ActiveCount(), 0);
}

TEST_F(TweenTest, HandlesOfReusedSlotsDoNotReachTheNewTween) {
    TweenHandle old = tm().DelayedCall(0.1f, [] {});
    Step(0.2f);
    EXPECT_FALSE(old.IsActive());
    TweenHandle fresh = tm().DelayedCall(1.0f, [] {});
    EXPECT_EQ(fresh.index(), old.index()) << "the slot is reused";
    // Both handles carry the same index, so the index alone must not decide which tween a handle
    // reaches.
    old.Kill();
    EXPECT_TRUE(fresh.IsActive());
}

TEST_F(TweenTest, ShakeIsDeterministicAndEndsAtOrigin) {
    auto run = [&](uint64_t seed) {
        // Without a reset, a run would start from the state the previous one left, and equal seeds
        // could not be compared.
        TweenManager::ResetInstance();
        tm().SetSeed(seed);
        std::vector<Vector3> path;
        tm().Shake(Vector3{1, 2, 0}, [&](Vector3 p) { path.push_back(p); }, 0.3f, Vector3{20, 20, 0}, 10, 90, true);
        // 20 frames of 1/60 s are about 0.33 s, enough to pass the 0.3 s duration and record the
        // final point.
        for (int i = 0; i < 20; ++i) Step(1.0f / 60.0f);
        return path;
    };
    auto a = run(7), b = run(7), c = run(8);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.back(), (Vector3{1, 2, 0}));
    float maxOffset = 0.0f;
    for (auto p : a) maxOffset = std::max(maxOffset, (p - Vector3{1, 2, 0}).magnitude());
    // Rules out a shake that never moves, which would satisfy the upper bound and the return to
    // the origin just as well.
    EXPECT_GT(maxOffset, 1.0f);
    // With a strength of 20 on both x and y, the largest offset is the diagonal, 20 * sqrt(2); the
    // factor is rounded up slightly.
    EXPECT_LE(maxOffset, 20.0f * 1.4143f);
}

TEST_F(TweenTest, CustomCurveEase) {
    float v = 0.0f;
    tm().To(0.0f, 10.0f, 1.0f, [&](float x) { v = x; }).SetEase(AnimationCurve::Linear(0, 0, 1, 2));
    // The curve gives 2 * 0.25 = 0.5 at a quarter of the time, so the value is 10 * 0.5 = 5.
    Step(0.25f);
    EXPECT_FLOAT_EQ(v, 5.0f);
}

TEST_F(TweenTest, SettingsRecordsBuildTweensAndSequences) {
    // A speed curve of two settings played one after the other, as patterns hold them.
    TweenSettings<float> accelerate{0.0f, 4.0f, 1.0f, Ease::Linear};
    TweenSettings<float> slowDown{4.0f, 2.0f, 0.5f, Ease::Linear};
    slowDown.delay = 0.5f;
    TweenSettings<float> copy = slowDown;
    EXPECT_EQ(copy, slowDown);
    // Settings compare by their fields, not by the resulting motion: a straight custom curve makes
    // the copy different even though the ease is Linear.
    copy.customEaseCurve = AnimationCurve::Linear(0, 0, 1, 1);
    EXPECT_NE(copy, slowDown);
    float speed = -1.0f;
    Sequence s = tm().CreateSequence();
    s.Append(tm().Create(accelerate, [&](float v) { speed = v; }));
    s.Append(tm().Create(slowDown, [&](float v) { speed = v; }));
    // A delay counts towards the sequence: 1 + 0.5 + 0.5 = 2 s.
    EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(speed, 2.0f);
    Step(1.0f);
    EXPECT_FLOAT_EQ(speed, 4.0f) << "the second waits out its delay";
    // 1.75 s is half way through the second tween's 0.5 s run, between 4 and 2.
    Step(0.25f);
    EXPECT_FLOAT_EQ(speed, 3.0f);
    TweenSettings<Vector3> scale{{0.5f, 0.5f, 0.5f}, {1, 1, 1}, 1.0f};
    // Makes Create apply the start value itself, where a tween otherwise writes nothing until its
    // first step.
    scale.bindOnCreate = true;
    Vector3 applied;
    tm().Create(scale, [&](Vector3 v) { applied = v; });
    EXPECT_EQ(applied, (Vector3{0.5f, 0.5f, 0.5f})) << "bound at once";
}

TEST_F(TweenTest, SlotKilledAndReusedInsideACallbackIsNotTouchedAfterwards) {
    // Outside any Update: completing by hand runs OnComplete, which kills its
    // own tween and starts another; the first tween's end must not reach the new one.
    float second = 0.0f;
    TweenHandle next;
    TweenHandle first = tm().To(0.0f, 1.0f, 1.0f, nullptr);
    first.OnComplete([&] {
        first.Kill();
        next = tm().To(0.0f, 1.0f, 1.0f, [&](float v) { second = v; });
    });
    // The callback runs inside this call, so when it returns, the tween that is about to be
    // auto-killed is already gone.
    first.Complete();
    EXPECT_FALSE(first.IsActive());
    ASSERT_TRUE(next.IsActive()) << "the new tween survived its creator's auto-kill";
    Step(0.5f);
    EXPECT_FLOAT_EQ(second, 0.5f);
}

TEST_F(TweenTest, ThrowingCallbackCostsOnlyItsOwnTween) {
    // Has to exist before the step, so that it is there to catch the error logged in it.
    engine::LogCapture log;
    float other = 0.0f;
    TweenHandle bad = tm().To(0.0f, 1.0f, 1.0f, [](float) { throw std::runtime_error("boom"); });
    tm().To(0.0f, 1.0f, 1.0f, [&](float v) { other = v; });
    // The exception must not leave Update. The throwing tween was created first, so the other one
    // moving shows that the step carried on after it.
    Step(0.5f);
    EXPECT_FALSE(bad.IsActive());
    EXPECT_FLOAT_EQ(other, 0.5f);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "boom"));
    Step(0.25f);
    EXPECT_FLOAT_EQ(other, 0.75f);
    EXPECT_EQ(tm().ActiveCount(), 1) << "the dead tween's slot was freed";
}

TEST_F(TweenTest, JoinStartsWithTheLastItemAddedIntervalsIncluded) {
    float a = 0.0f, b = 0.0f;
    Sequence s = tm().CreateSequence();
    s.AppendInterval(1.0f).Join(tm().To(0.0f, 1.0f, 1.0f, [&](float v) { a = v; }))  // with the interval: at 0
        .Append(tm().To(0.0f, 1.0f, 1.0f, [&](float v) { b = v; }));                // after both: at 1
    // The interval and the joined tween overlap from 0 to 1, and the appended one adds the second
    // 1 s.
    EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_EQ(b, 0.0f);
    Step(1.0f);
    EXPECT_FLOAT_EQ(b, 0.5f);
}

// A ticker hands over its position, not an eased value: clamped at its end
// (where it completes once), mirrored on yoyo loops, held by a time scale of
// 0, and a kill before the end cancels it without another tick.
TEST_F(TweenTest, TickerGivesItsPositionEachStepAndEndsLikeAValueTween) {
    std::vector<float> ticks;
    int completes = 0, cancels = 0;
    TweenHandle h = tm().Ticker(0.5f, [&](float t) { ticks.push_back(t); })
                        .SetEase(Ease::InQuad)  // not applied to the position
                        .OnComplete([&] { ++completes; })
                        .OnCancel([&] { ++cancels; });
    EXPECT_TRUE(ticks.empty()) << "nothing before the first step";
    Step(0.2f, 2);
    h.SetTimeScale(0.0f);
    Step(0.2f);
    h.SetTimeScale(1.0f);
    Step(0.2f, 2);
    // The step at time scale 0 still ticks, repeating 0.4. The next would reach 0.6 and is clamped
    // to 0.5, and the fifth finds the ticker ended and adds nothing.
    EXPECT_EQ(ticks, (std::vector<float>{0.2f, 0.4f, 0.4f, 0.5f}));
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(h.IsActive());

    ticks.clear();
    tm().Ticker(1.0f, [&](float t) { ticks.push_back(t); }).SetLoops(2, LoopType::Yoyo);
    Step(0.75f, 3);
    // Three steps give four ticks, because the second one, from 0.75 to 1.5, reports the loop end
    // at 1 before the position reached after turning back.
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_FLOAT_EQ(ticks[0], 0.75f);
    EXPECT_FLOAT_EQ(ticks[1], 1.0f) << "the end of the first loop is reached on the way";
    EXPECT_FLOAT_EQ(ticks[2], 0.5f) << "the second loop runs back";
    EXPECT_FLOAT_EQ(ticks[3], 0.0f) << "and ends at the start";

    ticks.clear();
    TweenHandle k = tm().Ticker(1.0f, [&](float t) { ticks.push_back(t); }).OnCancel([&] { ++cancels; });
    Step(0.25f);
    k.Kill();
    Step(0.25f);
    EXPECT_EQ(ticks, (std::vector<float>{0.25f}));
    // The first ticker shares this counter; it completed, so it added nothing.
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(tm().Ticker(0.0f, [&](float t) { ticks.push_back(t); }).Duration(), 0.0f);
    Step(0.1f);
    EXPECT_EQ(ticks.back(), 0.0f) << "a zero-length ticker ticks its start once and ends";
    EXPECT_EQ(tm().ActiveCount(), 0);
}

// A tween with nothing to apply between its loop ends (a delayed call, a
// ticker without a function) only moves its clock while it waits: its clock,
// loop ends and end must come exactly as for a twin that applies every step.
TEST_F(TweenTest, TweenWithNothingToApplyKeepsTheClockOfOneThatApplies) {
    struct Case {
        const char* name;
        float duration, delay;
        int loops;
        LoopType type;
        bool backwardsLater;
    };
    const Case cases[] = {
        {"once", 0.37f, 0.0f, 1, LoopType::Restart, false},
        {"delayed", 0.25f, 0.11f, 1, LoopType::Restart, false},
        {"three loops", 0.13f, 0.0f, 3, LoopType::Restart, false},
        {"yoyo", 0.2f, 0.05f, 4, LoopType::Yoyo, false},
        {"endless", 0.07f, 0.0f, -1, LoopType::Incremental, false},
        {"back and forth", 0.5f, 0.0f, 1, LoopType::Restart, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenManager::ResetInstance();
        int silentLoops = 0, eagerLoops = 0, silentEnds = 0, eagerEnds = 0, ticks = 0;
        TweenHandle silent = tm().Ticker(c.duration, nullptr);
        TweenHandle eager = tm().Ticker(c.duration, [&](float) { ++ticks; });
        // Auto-kill is off so that both handles can still be read and compared after the tween has
        // ended.
        for (TweenHandle* h : {&silent, &eager}) h->SetDelay(c.delay).SetLoops(c.loops, c.type).SetAutoKill(false);
        silent.OnStepComplete([&] { ++silentLoops; }).OnComplete([&] { ++silentEnds; });
        eager.OnStepComplete([&] { ++eagerLoops; }).OnComplete([&] { ++eagerEnds; });
        // Uneven steps, one of them zero, make loop ends and delays fall inside a step. Six of
        // them sum to 0.1303 s, so 60 frames cover about 1.3 s, longer than the finite cases last.
        const float steps[] = {0.016f, 0.0333f, 0.01f, 0.05f, 0.0f, 0.021f};
        for (int i = 0; i < 60; ++i) {
            // After 20 frames the clock stands at about 0.44 s of 0.5 s, so the direction changes
            // while both tweens are still running.
            if (c.backwardsLater && i == 20) {
                silent.PlayBackwards();
                eager.PlayBackwards();
            }
            Step(steps[i % std::size(steps)]);
            // Exact on purpose: the waiting tween must add up its time in the same way, as even a
            // different rounding would in time move a loop end to another step.
            ASSERT_EQ(silent.Elapsed(), eager.Elapsed()) << "step " << i;
            ASSERT_EQ(silent.CompletedLoops(), eager.CompletedLoops()) << "step " << i;
            ASSERT_EQ(silent.IsComplete(), eager.IsComplete()) << "step " << i;
            ASSERT_EQ(silent.IsPlaying(), eager.IsPlaying()) << "step " << i;
            ASSERT_EQ(silentLoops, eagerLoops) << "step " << i;
            ASSERT_EQ(silentEnds, eagerEnds) << "step " << i;
        }
        // Guards the comparison itself: if the second tween never ticked, two silent tweens would
        // agree for nothing.
        EXPECT_GT(ticks, 0);
    }
}

TEST_F(TweenTest, DelayedCallFiresOnTheStepItsTimeIsReached) {
    int fired = 0, firedAt = -1;
    tm().DelayedCall(0.1f, [&] { ++fired; });
    // Goes on to 0.32 s, so a call that fired repeatedly would be noticed.
    for (int i = 0; i < 20; ++i) {
        Step(0.016f);
        // Keeps the zero-based index of the first step that fired; index 6 is the seventh step, as
        // six steps only reach 0.096.
        if (fired == 1 && firedAt < 0) firedAt = i;
    }
    EXPECT_EQ(fired, 1);
    // 0.016 * 7 = 0.112 is the first sum at or past 0.1.
    EXPECT_EQ(firedAt, 6);
}
