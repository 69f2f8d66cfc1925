// Share adapters and the library's small types.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation_extras/patterns/GameInterfaces.h"
#include "foundation_extras/patterns/GrowthProperty.h"
#include "foundation_extras/patterns/IOFileTool.h"
#include "foundation_extras/patterns/LibraryMisc.h"
#include "foundation_extras/patterns/PlayerConfig.h"
#include "foundation_extras/patterns/ShareAdapter.h"
#include "foundation_extras/patterns/SimpleTween.h"

using namespace Quarn;
using namespace Quarn::Game;
namespace fs = std::filesystem;

namespace {

// Small, mostly unrelated types are tested here, each in its own group. The share tests replace
// the global date clock with a manual one, since the time between starting a share and OnShow
// decides between success and failure. Other groups check scaled big-integer growth formulas,
// tweens that report progress as a fraction of their length, and unit tags and bullet hits through
// minimal implementations of the interfaces. The file tool test works in a temporary folder of its
// own.
class CountingShare : public Channel::ShareTimeOut {
public:
    int shares = 0;

protected:
    void Share() override { ++shares; }
};

class ShareTest : public ::testing::Test {
protected:
    void SetUp() override { DateClock::Set(&clock); }
    // Unhooks the clock before the fixture that owns it is destroyed, so the global pointer never
    // outlives it.
    void TearDown() override { DateClock::Set(nullptr); }
    ManualDateClock clock{DateTime::FromParts(2026, 1, 1, 12, 0, 0, 0, DateTimeKind::Utc), TimeSpan{}};
};

TEST_F(ShareTest, TimeAwayDecidesTheOutcome) {
    struct Case {
        double away;
        const char* expected;
    };
    // Success needs strictly more than 3 seconds away: exactly 3.0 still fails, and 3.1 succeeds.
    for (Case c : {Case{3.0, "fail"}, Case{3.1, "ok"}, Case{0.5, "fail"}}) {
        CountingShare s;
        std::string got;
        s.ShareNoServer([&] { got = "ok"; }, [&] { got = "fail"; });
        EXPECT_EQ(s.shares, 1);
        clock.Advance(TimeSpan::FromSeconds(c.away));
        s.OnShow();
        EXPECT_EQ(got, c.expected) << c.away;
        EXPECT_TRUE(s.IsPending());  // OnShow keeps the callbacks
    }
}

TEST_F(ShareTest, OutcomeIsReportedOnceAndTheAdapterIsPublished) {
    CountingShare s;
    EXPECT_EQ(Channel::ShareAdapter::Instance(), &s);
    int ok = 0, fail = 0;
    s.ShareNoServer([&] { ++ok; }, [&] { ++fail; });
    // Reporting one outcome uses up both callbacks, so the Success that follows finds nothing to
    // call.
    s.Fail();
    s.Success();
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(fail, 1);
    // A share started from a callback keeps its own callbacks.
    s.ShareNoServer([&] { s.ShareNoServer([&] { ok += 10; }, nullptr); }, nullptr);
    // The first Success runs the outer callback, which starts a new share; the second runs the
    // callback of that one, adding 10. The old callbacks must be cleared before they are called,
    // or the new ones would be lost.
    s.Success();
    s.Success();
    EXPECT_EQ(ok, 10);
}

TEST(PlayerConfigTest, RelationsAndColours) {
    EXPECT_EQ(PlayerConfig::GetRelation(1, 1), E_Relation::Ally);
    EXPECT_EQ(PlayerConfig::GetRelation(1, 2), E_Relation::Enemy);
    // 0 and 3 are outside the known players 1 and 2, so there is neither an ally nor an enemy
    // relation.
    EXPECT_EQ(PlayerConfig::GetRelation(0, 1), E_Relation::None);
    EXPECT_EQ(PlayerConfig::GetRelation(3, 1), E_Relation::None);
    EXPECT_TRUE(PlayerConfig::IsEnemy(2, 1));
    EXPECT_EQ(PlayerConfig::GetColor(2).r, 1.0f);
    EXPECT_EQ(PlayerConfig::GetColor(5).a, 0.0f);
}

TEST(GrowthPropertyTest, ValueAndCostFollowTheFormula) {
    GrowthProperty g;
    g.Level(1);
    g.BaseValue(1.5f);
    // Floats are stored as integers scaled by 10000, so 1.5 reads as 15000.
    EXPECT_EQ(g.Value(), 15000);
    g.Power(2);
    g.Growth(0.5f);
    g.GrowthPower(1);
    // 15000000000 from the base value plus 10000000 from the growth part gives 15010000000.
    g.Level(3);
    // 1000^2 * 15000 + 1000 * 5000 * 2
    EXPECT_EQ(g.Value(), mpz_class("15010000000"));
    g.BaseLevel(1);
    // 1000^2 * 15000 * 5000^2 / 10000^2
    EXPECT_EQ(g.ConsumeCost(), mpz_class("3750000000"));
    g.Power(40);  // far past 64 bits
    // 1000^40 adds 120 zeros to the 5 digits of 15000, which makes 125; the growth part is too
    // small to add another digit.
    EXPECT_EQ(g.Value().get_str().size(), 125u);
}

TEST(GrowthPropertyTest, OutOfRangeFloatsSaturate) {
    EXPECT_EQ(GrowthProperty::FloatToBigInt(1e30f), 2147483647);
    // Written as a subtraction because 2147483648 does not fit into an int.
    EXPECT_EQ(GrowthProperty::FloatToBigInt(-1e30f), -2147483647 - 1);
    EXPECT_EQ(GrowthProperty::FloatToBigInt(std::nanf("")), 0);
    // Scaled by 10000 this is about -0.5, and the result is -1, so the conversion does not cut
    // towards zero.
    EXPECT_EQ(GrowthProperty::FloatToBigInt(-0.00005f), -1);
    GrowthProperty g;
    EXPECT_THROW(g.Power(-1), std::out_of_range);
}

TEST(SimpleTweenTest, TimeOnlyMovesForwardWithinItsLength) {
    std::vector<float> seen;
    SimpleTween t(2.0f, [&](float p) { seen.push_back(p); }, 0.0f);
    EXPECT_TRUE(seen.empty());  // a start time of 0 reports nothing
    // A negative step reports nothing and does not move the time: the next call with 1 gives 1 / 2
    // = 0.5. The call with 5 is limited to the length and gives 1.0, after which nothing more is
    // reported.
    t.OnUpdate(-1.0f);
    t.OnUpdate(1.0f);
    t.OnUpdate(5.0f);
    t.OnUpdate(1.0f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
    seen.clear();
    // The start time counts double, 0.5 + 0.5 = 1.0, and progress is reported once as 1.0 / 2.0.
    SimpleTween s(2.0f, [&](float p) { seen.push_back(p); }, 0.5f);  // applied twice
    EXPECT_EQ(s.Time(), 1.0f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f}));
}

struct ValueTween : SimpleTweenT<int, float> {
    ValueTween(float maxTime, float time) : SimpleTweenT(0, maxTime, time) {}
    std::vector<float> seen;
    void OnValueChange(float t) override { seen.push_back(t); }
};

TEST(SimpleTweenTest, TypedTweenReportsThroughItsOverride) {
    // A virtual call from a base class constructor does not reach the derived override, so the
    // start time has to be reported through Make, once the object is complete. Here 1.0 counted
    // twice over a length of 4.0 gives 0.5.
    auto t = SimpleTweenT<int, float>::Make<ValueTween>(4.0f, 1.0f);
    EXPECT_EQ(t->seen, (std::vector<float>{0.5f}));
    t->OnUpdate(10.0f);
    EXPECT_EQ(t->seen.back(), 1.0f);
}

struct Unit : IUnit {
    E_Player p = E_Player::P1;
    E_Player Player() const override { return p; }
    void Player(E_Player v) override { p = v; }
    int Tag() const override { return 16; }
};

TEST(GameInterfacesTest, UnitTagsCombineRelation) {
    Unit a, b;
    b.p = E_Player::P2;
    // The relation is combined with the unit's own tag 16: 4 for another player, 2 for the same
    // player. A unit compared with itself gives 1 without the 16.
    EXPECT_EQ(a.GetTagWithPlayer(E_Player::P2), 16 | 4);
    EXPECT_EQ(a.GetTagByActor(a), 1);
    EXPECT_EQ(a.GetTagByActor(b), 16 | 4);
    // Without an actor, the player passed along decides the relation.
    EXPECT_EQ(a.GetTagByNullableActor(nullptr, E_Player::P1), 16 | 2);
}

struct Star : IStarBullet {
    float cd = 0;
    std::vector<std::string> log;
    IUnit* Owner() const override { return nullptr; }
    void Owner(IUnit*) override {}
    int TargetTag() const override { return 0; }
    float GetHitCd(IUnit*) override { return cd; }
    // Sets a cooldown above 0, so the second collision in the test is ignored. The expected log
    // also fixes the order: the cooldown is reset before the hit is reported.
    void ResetHitCd(IUnit*) override { log.push_back("reset"); cd = 1; }
    void OnHitUnit(IUnit*) override { log.push_back("hit"); }
};

TEST(GameInterfacesTest, StarBulletHitsOnlyOffCooldown) {
    Star s;
    Unit u;
    IBullet::BulletCollisionUnit(s, &u);
    IBullet::BulletCollisionUnit(s, &u);
    EXPECT_EQ(s.log, (std::vector<std::string>{"reset", "hit"}));
}

struct Three : ExpressionT<int> {
    int GetValue() override { return 3; }
};

TEST(GameInterfacesTest, ContainersPreferTheirExpression) {
    ExpressionContainerT<int> c;
    c.value = 7;
    EXPECT_EQ(c.Value(), 7);
    // From here on the stored 7 is no longer used; the expression is asked instead.
    c.expression = std::make_shared<Three>();
    EXPECT_EQ(c.Value(), 3);
    // The empty result is one shared object, so callers can compare addresses.
    EXPECT_EQ(&ActionResult::emptyResult(), &ActionResult::emptyResult());
}

TEST(IOFileToolTest, CreateFileMakesTheFoldersOnly) {
    // The process id keeps test runs in parallel from sharing a folder, and the removal below
    // clears anything left under the same name.
    const fs::path root = fs::temp_directory_path() / ("iofiletool_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string file = (root / "a" / "b" / "f.txt").generic_string();
    IOFileTool::CreateFile(file);
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    EXPECT_FALSE(fs::exists(file));
    // Reading a file that does not exist gives an empty string instead of an error.
    EXPECT_EQ(IOFileTool::ReadFile(file), "");
    IOFileTool::CreateFileAndWriteRefresh(file, "hello");
    EXPECT_EQ(IOFileTool::ReadFile(file), "hello");
    fs::remove_all(root);
}

TEST(LibraryMiscTest, EnumComparerUsesTheNumber) {
    enum class E { A = 3, B = 4 };
    WeaponStarTypeComparer c;
    EXPECT_TRUE(c(E::A, E::A));
    EXPECT_FALSE(c(E::A, E::B));
    // The hash is the enumerator's number, here 4, and the comparer accepts an enumeration local
    // to this test.
    EXPECT_EQ(c(E::B), 4u);
    EXPECT_FALSE(TowerUtils::CheckSpace(1, 1));
    EXPECT_EQ(ExternalTypeUtil::NewColor(1, 2, 3, 4).a, 4);
}

}  // namespace
