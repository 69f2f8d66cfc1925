// The insertion-ordered list dictionary.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation_extras/collections/ListDictionary.h"

using namespace QuarnCommon;

namespace {

using LD = ListDictionary<std::string, int>;

// MoveNext runs before each Current because the enumerator starts ahead of the first entry.
// Collecting the keys lets a test compare the whole order in one step.
std::vector<std::string> Order(const LD& d) {
    std::vector<std::string> out;
    auto e = d.GetEnumerator();
    while (e.MoveNext()) out.push_back(e.Current()->key());
    return out;
}

TEST(ListDictionaryTest, PositionsFollowInsertionOrder) {
    LD d;
    d.Add("a", 1);
    d.Add("b", 2);
    d.Add("c", 3);
    EXPECT_EQ(d.GetAt(1), 2);
    // Removing position 0 closes the gap, so "b" slides from index 1 to index 0.
    d.RemoveAt(0);
    EXPECT_EQ(d.GetAt(0), 2);
    EXPECT_FALSE(d.ContainsKey("a"));
    d.Set("b", 20);  // keeps its place
    d.Set("z", 26);  // appended
    EXPECT_EQ(Order(d), (std::vector<std::string>{"b", "c", "z"}));
    EXPECT_EQ(d.Get("b"), 20);
    // A duplicate key is refused without touching the list, so the count stays at 3 and index 3 is
    // the first one out of range.
    EXPECT_THROW(d.Add("c", 0), ArgumentException);
    EXPECT_EQ(d.Count(), 3);
    EXPECT_THROW(d.GetAt(3), ArgumentOutOfRangeException);
    EXPECT_THROW(d.RemoveAt(-1), ArgumentOutOfRangeException);
    EXPECT_EQ(d.Count(), 3);
    EXPECT_THROW((void)d.Get("nope"), KeyNotFoundException);
    // Starts at 7 so the check below can tell that a failed lookup overwrites the output with 0.
    int v = 7;
    EXPECT_FALSE(d.TryGetValue("nope", v));
    EXPECT_EQ(v, 0);
}

TEST(ListDictionaryTest, RemovalByValueTakesTheEarliest) {
    LD d;
    d.Set("a", 1);
    d.Add("b", 2);
    d.Set("c", 2);
    // Both "b" and "c" hold 2. "b" sits earlier, so it goes and "c" stays.
    EXPECT_TRUE(d.RemoveByValue(2));
    EXPECT_EQ(Order(d), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(d.RemoveByValue(9));
    EXPECT_TRUE(d.RemoveByValue(1));  // found through its wrapper's key
    EXPECT_FALSE(d.ContainsKey("a"));
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_FALSE(d.ContainsKey("c"));
}

TEST(ListDictionaryTest, AbsentValuesAndReleasedWrappers) {
    ListDictionary<int, std::shared_ptr<int>> d;
    d.Add(1, std::make_shared<int>(1));
    d.Add(2, nullptr);
    EXPECT_TRUE(d.Contains(nullptr));
    auto e = d.GetEnumerator();
    ASSERT_TRUE(e.MoveNext());
    // Keeps hold of the wrapper past its removal, so the test can see its key and value reset.
    auto held = e.Current();
    EXPECT_EQ(held->key(), 1);
    d.RemoveByKey(1);
    EXPECT_EQ(held->key(), 0);  // released
    EXPECT_EQ(held->val(), nullptr);
    EXPECT_THROW(e.MoveNext(), InvalidOperationException);
    // A new enumerator is needed because the removal made e unusable.
    auto f = d.GetEnumerator();
    d.Set(2, std::make_shared<int>(5));  // a new value for a present key changes neither container
    EXPECT_TRUE(f.MoveNext());
    EXPECT_EQ(*f.Current()->val(), 5);
    ListDictionary<const char*, int> byPtr;
    EXPECT_THROW(byPtr.ContainsKey(nullptr), ArgumentNullException);
}

TEST(ListDictionaryTest, MapOrderedViews) {
    LD d;
    // Each value is its key's character code, so the sum holds whatever order the map yields.
    for (const char* k : {"x", "y", "z"}) d.Add(k, static_cast<int>(k[0]));
    auto keys = d.Keys().GetEnumerator();
    int n = 0;
    while (keys.MoveNext()) {
        EXPECT_TRUE(d.ContainsKey(keys.Current()));
        ++n;
    }
    EXPECT_EQ(n, 3);
    auto values = d.Values();
    int sum = 0;
    while (values.MoveNext()) sum += values.Current();
    EXPECT_EQ(sum, 'x' + 'y' + 'z');
    EXPECT_THROW(values.Reset(), NotSupportedException);
    // Created before "w" is added yet counts it, because reading starts at the first MoveNext. The
    // next enumerator has already begun when "v" arrives, so its following step throws.
    auto walk = d.Values();
    d.Set("w", 1);  // the map is read when the walk begins
    int seen = 0;
    ASSERT_TRUE(walk.MoveNext());
    ++seen;
    while (walk.MoveNext()) ++seen;
    EXPECT_EQ(seen, 4);
    auto during = d.Values();
    ASSERT_TRUE(during.MoveNext());
    d.Set("v", 2);
    EXPECT_THROW(during.MoveNext(), InvalidOperationException);
}

}  // namespace
