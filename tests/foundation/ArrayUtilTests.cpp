// Array and list utilities: safe access, removal by index sets, sorted
// searches, key sorts, hashes, running sums with weighted picks, shuffles
// and the reference-access list.
#include <gtest/gtest.h>

#include "engine/core/Random.h"

#include <map>
#include <set>

#include "foundation/ArrayUtil.h"
#include "foundation/EngineBridge.h"

using QArray = Quarn::ArrayUtil;

namespace {

// Pins the results of the container helpers at their edges: bad indexes, empty lists, zero weights
// and full storage. Two classes share a name here: QArray is Quarn::ArrayUtil, while ::ArrayUtil
// is a separate global one whose removal and shuffle follow other rules. Most tests work on local
// values alone. The WeightedPickTest cases also depend on the random source, which is seeded
// before each test and in one test is replaced by scripted draws.
TEST(ArrayUtilTest, SafeAccess) {
    std::vector<int> v = {1, 2, 3};
    int out = 9;
    EXPECT_TRUE(QArray::TryGetItem(v, 2, out));
    EXPECT_EQ(out, 3);
    // A failed read still writes: out goes from 3 to the default 0, so a caller cannot keep a
    // fallback in it.
    EXPECT_FALSE(QArray::TryGetItem(v, 3, out));
    EXPECT_EQ(out, 0);
    EXPECT_EQ(QArray::GetItemOrDefault(v, -1), 0);
    std::vector<std::string> names = {"a"};
    EXPECT_EQ(QArray::GetItemOrDefault(names, 4), "");
    EXPECT_TRUE(QArray::TrySetItem(v, 0, 7));
    EXPECT_FALSE(QArray::TrySetItem(v, 5, 7));
    EXPECT_EQ(v, (std::vector<int>{7, 2, 3}));
    Quarn::Array2D<int> grid(2, 3);
    grid(1, 2) = 5;
    EXPECT_EQ(QArray::GetItemOrDefault(grid, 1, 2), 5);
    EXPECT_EQ(QArray::GetItemOrDefault(grid, -1, 0), 0);
    EXPECT_FALSE(QArray::HasIndex(grid, 0, 3));
    EXPECT_TRUE(QArray::HasIndex(grid, 1, 0));
}

TEST(ArrayUtilTest, RemovalByIndexSets) {
    struct Case {
        std::vector<int> indexs;
        std::vector<int> left;
    };
    // Indexes refer to the list before removal and must rise strictly from 0 up; the first that
    // does not ends the work, and earlier removals stand. {1, 1, 3} removes 1, stops at the repeat
    // and so keeps 3, while {-1, 2} removes nothing.
    std::vector<Case> cases = {
        {{1, 3, 2}, {0, 2, 4, 5}},  // 2 is not above 3: ends the removals
        {{1, 1, 3}, {0, 2, 3, 4, 5}},
        {{-1, 2}, {0, 1, 2, 3, 4, 5}},
        {{}, {0, 1, 2, 3, 4, 5}},
        {{0, 5}, {1, 2, 3, 4}},
        {{4, 9}, {0, 1, 2, 3, 5}},
        {{0, 1, 2, 3, 4, 5}, {}},
    };
    for (auto& c : cases) {
        std::vector<int> list = {0, 1, 2, 3, 4, 5};
        QArray::RemoveByIndexs(list, c.indexs);
        EXPECT_EQ(list, c.left);
    }
    std::vector<int> list = {1, 2, 3};
    QArray::SwapAndRemoveLast(list, 5);
    EXPECT_EQ(list.size(), 3u);
    // The last value fills the hole, so order is lost: {1, 2, 3} becomes {3, 2}.
    QArray::SwapAndRemoveLast(list, 0);
    EXPECT_EQ(list, (std::vector<int>{3, 2}));
    EXPECT_EQ(QArray::Pop(list), 2);
    QArray::RemoveLast(list);
    EXPECT_EQ(QArray::Pop(list), 0);  // empty: the default value
    QArray::CompleteList(list, 3, 4);
    EXPECT_EQ(list, (std::vector<int>{4, 4, 4}));
    // CompleteList pads up to the given count and does not shorten a longer list.
    QArray::CompleteList(list, 1, 9);
    EXPECT_EQ(list.size(), 3u);
    std::vector<int> dst(2);
    // The destination's size sets the limit: 7 does not fit and is dropped.
    QArray::CopyToIList(std::vector<int>{5, 6, 7}, dst);
    EXPECT_EQ(dst, (std::vector<int>{5, 6}));
}

TEST(ArrayUtilTest, SortedSearchesReturnTheLowerBound) {
    std::vector<int> v = {1, 3, 3, 7};
    struct Case {
        int value, index;
    };
    // The result is the first index whose element is not below the value, found or not: 4 gives 3,
    // where the 7 stands, and 8 gives 4, the size. A caller has to check the range and compare
    // before treating it as a hit.
    for (Case c : {Case{3, 1}, Case{8, 4}, Case{0, 0}, Case{7, 3}, Case{4, 3}}) {
        EXPECT_EQ(QArray::BinarySearch(v, c.value), c.index) << c.value;
        EXPECT_EQ(QArray::IndexOfSearch(v, c.value), c.index) << c.value;
        EXPECT_EQ(QArray::SmartSearch(v, c.value), c.index) << c.value;
    }
    std::vector<int> empty;
    EXPECT_EQ(QArray::BinarySearch(empty, 1), 0);
    EXPECT_EQ(QArray::IndexOfSearch(empty, 1), 0);
    std::vector<int> big = {1, 2, 2, 2, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(QArray::SmartSearch(big, 2), 1);
    EXPECT_EQ(QArray::SmartSearch(big, 11), 10);
}

TEST(ArrayUtilTest, KeySortsAndHashes) {
    std::vector<std::string> words = {"ccc", "a", "bb", "dddd"};
    QArray::KeySort(std::span<std::string>(words), [](const std::string& s) { return -static_cast<float>(s.size()); });
    EXPECT_EQ(words, (std::vector<std::string>{"dddd", "ccc", "bb", "a"}));
    std::vector<std::pair<int, int>> pairs = {{2, 1}, {1, 2}, {3, 0}};
    // The two keys ask for opposite orders: by first the pairs would run 1, 2, 3, by second 3, 2,
    // 1.
    QArray::MulKeySort(std::span<std::pair<int, int>>(pairs),
                       {[](const std::pair<int, int>& p) { return static_cast<float>(p.first); },
                        [](const std::pair<int, int>& p) { return static_cast<float>(p.second); }});
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{3, 0}, {2, 1}, {1, 2}}));  // the last key decides
    std::vector<int> abc = {10, 20, 30}, acb = {10, 30, 20}, bac = {20, 10, 30};
    // Swapping the second and third elements keeps the hash, and changing the first alters it
    // here. Equal hashes therefore do not prove equal lists; ValueEquals does tell these two
    // apart.
    EXPECT_EQ(QArray::GetValueHashCode(abc), QArray::GetValueHashCode(acb));
    EXPECT_NE(QArray::GetValueHashCode(abc), QArray::GetValueHashCode(bac));
    EXPECT_EQ(QArray::GetValueHashCode(std::vector<int>{}), 0);
    EXPECT_TRUE(QArray::ValueEquals(abc, std::vector<int>{10, 20, 30}));
    EXPECT_FALSE(QArray::ValueEquals(abc, acb));
    EXPECT_FALSE(QArray::ValueEquals(abc, std::vector<int>{10, 20}));
}

class WeightedPickTest : public ::testing::Test {
protected:
    // A fixed seed makes the sampled counts below repeat from run to run.
    void SetUp() override { Quarn::Bridge::RandomSeed(99); }
};

TEST_F(WeightedPickTest, RunningSumsAndPicks) {
    EXPECT_EQ(QArray::GetSumArray(std::vector<int>{3, 0, 1}), (std::vector<int>{3, 3, 4}));
    EXPECT_EQ(QArray::GetSumArray(std::vector<float>{0.5f, 1.5f}), (std::vector<float>{0.5f, 2.0f}));
    std::vector<int> list = {1, 2, 3};
    QArray::ToSumList(list);
    EXPECT_EQ(list, (std::vector<int>{1, 3, 6}));
    EXPECT_EQ(QArray::RandomBySumArray(std::vector<int>{}), -1);
    EXPECT_EQ(QArray::RandomBySumArray(std::vector<int>{0, 0}), -1);
    EXPECT_EQ(QArray::RandomBySumArray(std::vector<float>{0.0f}), -1);
    std::map<int, int> counts;
    for (int i = 0; i < 4000; ++i) {
        int a = QArray::RandomBySumArray(std::vector<int>{0, 0, 5});
        EXPECT_EQ(a, 2);
        // The weights 3, 0, 1 give shares of 3/4, nothing and 1/4, checked after the loop.
        ++counts[QArray::RandomByWeight(std::vector<int>{3, 0, 1})];
        int f = QArray::RandomByWeight(std::vector<float>{0.0f, 2.0f, 2.0f});
        EXPECT_TRUE(f >= 0 && f <= 2);
    }
    EXPECT_EQ(counts.count(1), 0u);
    // One standard deviation over 4000 draws is about 0.007, so 0.04 leaves wide room for chance.
    EXPECT_NEAR(counts[0] / 4000.0, 0.75, 0.04);
    EXPECT_NEAR(counts[2] / 4000.0, 0.25, 0.04);
}

// Scripted draws reach the edges sampling cannot: r = draw + 1 over the
// integer sums picks the first index whose sum reaches r; a float draw of
// exactly 0 picks index 0 even with weight 0, and the closed range's top
// picks the last index.
TEST_F(WeightedPickTest, ScriptedDrawsPinTheEdgesOfThePicks) {
    engine::ScriptedRandom script;
    script.SetStrict(true);
    script.Queue({0, 2, 3});
    // Draws 0, 2, 3 become r = 1, 3, 4. On the sums 0, 3, 3, 4 the first to reach 1 and 3 is at
    // index 1, and the first to reach 4 is at index 3; index 2 repeats a sum, so it has no share.
    EXPECT_EQ(QArray::RandomBySumArray(std::vector<int>{0, 3, 3, 4}), 1);
    EXPECT_EQ(QArray::RandomBySumArray(std::vector<int>{0, 3, 3, 4}), 1);
    EXPECT_EQ(QArray::RandomBySumArray(std::vector<int>{0, 3, 3, 4}), 3);
    EXPECT_EQ(script.Requests()[0].ToString(), "Range(0, 4) -> 0");
    script.Queue({0.0f, 4.0f, 2.0f, 2.0001f});
    // The sums are 0, 2, 4. Draws 0, 4, 2 and 2.0001 pick 0, 2, 1 and 2: a draw equal to a sum
    // belongs to that index, and anything just above moves on.
    EXPECT_EQ(QArray::RandomByWeight(std::vector<float>{0.0f, 2.0f, 2.0f}), 0);
    EXPECT_EQ(QArray::RandomByWeight(std::vector<float>{0.0f, 2.0f, 2.0f}), 2);
    EXPECT_EQ(QArray::RandomByWeight(std::vector<float>{0.0f, 2.0f, 2.0f}), 1);
    EXPECT_EQ(QArray::RandomByWeight(std::vector<float>{0.0f, 2.0f, 2.0f}), 2);
    EXPECT_EQ(script.Requests()[3].ToString(), "Range(0, 4) -> 0");
    // The request log runs on from the three integer draws, so entry 3 is the first float one. Its
    // text is the same as entry 0's, which is why the kind is checked too.
    EXPECT_EQ(script.Requests()[3].kind, engine::ScriptedRandom::Kind::Float);
    // An empty or weightless array draws nothing.
    EXPECT_EQ(QArray::RandomBySumArray(std::vector<int>{0, 0}), -1);
    // Three integer and four float draws make seven; the weightless call added none.
    EXPECT_EQ(script.Requests().size(), 7u);
    // The element pick draws over [0, count).
    script.Queue(2);
    EXPECT_EQ(ArrayHelper::Random(std::vector<int>{7, 8, 9}), 9);
    EXPECT_EQ(script.Requests().back().ToString(), "Range(0, 3) -> 2");
}

TEST_F(WeightedPickTest, Shuffles) {
    std::vector<int> v = {1, 2, 3, 4, 5};
    QArray::ShuffleSelf(v, 0);
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4, 5}));
    std::set<std::vector<int>> seen;
    for (int i = 0; i < 200; ++i) {
        std::vector<int> w = {1, 2, 3};
        QArray::ShuffleSelf(w);
        // Comparing as multisets shows that no element is lost or doubled, whatever the order.
        EXPECT_EQ(std::multiset<int>(w.begin(), w.end()), (std::multiset<int>{1, 2, 3}));
        seen.insert(w);
    }
    EXPECT_EQ(seen.size(), 6u);  // every order of three turns up
    for (int i = 0; i < 50; ++i) {
        std::vector<int> two = {1, 2};
        ::ArrayUtil::Shuffle(two);
        // Unlike ShuffleSelf, this shuffle leaves no element in its place, so two elements have
        // just one possible result.
        EXPECT_EQ(two, (std::vector<int>{2, 1}));
        std::vector<int> four = {0, 1, 2, 3};
        ::ArrayUtil::Shuffle(four);
        for (int k = 0; k < 4; ++k) EXPECT_NE(four[static_cast<size_t>(k)], k);  // every element moves
    }
}

TEST(GlobalArrayUtilTest, UnorderedRemovalAndNullAwareEquality) {
    int a = 1, b = 2, c = 3;
    std::vector<int*> refs = {&a, &b, &c};
    ::ArrayUtil::RemoveAndSwap(refs, &a);
    // Pointers are matched by address, and the last one moves into the hole.
    EXPECT_EQ(refs, (std::vector<int*>{&c, &b}));
    int other = 1;
    ::ArrayUtil::RemoveAndSwap(refs, &other);  // equal value, other object: nothing
    EXPECT_EQ(refs.size(), 2u);
    std::vector<float> vals = {1, 2, 3};
    ::ArrayUtil::RemoveAndSwap(vals, 0);
    EXPECT_EQ(vals, (std::vector<float>{3, 2}));
    // A bad index throws here, where QArray::SwapAndRemoveLast leaves the list alone.
    EXPECT_THROW(::ArrayUtil::RemoveAndSwap(vals, 5), std::out_of_range);
    std::vector<int> l1 = {1, 2}, l2 = {1, 2}, l3 = {2, 1};
    // The type is spelled out because nullptr gives the compiler nothing to deduce it from. Two
    // nulls are equal; a null and a list are not.
    EXPECT_TRUE(::ArrayUtil::Equals<int>(nullptr, nullptr));
    EXPECT_FALSE(::ArrayUtil::Equals<int>(&l1, nullptr));
    EXPECT_TRUE(::ArrayUtil::Equals(&l1, &l2));
    EXPECT_FALSE(::ArrayUtil::Equals(&l1, &l3));
    EXPECT_THROW(ArrayHelper::Random(std::vector<int>{}), std::out_of_range);
    EXPECT_EQ(ArrayHelper::Random(std::vector<int>{4}), 4);
}

TEST(RefListTest, GrowthDefaultsAndReferences) {
    Quarn::RefList<int> list(0);
    std::vector<int> capacities;
    for (int i = 0; i < 17; ++i) {
        list.Add(i);
        capacities.push_back(list.Capacity());
    }
    // Entry i is the capacity after i + 1 adds: 4 from empty, then doubled by the 5th, 9th and
    // 17th.
    EXPECT_EQ(capacities.front(), 4);
    EXPECT_EQ(capacities[4], 8);
    EXPECT_EQ(capacities[8], 16);
    EXPECT_EQ(capacities[16], 32);
    list.GetRefItem(3) += 100;
    EXPECT_EQ(list[3], 103);
    list.RemoveAt(16);
    EXPECT_EQ(list.Count(), 16);
    // Reading is checked against the capacity of 32, not the count of 16, so this index is still
    // valid while 40 below throws.
    EXPECT_EQ(list[16], 0);  // the freed slot holds the default value
    list.Insert(0, -1);
    EXPECT_EQ(list[0], -1);
    EXPECT_EQ(list[1], 0);
    // The list holds 17 items again after the insert, and the capacity cannot be set below that.
    EXPECT_THROW(list.Capacity(3), std::out_of_range);
    EXPECT_THROW(list[40], std::out_of_range);
    std::vector<int> small(4);
    EXPECT_THROW(list.CopyTo(small, 0), std::invalid_argument);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 32);
    // Clear kept the storage; with no items left, it can now be given up.
    list.Capacity(0);
    EXPECT_EQ(list.Capacity(), 0);

    // Filled exactly to its capacity, so the extra 'y' forces growth; doubling would give 131072.
    Quarn::RefList<char> big(65536);
    for (int i = 0; i < 65536; ++i) big.Add('x');
    big.Add('y');
    EXPECT_EQ(big.Capacity(), 65537);  // past 65536 slots it grows one at a time
}

}  // namespace
