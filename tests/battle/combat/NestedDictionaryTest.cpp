// Maps of two and three keys: reads of missing keys, removal of emptied
// levels, counts of outer keys and the insertion order the sums rely on.
#include <gtest/gtest.h>

#include "battle/combat/NestedDictionary.h"
#include "battle/units/TowerModifierTypes.h"

namespace {

// Checks the two- and three-key maps through the same cycle of adding, reading and removing. A
// missing key yields a default value without creating a level, and removing the last entry of a
// level removes that level too, so Count falls back to zero. The middle test covers iteration
// order instead, which updates and removals must not disturb.
TEST(NestedDictionaryTest, MissingKeysReadAsDefaultAndEmptiedLevelsGo) {
    NestedDictionary<ETowerNumberMode, int, TowerProperty> d;
    EXPECT_EQ(d(ETowerNumberMode::Greater, 3), TowerProperty{});
    EXPECT_EQ(d.Count(), 0u) << "a read creates nothing";
    EXPECT_EQ(d.GetValueOrDefault(ETowerNumberMode::Greater, 3, TowerProperty{1, 0, 0, 0}).Attack, 1.0f);

    d.AddOrUpdate(ETowerNumberMode::Less, 2, TowerProperty{0.5f, 0, 0, 0});
    TowerProperty v;
    EXPECT_TRUE(d.TryGetValue(ETowerNumberMode::Less, 2, v));
    EXPECT_EQ(v.Attack, 0.5f);
    // A failed lookup overwrites the out parameter with a default value, so the 0.5 from the
    // previous read does not linger.
    EXPECT_FALSE(d.TryGetValue(ETowerNumberMode::Less, 3, v));
    EXPECT_EQ(v, TowerProperty{});
    EXPECT_TRUE(d.Remove(ETowerNumberMode::Less, 2));
    EXPECT_FALSE(d.ContainsKey(ETowerNumberMode::Less));
    EXPECT_EQ(d.Count(), 0u);
    EXPECT_FALSE(d.Remove(ETowerNumberMode::Less, 2));

    // An entry holding a default value is still present. ContainsKeys tells it apart from a
    // missing key, which a plain read cannot.
    d.AddOrUpdate(ETowerNumberMode::Greater, 1, {});
    d.AddOrUpdate(ETowerNumberMode::Greater, 5, {});
    EXPECT_EQ(d.Count(), 1u) << "outer keys, not entries";
    EXPECT_TRUE(d.ContainsKeys(ETowerNumberMode::Greater, 5));
    EXPECT_TRUE(d.Remove(ETowerNumberMode::Greater));
    EXPECT_FALSE(d.ContainsKeys(ETowerNumberMode::Greater, 1));
}

TEST(NestedDictionaryTest, InnerEntriesKeepTheOrderTheyWereFirstAdded) {
    NestedDictionary<EPlayerLiveChangedEventMode, int, int> d;
    // The keys are added unsorted, so a map ordered by key would give -2, 0, 3, 7 and fail the
    // comparison below.
    for (int k : {7, -2, 3, 0}) d.AddOrUpdate(EPlayerLiveChangedEventMode::ChangedInterval, k, k * 10);
    d.AddOrUpdate(EPlayerLiveChangedEventMode::ChangedInterval, -2, 99);  // an update keeps its place
    d.Remove(EPlayerLiveChangedEventMode::ChangedInterval, 3);
    std::vector<std::pair<int, int>> seen;
    // The one-key lookup gives a pointer to the inner map, valid to dereference here because three
    // entries remain under the outer key.
    for (const auto& e : *d.TryGetValue(EPlayerLiveChangedEventMode::ChangedInterval)) seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{7, 70}, {-2, 99}, {0, 0}}));
}

TEST(NestedDictionaryTest, ThreeKeysRemoveEveryLevelTheyLeaveEmpty) {
    TriplyNestedDictionary<ETowerNumberMode, int, int, TowerProperty> d;
    EXPECT_EQ(d(ETowerNumberMode::Equal, 4, 1), TowerProperty{});
    EXPECT_EQ(d.Count(), 0u);
    d.AddOrUpdate(ETowerNumberMode::Equal, 4, 1, TowerProperty{0, 1, 0, 0});
    // The second middle key keeps the outer key alive when key 4 goes, which is why Count is still
    // 1 after the first removal.
    d.AddOrUpdate(ETowerNumberMode::Equal, 2, 1, {});
    EXPECT_TRUE(d.ContainsKeys(ETowerNumberMode::Equal, 4));
    EXPECT_TRUE(d.ContainsKeys(ETowerNumberMode::Equal, 4, 1));
    EXPECT_EQ(d(ETowerNumberMode::Equal, 4, 1).AttackRange, 1.0f);
    EXPECT_TRUE(d.Remove(ETowerNumberMode::Equal, 4, 1));
    EXPECT_FALSE(d.ContainsKeys(ETowerNumberMode::Equal, 4)) << "its inner map went with it";
    EXPECT_EQ(d.Count(), 1u);
    EXPECT_TRUE(d.Remove(ETowerNumberMode::Equal, 2, 1));
    EXPECT_EQ(d.Count(), 0u) << "the last entry below the outer key leaves nothing behind";
    d.AddOrUpdate(ETowerNumberMode::Less, 0, 0, {});
    // Removing by two keys drops the whole middle level with its entries, and the outer key
    // follows because nothing else is under it.
    EXPECT_TRUE(d.Remove(ETowerNumberMode::Less, 0));
    EXPECT_EQ(d.Count(), 0u);
    EXPECT_FALSE(d.Remove(ETowerNumberMode::Less, 0, 0));
}

}  // namespace
