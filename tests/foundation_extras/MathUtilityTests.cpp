// Numeric, vector, prime, physics, layer and grid-direction helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Transform.h"
#include "foundation_extras/utilities/Direction.h"
#include "foundation_extras/utilities/MathUtility.h"
#include "foundation_extras/utilities/PhysicsUtility.h"
#include "foundation_extras/utilities/PrimeHelper.h"
#include "foundation_extras/utilities/QuarnUtility.h"
#include "tests/foundation/FoundationTestSupport.h"

using namespace QuarnCommon;
using engine::Vector2;

namespace {

// Compares each axis with an absolute tolerance, since trigonometry and roots rarely give exact
// floats.
void ExpectNear(Vector2 got, Vector2 want, float eps = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
}

TEST(MathUtilityTest, DivisionHelpers) {
    // A zero divisor gives 0 instead of infinity, and the vector form does the same on both axes.
    EXPECT_EQ(MathUtility::Divide(1.0f, 0.0f), 0.0f);
    EXPECT_EQ(MathUtility::Divide(1.0f, 4.0f), 0.25f);
    ExpectNear(MathUtility::VectorDivide({2, 4}, 0), {0, 0});
    struct Case {
        int32_t x, y, want;
    };
    // Signed results never drop below 1 in these rows: 0/5 and -20/5 both give 1. 11/5 rounds up
    // to 3 while 10/5 stays 2. INT32_MAX/2 must reach 1073741824 without overflowing on the way.
    for (Case c : {Case{0, 5, 1}, Case{10, 5, 2}, Case{11, 5, 3}, Case{-20, 5, 1}, Case{INT32_MAX, 2, 1073741824}}) {
        EXPECT_EQ(MathUtility::DivideRoundUp(c.x, c.y), c.want) << c.x << "/" << c.y;
    }
    // The unsigned form gives 0 for 0, unlike the signed one.
    EXPECT_EQ(MathUtility::DivideRoundUp(0u, 5u), 0u);
    // Adding divisor minus one first would wrap 4294967295 + 1 to 0, so the expected 2147483648
    // rules that formula out in 32 bits.
    EXPECT_EQ(MathUtility::DivideRoundUp(UINT32_MAX, 2u), 2147483648u);
    EXPECT_THROW(MathUtility::DivideRoundUp(3, 0), DivideByZeroError);
    EXPECT_THROW(MathUtility::DivideRoundUp(3u, 0u), DivideByZeroError);
    // Reads only the message, which has to name the helper that failed.
    try {
        MathUtility::DivideRoundUp(1, 0);
    } catch (const DivideByZeroError& e) {
        EXPECT_NE(std::string(e.what()).find("DivideRoundUp"), std::string::npos);
    }
    EXPECT_TRUE(MathUtility::InRange(5, 5, 0, 0));
    EXPECT_TRUE(MathUtility::InRange(6, 5, 1, 0));
    EXPECT_FALSE(MathUtility::InRange(4, 5, 1, 0.5));
}

TEST(MathUtilityTest, DiscAndSquareMappingsInvertEachOther) {
    // The square's corner lands on the unit circle at 45 degrees, where both coordinates are the
    // root of one half, about 0.7071.
    ExpectNear(MathUtility::Square2DiskMapping(1, 1), {0.70710677f, 0.70710677f});
    ExpectNear(MathUtility::Disk2SquareMapping(0.70710677f, 0.70710677f), {1, 1});
    ExpectNear(MathUtility::Disk2SquareMapping(0, 0), {0, 0});
    // Mapping to the disc and back must return the starting point, also for {0, -1}, which lies on
    // the edge of both shapes.
    for (Vector2 v : {Vector2{0.3f, -0.8f}, Vector2{-0.5f, 0.1f}, Vector2{0, -1}}) {
        ExpectNear(MathUtility::Disk2SquareMapping(MathUtility::Square2DiskMapping(v)), v);
    }
}

TEST(MathUtilityTest, IntegerVectorsRoundHalfToEvenAndRefuseOverflow) {
    // Both inputs are ties: 2.5 goes down to 2 and -1.5 goes to -2, the even neighbours.
    EXPECT_EQ(MathUtility::ToVec2Int({2.5f, -1.5f}), (engine::Vector2Int{2, -2}));
    // 0.25 times 10 is 2.5, which again rounds to 2.
    EXPECT_EQ(MathUtility::SacleVec2ToInt(0.25f, 1.0f, 10.0f), (engine::Vector2Int{2, 10}));
    // 3e9 is above the int32 limit and NaN has no integer value. Casting either would be undefined
    // in C++, so both must throw.
    EXPECT_THROW(MathUtility::ToVec2Int({3e9f, 0}), std::overflow_error);
    EXPECT_THROW(MathUtility::ToVec2Int({std::nanf(""), 0}), std::overflow_error);
    // For these inputs the first helper returns a vector at right angles to its argument, the
    // second the exact opposite of its argument.
    ExpectNear(MathUtility::Forward2Up({-1, 0}), {0, 1});
    ExpectNear(MathUtility::GetUpVector({1, -2}), {-1, 2});
}

TEST(Vector2ExtensionsTest, RotationAndSnapping) {
    // Positive angles turn clockwise with y pointing up, so 90 degrees takes (1, 0) to (0, -1).
    ExpectNear(Vector2Extensions::Rotate({1, 0}, 90), {0, -1});
    Vector2 v{1, 0};
    // Units differ between the two forms: Rotate takes degrees, this in-place one radians.
    // Swapping one for the other changes the result.
    Vector2Extensions::SelfRotate(v, 90);  // radians
    ExpectNear(v, {std::cos(90.0f), -std::sin(90.0f)});
    ExpectNear(Vector2Extensions::Snap2WSAD({1, 1}), {1, 0});  // tie: earlier entry
    // The diagonal set also holds the straight directions. This vector is under 6 degrees away
    // from up, so it snaps to up and not to a diagonal.
    ExpectNear(Vector2Extensions::Snap2WSADDiagonal({0.1f, 1}), {0, 1});
    // A zero vector is equally close to every candidate, so the earliest entry wins here too.
    ExpectNear(Vector2Extensions::Snap2WSAD({0, 0}), {1, 0});
    ExpectNear(Vector2Extensions::Snap2WSAD({-1, -0.2f}), {-1, 0});
    Vector2 d{2, 4};
    Vector2Extensions::SelfDivide(d, 0);
    ExpectNear(d, {0, 0});
}

TEST(PrimeHelperTest, PrimesAsWritten) {
    struct Case {
        int32_t n;
        bool prime;
    };
    // The helper's notion of prime is wider than the mathematical one: 1 and -7 pass, while 0 does
    // not.
    for (Case c : {Case{1, true}, Case{2, true}, Case{3, true}, Case{9, false}, Case{4, false}, Case{-7, true},
                   Case{0, false}, Case{7199369, true}}) {
        EXPECT_EQ(PrimeHelper::IsPrime(c.n), c.prime) << c.n;
    }
    // The result is at least the argument but not always the next prime: 100 gives 107, passing
    // over 101 and 103.
    EXPECT_EQ(PrimeHelper::GetPrime(0), 3);
    EXPECT_EQ(PrimeHelper::GetPrime(4), 7);
    EXPECT_EQ(PrimeHelper::GetPrime(100), 107);
    EXPECT_EQ(PrimeHelper::GetPrime(1000), 1103);
    const int32_t beyond = PrimeHelper::GetPrime(7199370);
    EXPECT_GT(beyond, 7199369);
    EXPECT_TRUE(PrimeHelper::IsPrime(beyond));
    // Beyond 7199369 a prime also has to avoid being one more than a multiple of 101. 607 shows
    // the pattern, since 606 is 6 times 101.
    EXPECT_NE((beyond - 1) % 101, 0);
    EXPECT_THROW(PrimeHelper::GetPrime(-1), std::invalid_argument);
    // The size is doubled before the search, so 3 becomes 6 and then 7. 1073741823 doubles to just
    // below the int32 limit and is capped. One more doubles to 2147483648, which does not fit, and
    // is refused.
    EXPECT_EQ(PrimeHelper::ExpandPrime(3), 7);
    EXPECT_EQ(PrimeHelper::ExpandPrime(1073741823), PrimeHelper::MaxPrimeArrayLength);
    EXPECT_THROW(PrimeHelper::ExpandPrime(1073741824), std::invalid_argument);
}

TEST(DirectionTest, CombinationsAndEquality) {
    // Adding directions adds their offsets, so opposites cancel to Mid and subtraction undoes an
    // addition.
    EXPECT_EQ(Direction::Right + Direction::Up, Direction::RightUp);
    EXPECT_EQ((Direction::Right + Direction::Up).offset, (engine::Vector2Int{1, 1}));
    EXPECT_EQ(Direction::Left + Direction::Right, Direction::Mid);
    EXPECT_EQ(Direction::RightUp - Direction::Up, Direction::Right);
    EXPECT_TRUE(Direction::Right != Direction::Up);
    // 12 and 7 name no direction, and both fall back to Mid.
    EXPECT_EQ(Direction::GetDirection(static_cast<E_Direction>(12)), Direction::Mid);
    EXPECT_EQ(Direction::GetDirection(static_cast<E_Direction>(7)), Direction::Mid);
    EXPECT_EQ(Direction(E_Direction::Up, {9, 9}), Direction::Up);  // offsets not compared
    EXPECT_EQ(Direction::Cross[0], Direction::Up);
    EXPECT_EQ(Direction::Cross[3], Direction::Right);
}

TEST(DirectionTest, GridPositionsFromEachCorner) {
    struct Case {
        E_Direction corner;
        int columns, rows, index;
        Vector2 want;
    };
    const RectOffsetInt pad{1, 2, 3, 4};
    // Cell plus spacing gives steps of 110 and 60, and half a cell is (50, 25). Index 4 in three
    // columns is column 1, row 1, so from the lower left x is 50 + 110 + 1 = 161 and y is 25 + 60
    // + 4 = 89. With rows fixed at 2, index 3 also means column 1, row 1. Mid ignores padding and
    // half cells: two steps of 60 give 120.
    for (Case c : {Case{E_Direction::LeftDown, 3, 0, 4, {50 + 110 + 1, 25 + 60 + 4}},
                   Case{E_Direction::LeftUp, 3, 0, 4, {50 + 110 + 1, 25 - 60 - 3}},
                   Case{E_Direction::RightUp, 3, 0, 4, {50 - 110 - 2, 25 - 60 - 3}},
                   Case{E_Direction::RightDown, 0, 2, 3, {50 - 110 - 2, 25 + 60 + 4}},
                   Case{E_Direction::Mid, 0, 0, 2, {0, 120}}}) {
        GridDirection g;
        g.Init(c.corner, {100, 50}, {10, 10}, pad, c.columns, c.rows);
        ExpectNear(g.GetPosition(c.index), c.want);
    }
    GridCorner corner;
    corner.Init(VirtualLayoutGrid{E_Direction::LeftDown, {100, 50}, {10, 10}, {}, 3, 0});
    // With zero padding the same cell sits at 50 + 110 and 25 + 60.
    ExpectNear(corner.GetPosition(4), {160, 85});
}

TEST(QuarnUtilityTest, ComparisonsAndMipCounts) {
    EXPECT_TRUE(QuarnUtility::CompareFloat(1.0f, 1.000001f));
    EXPECT_FALSE(QuarnUtility::CompareFloat(1.0f, 1.001f));
    // Alpha is left out of the comparison, so 1 and 0 there still count as equal.
    EXPECT_TRUE(QuarnUtility::CompareColor({1, 0, 0, 1}, {1, 0, 0, 0}));
    struct Case {
        float w;
        int want;
    };
    // A chain has floor(log2) + 1 levels: 1024 gives 11 and 3 gives 2. 16384 would give 15 but is
    // capped at 13, and sizes of zero or less give 0.
    for (Case c : {Case{1, 1}, Case{1024, 11}, Case{16384, 13}, Case{1e9f, 13}, Case{0, 0}, Case{-5, 0}, Case{3, 2}}) {
        EXPECT_EQ(QuarnUtility::CalculateTextureMipMapCount(c.w), c.want) << c.w;
    }
    EXPECT_EQ(QuarnUtility::CalculateTextureMipMapCount(1024), 11);
}

TEST(LayermaskTest, BitsOfTheMask) {
    EXPECT_TRUE(LayermaskExtensions::ContainsLayer(0xFFFFFFFFu, 0));
    EXPECT_TRUE(LayermaskExtensions::ContainsLayer(0xFFFFFFFFu, 31));
    // A 32-bit mask has layers 0 to 31. Shifting by 32 is undefined in C++, so this index needs
    // its own answer.
    EXPECT_FALSE(LayermaskExtensions::ContainsLayer(0xFFFFFFFFu, 32));
    EXPECT_FALSE(LayermaskExtensions::ContainsLayer(0x4u, 1));
    EXPECT_TRUE(LayermaskExtensions::ContainsLayer(0x4u, 2));
}

class PhysicsUtilityTest : public foundation_test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The physics worlds are static and outlive a test, so they are reset here to keep earlier
        // colliders out of the casts.
        engine::Physics3D::ResetForTests();
        engine::Physics2D::ResetForTests();
    }
};

TEST_F(PhysicsUtilityTest, RayCastsFillTheSharedBuffer) {
    for (float x : {5.0f, 10.0f}) {
        auto* go = engine::GameObject::Create("ball");
        go->transform()->SetLocalPosition({x, 0, 0});
        go->AddComponent<engine::SphereCollider>();
    }
    auto* trig = engine::GameObject::Create("trigger");
    trig->transform()->SetLocalPosition({7, 0, 0});
    trig->AddComponent<engine::SphereCollider>()->SetTrigger(true);
    // With the flag true the trigger at x = 7 is left out, leaving the two balls. With false it
    // counts as a third hit.
    EXPECT_EQ(PhysicsUtility::RaycastAllNonAlloc({0, 0, 0}, {1, 0, 0}, 100, 0xFFFFFFFFu, true), 2);
    EXPECT_EQ(PhysicsUtility::RaycastAllNonAlloc({0, 0, 0}, {1, 0, 0}, 100, 0xFFFFFFFFu, false), 3);
    // The nearest ball is centred at 5 with a radius of 0.5, so the ray meets it at 4.5.
    EXPECT_NEAR(PhysicsUtility::GetRaycastResult(0).distance, 4.5f, 1e-4f);
    EXPECT_FALSE(PhysicsUtility::GetRaycastResult(32));
    // The filter rejects the hit at 4.5 and accepts the ball at 10, met at 9.5. A null filter
    // yields an empty hit.
    auto far = PhysicsUtility::RaycastAllNonAlloc({0, 0, 0}, {1, 0, 0}, 100, 0xFFFFFFFFu, true,
                                                  [](const engine::RaycastHit& h) { return h.distance > 5; });
    EXPECT_NEAR(far.distance, 9.5f, 1e-4f);
    EXPECT_FALSE(PhysicsUtility::RaycastAllNonAlloc({0, 0, 0}, {1, 0, 0}, 100, 0xFFFFFFFFu, true, nullptr));
}

TEST_F(PhysicsUtilityTest, OverlapPointFindsTheTestedCollider) {
    auto* a = engine::GameObject::Create("a")->AddComponent<engine::CircleCollider2D>();
    auto* bGo = engine::GameObject::Create("b");
    bGo->transform()->SetLocalPosition({10, 0, 0});
    auto* b = bGo->AddComponent<engine::CircleCollider2D>();
    EXPECT_TRUE(PhysicsUtility::IsCollider2DOverlapPoint({0.1f, 0}, a));
    // The point does lie inside a, but the answer must be about the collider passed in, and b is
    // centred at x = 10.
    EXPECT_FALSE(PhysicsUtility::IsCollider2DOverlapPoint({0.1f, 0}, b));
}

}  // namespace
