// The serializable dictionary: prime growth, slot reuse, versioned
// enumerators, copies and their checks, and persistence of its fields.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation_extras/collections/SerializableDictionary.h"
#include "foundation_extras/collections/SerializableDictionaryJson.h"

using namespace QuarnCommon;
using Dict = SerializableDictionary<std::string, int>;

namespace {

// Reads the keys in the enumerator's own order, so the tests below can see which slot each entry
// sits in.
std::vector<std::string> KeysInOrder(const Dict& d) {
    std::vector<std::string> out;
    // The enumerator starts before the first entry, so MoveNext has to run before Current gives a
    // key.
    auto e = d.GetKeyEnumerator();
    while (e.MoveNext()) out.push_back(e.Current());
    return out;
}

// Runs the callable and hands back the message of the std::exception it throws. The exception's
// type is lost on the way, so tests that care about the type add an EXPECT_THROW. Anything not
// derived from std::exception passes through.
template <class F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(SerializableDictionaryTest, CapacityGrowsThroughPrimes) {
    // Requests from 0 to 3 share the smallest size, 3.
    for (int cap : {0, 1, 2, 3}) EXPECT_EQ(Dict(cap).Capacity(), 3) << cap;
    // The sizes are a sparser series than all primes: 5 is prime, yet a request for 4 gives 7, and
    // 100 gives 107 although 101 and 103 lie between.
    EXPECT_EQ(Dict(4).Capacity(), 7);
    EXPECT_EQ(Dict(100).Capacity(), 107);
    Dict d;
    std::vector<std::pair<int, int>> growth;  // (entries, capacity) after each add
    for (int i = 0; i < 40; ++i) {
        d.Add("k" + std::to_string(i), i);
        // Notes a pair only when the capacity differs from the last one noted, so each pair holds
        // the entry count whose add caused the growth.
        if (growth.empty() || growth.back().second != d.Capacity()) growth.push_back({i + 1, d.Capacity()});
    }
    // Growth waits until the slots are full: the third entry still fits in 3, the fourth moves to
    // 7, the eighth to 17. Each new size is at least double the old one.
    EXPECT_EQ(growth, (std::vector<std::pair<int, int>>{{1, 3}, {4, 7}, {8, 17}, {18, 37}, {38, 89}}));
    // Every key must still be found after four growths, so growing has to keep all entries
    // reachable.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(d.Get("k" + std::to_string(i)), i);
    EXPECT_THROW(Dict(-1), ArgumentOutOfRangeException);
}

TEST(SerializableDictionaryTest, FreedSlotsAreReusedLastFreedFirst) {
    Dict d;
    d.Add("a", 1);
    d.Add("b", 2);
    d.Add("c", 3);
    // Leaves a hole between a and c. The next add fills it, so d is enumerated second, not last.
    d.Remove("b");
    d.Add("d", 4);
    EXPECT_EQ(KeysInOrder(d), (std::vector<std::string>{"a", "d", "c"}));
    // The free slots form a stack: a's slot is pushed first, then c's. The next add takes the
    // third place and the one after it the first, which gives f, d, e.
    d.Remove("a");
    d.Remove("c");
    d.Add("e", 5);  // takes c's slot, freed last
    d.Add("f", 6);
    EXPECT_EQ(KeysInOrder(d), (std::vector<std::string>{"f", "d", "e"}));
    EXPECT_EQ(d.Count(), 3);
    d.Set("d", 40);  // replacing keeps the place
    EXPECT_EQ(KeysInOrder(d), (std::vector<std::string>{"f", "d", "e"}));
}

TEST(SerializableDictionaryTest, EnumeratorsFailAfterAChange) {
    Dict d;
    d.Add("a", 1);
    d.Add("b", 2);
    // Taken after two adds, so it remembers version 2.
    auto e = d.GetEnumerator();
    EXPECT_EQ(e.Current(), (KeyValuePair<std::string, int>{}));  // before the first step
    ASSERT_TRUE(e.MoveNext());
    EXPECT_FALSE(d.Remove("zz"));  // a failed removal is no change
    ASSERT_TRUE(e.MoveNext());
    d.Set("a", 1);  // same value, still a change
    // The two adds made version 2 and the Set made it 3. The failed Remove in between is not
    // counted, and both numbers appear in the message.
    EXPECT_EQ(ErrorOf([&] { e.MoveNext(); }), "迭代器Version值不匹配，字典可能已被修改。迭代器(2)，字典(3)。");
    // Reset checks the version too, so it cannot revive a stale enumerator.
    EXPECT_THROW(e.Reset(), InvalidOperationException);
    EXPECT_THROW(e.MoveNext(), InvalidOperationException);  // never usable again

    // A new enumerator picks up the current version and works, even though the older one is dead.
    auto v = d.GetValueEnumerator();
    while (v.MoveNext()) {
    }
    // Past the end, MoveNext keeps returning false and Current falls back to the default value.
    EXPECT_FALSE(v.MoveNext());
    EXPECT_EQ(v.Current(), 0);
}

TEST(SerializableDictionaryTest, ClearBumpsTheVersionOnlyWhenSlotsWereTaken) {
    Dict fresh;
    auto e = fresh.GetEnumerator();
    // Nothing was ever stored here, so Clear leaves the version alone and the enumerator taken
    // before it stays usable.
    fresh.Clear();
    EXPECT_FALSE(e.MoveNext());  // still valid
    Dict d;
    d.Add("a", 1);
    d.Remove("a");
    auto f = d.GetEnumerator();
    d.Clear();  // Count 0 but a slot was taken
    EXPECT_THROW(f.MoveNext(), InvalidOperationException);
    // Clear empties the slots but keeps the capacity reached before.
    EXPECT_EQ(d.Capacity(), 3);
    d.Add("x", 1);
    EXPECT_EQ(KeysInOrder(d), (std::vector<std::string>{"x"}));
}

TEST(SerializableDictionaryTest, PairOperationsAndValueSearch) {
    SerializableDictionary<int, std::shared_ptr<int>> d;
    auto one = std::make_shared<int>(1);
    d.Add(1, one);
    d.Add(2, nullptr);
    EXPECT_TRUE(d.ContainsValue(nullptr));
    EXPECT_TRUE(d.ContainsValue(one));
    // Shared pointers compare by address, so a second object holding 1 does not match the stored
    // one.
    EXPECT_FALSE(d.Contains({1, std::make_shared<int>(1)}));  // other object
    EXPECT_TRUE(d.Remove({1, std::make_shared<int>(9)}));       // by key alone
    EXPECT_FALSE(d.ContainsKey(1));
    // Key 7 was never added, so the fallback passed as the second argument comes back.
    EXPECT_EQ(d.Get(7, one), one);
    SerializableDictionary<const char*, int> byPtr;
    // A fallback does not excuse a null key: the key is checked first and the call throws.
    EXPECT_THROW(byPtr.Get(nullptr, 3), ArgumentNullException);
    EXPECT_THROW(byPtr.Remove(static_cast<const char*>(nullptr)), ArgumentNullException);
}

TEST(SerializableDictionaryTest, ErrorsCarryTheirMessages) {
    Dict d;
    d.Add("a", 1);
    EXPECT_EQ(ErrorOf([&] { d.Add("a", 2); }), "key已存在: a");
    // For a missing key the message is just the key's text.
    EXPECT_EQ(ErrorOf([&] { (void)d.Get("nope"); }), "nope");
    EXPECT_THROW((void)d.Get("nope"), KeyNotFoundException);
    std::vector<KeyValuePair<std::string, int>> arr(2);
    // Index 3 lies beyond the array's size of 2 and fails the range check.
    EXPECT_EQ(ErrorOf([&] { d.CopyTo(&arr, 3); }), "index越界。index = 3。传入数组大小 = 2");
    // Index 2 equals the size and passes the range check, but it leaves no room for the one entry,
    // so the space check reports it.
    EXPECT_EQ(ErrorOf([&] { d.CopyTo(&arr, 2); }),
              "传入的数组太小，无法容纳字典中的数据。字典数据个数(1) 传入数组大小(2), 起始index = 2");
    EXPECT_THROW(d.CopyTo(static_cast<std::vector<KeyValuePair<std::string, int>>*>(nullptr), 0), ArgumentNullException);
    Dict empty;
    // With no entries to copy, an index equal to the array's size is accepted.
    EXPECT_NO_THROW(empty.CopyTo(&arr, 2));
    d.CopyTo(&arr, 1);
    EXPECT_EQ(arr[1].Key, "a");
    // Keys() and Values() can be queried, but calls that would change them throw.
    EXPECT_THROW(d.Keys().Add("x"), InvalidOperationException);
    EXPECT_THROW(d.Values().Clear(), InvalidOperationException);
    EXPECT_TRUE(d.Keys().Contains("a"));
    EXPECT_EQ(d.Values().Count(), 1);
}

// A comparer that treats upper and lower case as the same key, by hashing the lowercased text.
struct CaseInsensitive {
    int32_t GetHashCode(const std::string& s) const {
        std::string l;
        // The cast to unsigned char matters: std::tolower is undefined for negative values, which
        // a plain char may hold.
        for (char c : s) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return StableEqualityComparer<std::string>{}.GetHashCode(l);
    }
    bool Equals(const std::string& a, const std::string& b) const { return GetHashCode(a) == GetHashCode(b); }
};

TEST(SerializableDictionaryTest, CopiesThroughAddAndSet) {
    Dict src;
    src.Add("A", 1);
    src.Add("a", 2);
    // The source holds "A" and "a" as two keys. Under this comparer they are one, so the copy
    // fails on the second and names it in its own spelling.
    EXPECT_EQ(ErrorOf([&] { SerializableDictionary<std::string, int, CaseInsensitive> c(&src, CaseInsensitive{}); }),
              "key已存在: a");
    EXPECT_THROW(Dict(static_cast<const Dict*>(nullptr)), ArgumentNullException);
    Dict dst;
    dst.Add("a", 9);
    // Without overwriting, the copy goes entry by entry: "A" is added, then "a" meets the existing
    // 9 and throws. Nothing is rolled back.
    EXPECT_THROW(src.CopyTo(&dst, false), ArgumentException);
    EXPECT_EQ(dst.Get("A"), 1);  // copied before the failure
    // With overwriting, the same copy succeeds and replaces the 9 by 2.
    src.CopyTo(&dst, true);
    EXPECT_EQ(dst.Get("a"), 2);
    std::vector<int> values;
    src.CopyValuesTo(&values);
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
}

TEST(SerializableDictionaryTest, PersistedFieldsRestoreUnchanged) {
    Dict d;
    for (int i = 0; i < 6; ++i) d.Add("k" + std::to_string(i), i);
    // Removing from the middle leaves a free slot, so the round trip has to carry the free list as
    // well as the entries.
    d.Remove("k2");
    const nlohmann::json stored = SerializableDictionaryToJson(d);
    Dict back;
    // Goes through text and back, so the state has to survive serialization and not only a copy in
    // memory.
    SerializableDictionaryFromJson(back, nlohmann::json::parse(stored.dump()));
    EXPECT_EQ(SerializableDictionaryToJson(back), stored);
    EXPECT_EQ(back.Version(), d.Version());
    EXPECT_EQ(KeysInOrder(back), KeysInOrder(d));
    EXPECT_EQ(back.Get("k5"), 5);
    back.Add("n", 1);  // takes the freed slot
    EXPECT_EQ(KeysInOrder(back)[2], "n");
}

TEST(SerializableDictionaryTest, BadStoredStatesAreRefusedByField) {
    Dict d;
    d.Add("a", 1);
    d.Add("b", 2);
    const nlohmann::json good = SerializableDictionaryToJson(d);
    struct Case {
        const char* field;
        nlohmann::json value;
    };
    // Each case spoils one field of a valid state with three slots, two of them taken. A count of
    // 7 exceeds the slots, and a free count of 1 contradicts a dictionary that never had a
    // removal.
    const std::vector<Case> cases = {
        {"m_Next", nlohmann::json::array({0, 0})},          // wrong length
        {"m_Buckets", nlohmann::json::array({5, -1, -1})},  // outside the slots
        {"m_Next", nlohmann::json::array({0, 0, 0})},       // a loop
        {"m_Count", 7},
        {"m_FreeCount", 1},
        {"m_Keys", "text"},
        {"m_HashCodes", nlohmann::json::array({1, 2, 3})},
        {"m_Keys", nlohmann::json::array({"a", "a", ""})},  // a key twice, or hashes that are not its own
    };
    for (const auto& c : cases) {
        // Starts from the good state each time, so exactly one field is wrong per case.
        nlohmann::json bad = good;
        bad[c.field] = c.value;
        Dict target;
        // Existing content shows that a refused load leaves the target as it was.
        target.Add("kept", 1);
        try {
            SerializableDictionaryFromJson(target, bad);
            // Records the failure without stopping, so the remaining cases still run.
            ADD_FAILURE() << c.field << " accepted";
        } catch (const ArgumentException& e) {
            EXPECT_FALSE(e.ParamName.empty()) << c.field;
        }
        EXPECT_EQ(KeysInOrder(target), (std::vector<std::string>{"kept"}));
    }
}

}  // namespace
