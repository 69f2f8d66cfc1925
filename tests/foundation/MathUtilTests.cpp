// Math utilities: angle wrapping (non-finite angles unchanged), headings,
// weighted picks, draws and the ballistic helpers with their fallbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "FoundationTestSupport.h"
#include "engine/core/Random.h"
#include "foundation/EngineBridge.h"
#include "foundation/MathUtil.h"

using engine::Vector2;
using engine::Vector3;
using namespace foundation_test;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(MathUtilTest, AngleClamps) {
    struct Case {
        float in, clamp180, clamp360;
    };
    // Full turns are added or removed until the angle fits: 725 - 720 = 5 and -190 + 360 = 170.
    // The first range is closed at both ends, so 180 and -180 both stay as they are. The second
    // excludes 0 and includes 360, so 0 becomes 360.
    std::vector<Case> cases = {
        {540, 180, 180},  {-190, 170, 170}, {0, 0, 360},     {-10, -10, 350}, {725, 5, 5},
        {180, 180, 180},  {-180, -180, 180}, {360, 0, 360},  {-540, -180, 180}, {1e9f, std::fmod(1e9f, 360.0f) - 360.0f, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        if (c.in != 1e9f) {
            EXPECT_FLOAT_EQ(MathUtil::ClampAngle180(c.in), c.clamp180);
            EXPECT_FLOAT_EQ(MathUtil::ClampAngle360(c.in), c.clamp360);
        } else {
            // Huge angles end inside the ranges instead of looping forever.
            float a = MathUtil::ClampAngle180(c.in);
            EXPECT_GE(a, -180.0f);
            EXPECT_LE(a, 180.0f);
            float b = MathUtil::ClampAngle360(c.in);
            EXPECT_GT(b, 0.0f);
            EXPECT_LE(b, 360.0f);
        }
    }
    for (float f : {kInf, -kInf}) {
        EXPECT_EQ(MathUtil::ClampAngle180(f), f);
        EXPECT_EQ(MathUtil::ClampAngle360(f), f);
    }
    // NaN compares unequal even to itself, so the equality check used for the infinities cannot
    // work here.
    EXPECT_TRUE(std::isnan(MathUtil::ClampAngle180(kNaN)));
    EXPECT_TRUE(std::isnan(MathUtil::ClampAngle360(kNaN)));
}

TEST(MathUtilTest, LerpSignAndEquals) {
    // The integer Lerp cuts toward zero: 5.5 gives 5 and -5.5 gives -5, not -6. The factor is held
    // to 0..1, so 2 yields the end value and -1 the start value.
    EXPECT_EQ(MathUtil::Lerp(0, 10, 0.55f), 5);
    EXPECT_EQ(MathUtil::Lerp(0, 10, 2), 10);
    EXPECT_EQ(MathUtil::Lerp(0, 10, -1), 0);
    EXPECT_EQ(MathUtil::Lerp(0, -10, 0.55f), -5);
    // Zero counts as positive, so a caller multiplying by the sign does not lose its value.
    EXPECT_EQ(MathUtil::Sign(0), 1);
    EXPECT_EQ(MathUtil::Sign(-0.1), -1);
    EXPECT_TRUE(MathUtil::Equals(1.0f, 1.05f, 0.1f));
    // As floats, 1.1 - 1.0 comes out slightly above 0.1, so this pair lies just outside the
    // tolerance.
    EXPECT_FALSE(MathUtil::Equals(1.0f, 1.1f, 0.1f));
    EXPECT_FLOAT_EQ(Easing::Quadratic::Out(0.5f), 0.75f);
    EXPECT_FLOAT_EQ(Easing::Quadratic::Out(1.0f), 1.0f);
}

TEST(MathUtilTest, HeadingsAndAngles) {
    struct Case {
        Vector3 to;
        float yAngle2;
    };
    // The expected values equal -90 minus atan2(z, x), brought back within half a turn. For {-1,
    // 0, 1} that is -90 - 135 = -225, hence 135. Coinciding points have atan2(0, 0) = 0 and so
    // give -90.
    for (Case c : {Case{{0, 0, 1}, 180}, Case{{1, 0, 0}, -90}, Case{{-1, 0, 0}, 90}, Case{{0, 0, -1}, 0},
                   Case{{1, 0, 1}, -135}, Case{{-1, 0, 1}, 135}, Case{{1, 0, -1}, -45}, Case{{-1, 0, -1}, 45},
                   Case{{0, 0, 0}, -90}}) {
        EXPECT_NEAR(MathUtil::GetYAngle2({0, 0, 0}, c.to), c.yAngle2, 1e-4) << c.to.x << "," << c.to.z;
    }
    // GetAngle measures from its second point to its first, the reverse of GetYAngle below, so
    // swapping the arguments turns the result by 180 degrees. Height is ignored: {0, 5, 1} gives
    // -90 whatever its y.
    EXPECT_NEAR(MathUtil::GetAngle(Vector3{1, 0, 0}, Vector3{0, 0, 0}), 0, 1e-4);
    EXPECT_NEAR(MathUtil::GetAngle(Vector3{0, 0, 0}, Vector3{0, 5, 1}), -90, 1e-4);
    EXPECT_NEAR(MathUtil::GetAngle(Vector2{0, 1}, Vector2{0, 0}), 90, 1e-4);
    EXPECT_NEAR(MathUtil::GetYAngle({0, 0, 0}, {0, 0, 2}), 90, 1e-4);
    EXPECT_NEAR(MathUtil::GetXAngle({0, 0, 0}, {3, 3, 0}), 45, 1e-4);
    // Distance is taken in the ground plane: offsets 3 and 4 give 5, and the height difference of
    // 9 has no part in it.
    EXPECT_FLOAT_EQ(MathUtil::Distance({0, 7, 0}, {3, -2, 4}), 5);
    Vector3 p = MathUtil::PolarRad(2, MathUtil::Deg2Rad * 90);
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.z, 2, 1e-5);
}

TEST(MathUtilTest, Ballistics) {
    EXPECT_NEAR(MathUtil::ShootWithSpeed(0, 10, 10, 10), 45, 1e-3);
    EXPECT_EQ(MathUtil::ShootWithSpeed(0, 100, 10, 10), 45);  // out of reach
    EXPECT_NEAR(MathUtil::CalcParabolaSpeed(45, {0, 0, 0}, {10, 0, 0}, 1), 10, 1e-3);
    EXPECT_NEAR(MathUtil::CalcParabolaAngle(10, {0, 0, 0}, {0, 0, 10}, 1), 45, 1e-3);
    // A = d tan a = 10, B = 200, C = -500: s = sqrt(20000), u1 < 0, so u2 / cos a.
    EXPECT_NEAR(MathUtil::CalcParabolaSpeedWithPredict(45, {0, 0, 0}, {10, 3, 0}, 1, 20), -24.1421f, 1e-3);
}

TEST(MathUtilTest, BallisticsWithoutASolutionGiveTheirFallbackNeverNaN) {
    struct Case {
        const char* name;
        float value;
        float expected;
    };
    // Two rows traced: at 45 degrees the straight line of aim is only 10 high at distance 10, so
    // no speed reaches height 20. In the last row B = 10 * 2 = 20, and 400 - 20000 is negative, so
    // there is no real root.
    std::vector<Case> cases = {
        {"angle: zero distance and speed", MathUtil::ShootWithSpeed(0, 0, 0, 10), 45},
        {"speed: target above the arc", MathUtil::ShootWithAngle(20, 10, 45, 10), 0},
        {"speed: zero distance", MathUtil::CalcParabolaSpeed(45, {0, 0, 0}, {0, 5, 0}, 1), 0},
        {"speed: flat angle", MathUtil::ShootWithAngle(0, 10, 0, 10), 0},
        {"predict: zero distance", MathUtil::CalcParabolaSpeedWithPredict(45, {0, 0, 0}, {0, 0, 0}, 1, 3), 0},
        {"predict: negative discriminant", MathUtil::CalcParabolaSpeedWithPredict(45, {0, 0, 0}, {10, 0, 0}, 1, 2), 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(std::isfinite(c.value));
        EXPECT_EQ(c.value, c.expected);
    }
}

class MathRandomTest : public LoggerFixture {
protected:
    void SetUp() override {
        LoggerFixture::SetUp();
        // A fixed seed makes the unscripted draws repeatable, which keeps the pick counts below
        // stable from run to run.
        Quarn::Bridge::RandomSeed(1234);
    }
};

// The engine's draws are scripted at the ends of their ranges: each helper's
// request (and so which ends it can reach) is read back exactly.
TEST_F(MathRandomTest, DrawsIncludeTheirUpperEnds) {
    using Kind = engine::ScriptedRandom::Kind;
    engine::ScriptedRandom script;
    script.SetStrict(true);
    // Queued values are handed out in call order: two for the integer draws, two for the float
    // draws, and one for the single-value range.
    script.Queue({1, 6}).Queue({0.0f, 1.0001f}).Queue(3);
    EXPECT_EQ(MathUtil::Random(1, 6), 1);
    EXPECT_EQ(MathUtil::Random(1, 6), 6);  // [1, 7): the upper end is reachable
    EXPECT_FLOAT_EQ(MathUtil::Random(0.0f, 1.0f), 0.0f);
    // The float helper asks for an upper end 0.0001 above the one given and returns the draw
    // unclamped, so a result can slightly exceed the stated maximum.
    EXPECT_FLOAT_EQ(MathUtil::Random(0.0f, 1.0f), 1.0001f);
    EXPECT_EQ(MathUtil::Random(3, 3), 3);
    const auto& r = script.Requests();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].kind, Kind::Int);
    EXPECT_EQ(r[0].intMin, 1);
    EXPECT_EQ(r[0].intMax, 7);
    EXPECT_EQ(r[2].kind, Kind::Float);
    EXPECT_FLOAT_EQ(r[2].floatMax, 1.0001f);
    EXPECT_EQ(r[4].ToString(), "Range(3, 4) -> 3");

    // The sign and the coin are "unit draw above one half"; 0.5 itself is below.
    script.Queue({0.5f, 0.5001f, 0.5f, 1.0f});
    EXPECT_EQ(MathUtil::RandomSign(), -1);
    EXPECT_EQ(MathUtil::RandomSign(), 1);
    EXPECT_FALSE(MathUtil::RandomBool());
    EXPECT_TRUE(MathUtil::RandomBool());
    // [5, INT32_MAX] scales a unit draw instead of overflowing max + 1.
    script.Queue({0.0f, 1.0f});
    EXPECT_EQ(MathUtil::Random(5, INT32_MAX), 5);
    // A float cannot hold INT32_MAX; its nearest value is one higher. The exact comparison
    // therefore checks that a unit draw of 1 does not run past the integer range.
    EXPECT_EQ(MathUtil::Random(5, INT32_MAX), INT32_MAX);
    EXPECT_EQ(script.Requests().back().kind, Kind::Unit);

    // The private generator of RandomSystem is no part of the engine's source.
    script.ClearRequests();
    for (int i = 0; i < 600; ++i) {
        float s = MathUtil::RandomSystem(2.0f, 3.0f);
        EXPECT_GE(s, 2.0f);
        EXPECT_LE(s, 3.0001f);
    }
    EXPECT_TRUE(script.Requests().empty());
}

TEST_F(MathRandomTest, WeightedPicks) {
    {
        // r = draw over [0, total) + 1: weight w wins exactly for draws below w.
        engine::ScriptedRandom script;
        script.SetStrict(true);
        // Traced in order: draw 0 gives r = 1, above weight 0, so false; draw 9 gives 10, which
        // passes weight 10 but not 9. Weight 3 of 10 wins with draw 2 (r = 3) and loses with draw
        // 3 (r = 4).
        script.Queue({0, 9, 9, 0, 0, 2, 3});
        EXPECT_FALSE(MathUtil::RandomByWeight(0, 10));
        EXPECT_TRUE(MathUtil::RandomByWeight(10, 10));
        EXPECT_FALSE(MathUtil::RandomByWeight(9, 10));
        EXPECT_TRUE(MathUtil::RandomByWeight(1, 0));  // total 0 draws 0: true from weight 1
        EXPECT_FALSE(MathUtil::RandomByWeight(0, 0));
        EXPECT_TRUE(MathUtil::RandomByWeight(3, 10));
        EXPECT_FALSE(MathUtil::RandomByWeight(3, 10));
        EXPECT_EQ(script.Requests()[3].ToString(), "Range(0, 0) -> 0");
        EXPECT_EQ(script.Requests()[6].ToString(), "Range(0, 10) -> 3");
    }
    // The total is 10, so r from 1 to 5 picks index 1 and 6 to 10 picks index 3. Entries of weight
    // 0 cannot be picked.
    std::vector<int> weights = {0, 5, 0, 5};
    std::map<int, int> picks;
    int calls = 0;
    for (int i = 0; i < 400; ++i) {
        ++picks[MathUtil::RandomByWeight(weights, [&](int w, int) {
            ++calls;
            return w;
        })];
    }
    // The size is checked before the lookups below, because operator[] would insert a missing
    // index and hide that it was not picked.
    EXPECT_EQ(picks.size(), 2u);
    EXPECT_GT(picks[1], 100);
    EXPECT_GT(picks[3], 100);
    // Summing reads 4 weights, then the search reads 2 or 4 more, so a pick costs 6 or 8 calls. A
    // weight function must therefore return the same values in both passes.
    EXPECT_GT(calls, 400 * 4);  // the weights are read twice up to the pick

    std::vector<int> zeros = {0, 0}, empty;
    auto w = [](int v, int) { return v; };
    // An empty list and an all-zero list both have total 0: the result is -1 and an error is
    // logged. Callers must check for -1 before using it as an index.
    EXPECT_EQ(MathUtil::RandomByWeight(zeros, w), -1);
    EXPECT_EQ(MathUtil::RandomByWeight(empty, w), -1);
    Flush();
    EXPECT_EQ(console.CountContaining("RandomByWeight error, weight:0"), 2u);
}

TEST_F(MathRandomTest, RandomOffsetLiesInTheGroundPlaneWithinItsDistance) {
    for (int i = 0; i < 100; ++i) {
        Vector3 o = MathUtil::GetRandomDistAngleOffset({2, 3}, {0, 360});
        EXPECT_EQ(o.y, 0);
        float d = std::sqrt(o.x * o.x + o.z * o.z);
        EXPECT_GE(d, 2 - 1e-4f);
        EXPECT_LE(d, 3 + 1e-4f);
    }
    // Equal ends pin both draws. Angle 0 points along +z and 90 along -x, unlike PolarRad, where
    // 90 degrees points along +z.
    Vector3 fixed = MathUtil::GetRandomDistAngleOffset({1, 1}, {90, 90});
    EXPECT_NEAR(fixed.x, -1, 1e-5);
    EXPECT_NEAR(fixed.z, 0, 1e-5);
    // The distance is drawn first, then the angle.
    engine::ScriptedRandom script;
    script.Queue({2.5f, 180.0f});
    Vector3 scripted = MathUtil::GetRandomDistAngleOffset({2, 3}, {0, 360});
    EXPECT_NEAR(scripted.x, 0, 1e-5);
    EXPECT_NEAR(scripted.z, -2.5f, 1e-5);
    ASSERT_EQ(script.Requests().size(), 2u);
    // The ranges are requested exactly as given, without the extra 0.0001 that the float Random
    // adds.
    EXPECT_EQ(script.Requests()[0].ToString(), "Range(2, 3) -> 2.5");
    EXPECT_EQ(script.Requests()[1].ToString(), "Range(0, 360) -> 180");
}

}  // namespace
