// The keyed priority queue: its sift rules (ties never pass each other),
// removal by key after moves, duplicates and null keys.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/PriorityQueue.h"

using Quarn::PriorityQueue;

namespace {

using Queue = PriorityQueue<std::string, int>;

// Heap order, slot indexes and the key map agree.
void ExpectInvariants(const Queue& q) {
    // Slots count from 1, so the parent of slot i is i / 2: slots 4 and 5 both belong under slot
    // 2. Slot 1 has no parent, hence the i >= 2 test.
    for (int i = 1; i <= q.Count(); ++i) {
        // On a null slot this returns from the helper before the next line dereferences it. The
        // calling test carries on.
        ASSERT_NE(q.At(i), nullptr);
        EXPECT_EQ(q.At(i)->index, i);
        if (i >= 2) {
            EXPECT_LE(q.At(i / 2)->priority, q.At(i)->priority);
        }
        EXPECT_TRUE(q.Contains(q.At(i)->key));
    }
}

// Empties the queue, so checks of its contents have to come first.
std::vector<std::string> Drain(Queue& q) {
    std::vector<std::string> out;
    while (auto item = q.Pop()) out.push_back(item->key);
    return out;
}

TEST(PriorityQueueTest, EqualPrioritiesLeaveInTheOrderTheSiftRulesGive) {
    // Ties follow from the sift rules, not from insertion order. With A, B, C at priority 1,
    // popping A moves C from the last slot to the root; it does not sink past its equal B, so C
    // leaves before B.
    struct Case {
        std::vector<std::pair<std::string, float>> adds;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases = {
        {{{"A", 1}, {"B", 1}, {"C", 1}}, {"A", "C", "B"}},
        {{{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}}, {"A", "D", "C", "B"}},
        {{{"C", 3}, {"A", 1}, {"B", 2}}, {"A", "B", "C"}},
        {{{"X", 2}, {"Y", 1}, {"Z", 1}}, {"Y", "Z", "X"}},
    };
    for (auto& c : cases) {
        Queue q(0);
        for (auto& [k, p] : c.adds) EXPECT_TRUE(q.TryAdd(p, k, 0));
        ExpectInvariants(q);
        EXPECT_EQ(Drain(q), c.expected);
    }
}

TEST(PriorityQueueTest, EmptyQueueAndDuplicateKeys) {
    Queue q(0);
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(q.Peek(), nullptr);
    EXPECT_EQ(q.Pop(), nullptr);
    EXPECT_TRUE(q.TryAdd(5, "k", 1));
    // A duplicate key is refused and not treated as an update: priority 5 and value 1 stay,
    // although the new priority would be better.
    EXPECT_FALSE(q.TryAdd(1, "k", 2));
    EXPECT_EQ(q.Count(), 1);
    EXPECT_EQ(q.Peek()->priority, 5);
    EXPECT_EQ(q.Peek()->value, 1);
    q.Remove("absent");
    EXPECT_EQ(q.Count(), 1);
}

TEST(PriorityQueueTest, RemovalByKeyFindsItemsMovedByEarlierOperations) {
    Queue q(0);
    q.TryAdd(1, "A", 0);
    q.TryAdd(2, "B", 0);
    EXPECT_EQ(q.Pop()->key, "A");
    q.Remove("B");  // B moved to slot 1 by the pop
    EXPECT_EQ(q.Count(), 0);
    EXPECT_FALSE(q.Contains("B"));

    q.TryAdd(1, "A", 0);
    q.TryAdd(2, "B", 0);
    q.Remove("B");  // the last slot: the list simply shortens
    EXPECT_EQ(q.Count(), 1);
    q.Remove("A");
    EXPECT_EQ(q.Count(), 0);
    EXPECT_TRUE(q.TryAdd(3, "A", 0));  // still usable
    q.Clear();
    EXPECT_EQ(q.Count(), 0);
    EXPECT_TRUE(q.TryAdd(3, "A", 0));
}

TEST(PriorityQueueTest, RandomOperationsKeepTheInvariantsAndPopInOrder) {
    // The fixed seed makes a failing sequence repeatable.
    std::mt19937 rng(7);
    Queue q(0);
    std::vector<std::string> live;
    for (int step = 0; step < 2000; ++step) {
        // Results 0 and 1 add and 2 removes, so the queue tends to grow. With nothing live, a step
        // always adds.
        int op = static_cast<int>(rng() % 3);
        if (op < 2 || live.empty()) {
            // The step number makes each key unique, so the adds are not refused and live mirrors
            // the queue.
            std::string key = "k" + std::to_string(step);
            q.TryAdd(static_cast<float>(rng() % 50), key, step);
            live.push_back(key);
        } else {
            size_t i = rng() % live.size();
            q.Remove(live[i]);
            live.erase(live.begin() + static_cast<long>(i));
        }
        if (step % 97 == 0) ExpectInvariants(q);
    }
    ExpectInvariants(q);
    EXPECT_EQ(q.Count(), static_cast<int>(live.size()));
    // Lies below the lowest possible priority, 0, so the first pop passes.
    float last = -1;
    while (auto item = q.Pop()) {
        EXPECT_LE(last, item->priority);
        last = item->priority;
    }
}

TEST(PriorityQueueTest, NullKeysAreErrors) {
    // Pointer keys are used because a std::string key has no null value.
    PriorityQueue<const int*, int> q(0);
    EXPECT_THROW(q.TryAdd(1, nullptr, 0), QuarnCommon::ArgumentNullException);
    EXPECT_THROW(q.Contains(nullptr), QuarnCommon::ArgumentNullException);
    EXPECT_THROW(q.Remove(nullptr), QuarnCommon::ArgumentNullException);
}

}  // namespace
