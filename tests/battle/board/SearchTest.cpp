// Target searches: the strict radius of the nearest search, the end distance,
// tag filters, exclusions, dead units skipped and the scratch list.
#include "battle/board/BattleUtil.h"
#include "tests/battle/BattleFixture.h"

namespace {

using namespace BattleUtil;
using cfg::E_TagType;

// Mask for the overloads that filter by tag. The tests below expect a Little unit to pass it and a
// unit tagged Little and Human to be passed over.
constexpr int32_t kTowerTargets = static_cast<int32_t>(E_TagType::NormalTowerTarget);

// Fixture with one tower camp and one monster camp. Camp argument 0 puts a unit in Camp1 and 1
// puts it in Camp2, so Enemies() is the live list the searches walk, in spawn order.
class SearchTest : public BattleFixture {
protected:
    // gtest constructs the fixture before SetUp runs, so the override is already set by then. It
    // holds the whole shipped table plus one row, which keeps the ordinary units available.
    SearchTest() {
        nlohmann::json rows = ShippedRows("tbl_tblunit");
        // Picked by position, so a reordered table would change which unit is copied. The copy
        // needs its own id and key to stand beside the original.
        nlohmann::json r = rows[11];  // Monster_Slime, tag Little
        r["id"] = 7501;
        r["key"] = "Test_LittleHuman";
        r["tag"] = static_cast<int>(E_TagType::Little | E_TagType::Human);
        rows.push_back(r);
        tableOverrides["tbl_tblunit"] = rows;
    }
    BattleActor* Monster(float x, float y, const char* id = "Monster_Slime") {
        // The height of 5 differs from the search points, so a planar search that counted z would
        // miss its targets.
        return SpawnNow(Args(id, 1, {x, y, 5.0f})).Actor();
    }
    BattleActor* Tower(float x = 0, float y = 0) { return SpawnNow(Args("Tower_Archer", 0, {x, y, 0})).Actor(); }
    const UnitList& Enemies() { return Units()->Camp2.allUnits; }
};

TEST_F(SearchTest, OnlyTheNearestSearchIsStrictAtTheRadius) {
    struct Case {
        float distance;
        bool nearest, end, random;
    } cases[] = {{3.0f, false, true, true}, {2.9f, true, true, true}, {3.1f, false, false, false}};
    for (const Case& c : cases) {
        BattleActor* m = Monster(c.distance, 0.0f);
        ASSERT_TRUE(m);
        const engine::Vector3 pos{0, 0, -7};  // z plays no part
        // Only one enemy exists per round, so comparing with m tells a hit from a miss. The case
        // at exactly 3.0 separates the strict search from the other two.
        EXPECT_EQ(FindNearestEnemy(pos, 3.0f, Enemies(), kTowerTargets) == m, c.nearest) << c.distance;
        EXPECT_EQ(FindEndEnemy(pos, 3.0f, Enemies(), kTowerTargets) == m, c.end) << c.distance;
        EXPECT_EQ(FindRandomEnemy(pos, 3.0f, Enemies(), kTowerTargets) == m, c.random) << c.distance;
        EXPECT_TRUE(TempActors().empty());
        // Removed so that the next distance is tested against its own monster alone.
        Units()->DestroyBattleActor(m);
    }
}

TEST_F(SearchTest, TagFiltersDeadUnitsAndExclusionsAreSkipped) {
    // The wrong candidates stand closer: dead at 0.2, human at 0.5, little at 1. A filter that let
    // one through would change the nearest result.
    BattleActor* little = Monster(1, 0);
    BattleActor* human = Monster(0.5f, 0, "Test_LittleHuman");
    BattleActor* dead = Monster(0.2f, 0);
    ASSERT_TRUE(little && human && dead);
    // Hit points at 0 while still in the camp list.
    dead->propertyCmpt->SetBaseValue(cfg::E_PropertyType::HP, 0.0f, E_PropertyChangeReason::None);
    const engine::Vector3 o{0, 0, 0};
    EXPECT_EQ(FindNearestEnemy(o, 5, Enemies(), kTowerTargets), little);
    EXPECT_EQ(FindEndEnemy(o, 5, Enemies(), kTowerTargets), little);
    EXPECT_EQ(FindRandomEnemy(o, 5, Enemies(), kTowerTargets), little);
    // Without a tag filter the race bit does not matter.
    EXPECT_EQ(FindNearestEnemy(o, 5, Enemies(), static_cast<const ExcludeSet*>(nullptr)), human);
    ExcludeSet skip{human};
    EXPECT_EQ(FindNearestEnemy(o, 5, Enemies(), &skip), little);
    // Adding Human to the mask does not override the exclusion set.
    EXPECT_EQ(FindNearestEnemy(o, 5, Enemies(), kTowerTargets | static_cast<int32_t>(E_TagType::Human), &skip), little);
    ExcludeSet all{human, little};
    // With both living units excluded only the dead one is left, and it must not be returned.
    EXPECT_EQ(FindRandomEnemy(o, 5, Enemies(), &all), nullptr);
    EXPECT_TRUE(TempActors().empty());
    // Repeated because one random draw could miss the dead unit by luck. An even draw among three
    // would miss it ten times in about 1.7% of runs.
    for (int i = 0; i < 10; ++i) EXPECT_NE(FindRandomEnemy(o, 5, Enemies(), static_cast<const ExcludeSet*>(nullptr)), dead);
}

// Units the filter turns away, met first and nearer (or nearer the road's
// end), do not keep a later valid unit from being chosen.
TEST_F(SearchTest, UnitsTurnedAwayBeforeAValidOneLeaveItChosen) {
    BattleActor* dead = Monster(0.2f, 0);
    BattleActor* human = Monster(0.5f, 0, "Test_LittleHuman");
    BattleActor* valid = Monster(2, 0);
    BattleActor* outside = Monster(9, 0);
    ASSERT_TRUE(dead && human && valid && outside);
    dead->propertyCmpt->SetBaseValue(cfg::E_PropertyType::HP, 0.0f, E_PropertyChangeReason::None);
    for (BattleActor* u : {dead, human, valid, outside}) u->targetDistance = 20.0f;
    dead->moveDistance = 19.0f;
    human->moveDistance = 18.0f;
    valid->moveDistance = 1.0f;
    outside->moveDistance = 19.5f;  // nearest the end, but out of reach
    const int32_t humanTowers = kTowerTargets | static_cast<int32_t>(E_TagType::Human);
    EXPECT_EQ(FindNearestEnemy({0, 0, 0}, 5, Enemies(), humanTowers), human);
    EXPECT_EQ(FindEndEnemy({0, 0, 0}, 5, Enemies(), humanTowers), human);
    // Without the human bit the human is turned away too.
    const UnitList order{dead, human, outside, valid};
    EXPECT_EQ(FindNearestEnemy({0, 0, 0}, 5, order, kTowerTargets), valid);
    EXPECT_EQ(FindEndEnemy({0, 0, 0}, 5, order, kTowerTargets), valid);
    ExcludeSet skip{human};
    EXPECT_EQ(FindNearestEnemy({0, 0, 0}, 5, order, kTowerTargets, &skip), valid);
}

TEST_F(SearchTest, TheEndSearchPicksTheUnitClosestToItsRoadsEnd) {
    BattleActor* a = Monster(1, 0);
    BattleActor* b = Monster(2, 0);
    BattleActor* c = Monster(-1, 0);
    ASSERT_TRUE(a && b && c);
    // Equal road lengths leave the distance walked to decide: 20 - 5 = 15 remain for a, and 20 -
    // 12 = 8 for both b and c.
    a->targetDistance = b->targetDistance = c->targetDistance = 20.0f;
    a->moveDistance = 5.0f;
    b->moveDistance = 12.0f;
    c->moveDistance = 12.0f;
    EXPECT_EQ(FindEndEnemy({0, 0, 0}, 5, Enemies(), kTowerTargets), b);  // first of the two equals
    c->moveDistance = 12.5f;
    // Now c has 7.5 left against 8 and wins although it comes later in the list.
    EXPECT_EQ(FindEndEnemy({0, 0, 0}, 5, Enemies(), kTowerTargets), c);
    // Of two at the same distance the nearest search keeps the first in list order.
    BattleActor* twin = Monster(-2, 0);
    ASSERT_TRUE(twin);
    // The list is passed by hand because a and c, at distance 1, would otherwise beat both units
    // at distance 2.
    EXPECT_EQ(FindNearestEnemy({0, 0, 0}, 5, {b, twin}, kTowerTargets), b);
}

TEST_F(SearchTest, CampListsAndTheRangeListKeepTheirOrder) {
    BattleActor* tower = Tower();
    BattleActor* far = Monster(2.5f, 0);
    BattleActor* near = Monster(0.5f, 0);
    ASSERT_TRUE(tower && far && near);
    // Addresses are compared, so the helpers must return the camp's own list and not a copy.
    EXPECT_EQ(&GetFriendUnits(*tower), &Units()->Camp1.allUnits);
    EXPECT_EQ(GetFriendUnits(*tower), std::vector<BattleActor*>{tower});
    EXPECT_EQ(&GetEnemyUnits(*tower), &Units()->Camp2.allUnits);
    EXPECT_EQ(&GetEnemyUnits(*near), &Units()->Camp1.allUnits);
    // Starts with a stale entry to show that the search replaces the contents of the output list.
    UnitList out{tower};
    FindNearestEnemyListInRange(*tower, {0, 0, 0}, 3.0f, nullptr, out);
    // The result follows spawn order and is not sorted by distance: far at 2.5 precedes near at
    // 0.5.
    EXPECT_EQ(out, (UnitList{far, near}));
    FindNearestEnemyListInRange(*tower, {0, 0, 0}, 2.5f, nullptr, out);  // strictly inside
    EXPECT_EQ(out, UnitList{near});

    // The attack target is searched within the larger of attack and search range.
    EXPECT_EQ(FindAttackTarget(*tower), near);
    EXPECT_LT(tower->attackRange(), tower->searchRange());

    // Nothing to search.
    UnitList none;
    EXPECT_EQ(FindNearestEnemy({0, 0, 0}, 10, none, kTowerTargets), nullptr);
    EXPECT_EQ(FindEndEnemy({0, 0, 0}, 10, none, kTowerTargets), nullptr);
    EXPECT_EQ(FindRandomEnemy({0, 0, 0}, 10, none, kTowerTargets), nullptr);
    // Searching for the monster makes the tower the only enemy. It stands exactly at the centre,
    // yet distance 0 is not below radius 0, and the earlier result is cleared.
    FindNearestEnemyListInRange(*far, {0, 0, 0}, 0.0f, nullptr, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(SearchTest, RangeTests) {
    BattleActor* m = Monster(3, 4);  // z = 5
    ASSERT_TRUE(m);
    // A 3-4-5 triangle puts the unit at exactly 5, so this range includes its edge, unlike the
    // nearest search.
    EXPECT_TRUE(ActorInRangeXY({0, 0}, *m, 5.0f));
    EXPECT_FALSE(ActorInRangeXY({0, 0}, *m, 4.99f));
    EXPECT_FALSE(ActorInRange({0, 0, 0}, *m, 5.0f));  // 3D: sqrt(50)
    EXPECT_TRUE(ActorInRange({0, 0, 0}, *m, 7.1f));
    EXPECT_TRUE(ActorInRangeXZ({3, 0, 9}, *m, 5.0f));  // compares x and z of (3, 0, 0) and (3, 4, 5)
    // The 9 in the point plays no part: counting it would give a gap of 9 - 5 = 4, which is within
    // 4.9.
    EXPECT_FALSE(ActorInRangeXZ({3, 0, 9}, *m, 4.9f));
}

}  // namespace
