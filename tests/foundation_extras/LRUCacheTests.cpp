// The LRU cache: eviction with and without refresh, replacement, capacity
// edge cases, the time-to-live purge and its timer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation_extras/collections/LRUCache.h"

using namespace QuarnCommon;
using namespace std::chrono_literals;

namespace {

using Cache = LRUCache<std::string, int>;

// Small caches are filled past their limit, and the removal callback and the recency order show
// which entries left. For the time-to-live tests a hand-set clock replaces real time, so ages are
// exact; its counter is atomic because the cache's timer reads it from a worker thread. The
// function it hands out keeps a pointer to the clock, so a clock has to be declared before the
// cache that uses it.
struct FakeClock {
    std::atomic<int64_t> seconds{0};
    Cache::NowFunc Func() {
        return [this] { return Cache::TimePoint(std::chrono::seconds(seconds.load())); };
    }
};

TEST(LRUCacheTest, EvictionFollowsRecency) {
    struct Case {
        bool refresh;
        std::string evicted, kept;
    };
    // With refresh on, reading "a" puts it ahead of "b", so "c" pushes out "b". With refresh off
    // the read changes nothing, and "a", the older entry, goes.
    for (Case c : {Case{true, "b", "a"}, Case{false, "a", "b"}}) {
        Cache cache(2, 0, 0, 0, c.refresh);
        std::vector<std::pair<std::string, int>> removed;
        cache.OnRemoveCacheNode = [&](const std::string& k, int v) { removed.push_back({k, v}); };
        cache.Add("a", 1);
        cache.Add("b", 2);
        int v = 0;
        EXPECT_TRUE(cache.TryGetValue("a", v));
        EXPECT_EQ(v, 1);
        EXPECT_TRUE(cache.TryAdd("c", 3));
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0].first, c.evicted);
        EXPECT_EQ(removed[0].second, c.evicted == "a" ? 1 : 2);
        EXPECT_TRUE(cache.TryGetValue(c.kept, v));
        EXPECT_TRUE(cache.TryGetValue("c", v));
        EXPECT_FALSE(cache.TryGetValue(c.evicted, v));
        // A failed lookup overwrites the output with the default value, so v does not keep the
        // earlier result.
        EXPECT_EQ(v, 0);
        EXPECT_EQ(cache.Count(), 2);
    }
}

TEST(LRUCacheTest, ReplacingAKeyMovesItWithoutEvicting) {
    Cache cache(2, 0, 0, 0, false);
    int removals = 0;
    cache.OnRemoveCacheNode = [&](const std::string&, int) { ++removals; };
    cache.Add("a", 1);
    cache.Add("b", 2);
    EXPECT_TRUE(cache.IsFull());
    EXPECT_TRUE(cache.TryAdd("a", 10));
    EXPECT_EQ(removals, 0);
    // Writing to an existing key moves it to the front even with refresh off; that setting
    // concerns reads.
    EXPECT_EQ(cache.KeysByRecency(), (std::vector<std::string>{"a", "b"}));
    cache.Add("c", 3);  // b is now the least recent
    EXPECT_EQ(cache.KeysByRecency(), (std::vector<std::string>{"c", "a"}));
    cache.Clear();
    cache.Add("d", 4);
    // The single removal is the eviction of "b" by "c". Clear empties the cache without calling
    // the callback.
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(cache.Count(), 1);
}

TEST(LRUCacheTest, CapacityEdges) {
    Cache one(1, 0, 0, 0, true);
    std::vector<std::string> removed;
    one.OnRemoveCacheNode = [&](const std::string& k, int) { removed.push_back(k); };
    one.Add("a", 1);
    one.Add("b", 2);
    one.Add("c", 3);
    EXPECT_EQ(removed, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(one.KeysByRecency(), (std::vector<std::string>{"c"}));

    Cache none(0, 0, 0, 0, true);  // holds nothing, safely
    // Reports success although nothing is stored, so a true result does not promise that the key
    // can be read back.
    EXPECT_TRUE(none.TryAdd("a", 1));
    int v = 5;
    EXPECT_FALSE(none.TryGetValue("a", v));
    EXPECT_EQ(none.Count(), 0);
    EXPECT_THROW(Cache(-1, 0, 0, 0, true), ArgumentOutOfRangeException);
    EXPECT_THROW(Cache(1, 2000000000, 0, 0, true), ArgumentOutOfRangeException);
}

TEST(LRUCacheTest, CallbackRunsOutsideTheLock) {
    Cache cache(1, 0, 0, 0, true);
    int seen = -1;
    cache.OnRemoveCacheNode = [&](const std::string& k, int) {
        int v = 0;
        cache.TryGetValue("b", v);  // would deadlock under the cache's lock
        seen = v;
        if (k == "b") throw std::runtime_error("boom");
    };
    cache.Add("a", 1);
    cache.Add("b", 2);
    EXPECT_EQ(seen, 2);  // the eviction was complete when it ran
    // Adding "c" evicts "b", whose callback throws. The exception reaches the caller of Add after
    // "c" has been stored, so the key is in the cache even though Add did not return normally.
    EXPECT_THROW(cache.Add("c", 3), std::runtime_error);
    EXPECT_EQ(cache.KeysByRecency(), (std::vector<std::string>{"c"}));  // still consistent
}

TEST(LRUCacheTest, PurgeRemovesExpiredEntriesFromTheTail) {
    FakeClock clock;
    // The time to live is 2 seconds. Purge works from the least recent entry and stops at the
    // first one that has not expired.
    Cache cache(4, 0, 0, 2, true, clock.Func());
    cache.Add("old", 1);  // t = 0
    clock.seconds = 1;
    cache.Add("mid", 2);  // t = 1
    int v;
    for (int t = 1; t <= 3; ++t) {  // "old" used every second: age still counts from its add
        clock.seconds = t;
        cache.TryGetValue("old", v);
    }
    clock.seconds = 3;
    // "old" is 3 s old and expired, but the reads moved it to the head, so "mid" at the tail
    // shields it. One second later "mid" is 3 s old, and both go.
    cache.Purge();  // tail "mid" is 2 s old: not strictly older, nothing goes
    EXPECT_EQ(cache.Count(), 2);
    clock.seconds = 4;
    cache.Purge();  // "mid" 3 s, then "old" 4 s
    EXPECT_EQ(cache.Count(), 0);

    cache.Add("x", 1);  // t = 4
    clock.seconds = 6;
    cache.Add("y", 2);
    clock.seconds = 7;
    cache.TryGetValue("x", v);  // x moves to the head; y (1 s) is now the tail
    cache.Purge();
    EXPECT_EQ(cache.KeysByRecency(), (std::vector<std::string>{"x", "y"}));  // expired x stays behind y
}

TEST(LRUCacheTest, TimerPurgesOnAWorkerOnlyWithATimeToLive) {
    Cache forever(2, 0, 0, 0, true);
    EXPECT_FALSE(forever.HasTimer());
    FakeClock clock;
    Cache cache(2, 0, 0, 1, true, clock.Func());
    EXPECT_TRUE(cache.HasTimer());
    cache.Add("a", 1);
    clock.seconds = 100;
    // The timer fires in real time although ages come from the fake clock, so the test has to
    // wait. The deadline keeps a timer that never fires from hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + 4s;
    while (cache.Count() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(cache.Count(), 0);
}

}  // namespace
