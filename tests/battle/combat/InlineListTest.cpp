#include "battle/combat/InlineList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The list against a vector given the same pushes, pops and removals, on
// both sides of the inline capacity.
TEST(InlineListTest, KeepsOrderAcrossTheInlineCapacity) {
    for (int count : {0, 1, 3, 4, 5, 9, 17}) {
        InlineList<int, 4> list;
        std::vector<int> want;
        for (int i = 0; i < count; ++i) {
            list.push_back(i % 3 == 0 ? 7 : i);
            want.push_back(i % 3 == 0 ? 7 : i);
        }
        EXPECT_EQ(list, want) << count << " pushed";
        list.erase_value(7);
        std::erase(want, 7);
        EXPECT_EQ(list, want) << count << " pushed, the 7s removed";
        if (!want.empty()) {
            list[0] = list.back();
            list.pop_back();
            want[0] = want.back();
            want.pop_back();
        }
        EXPECT_EQ(list, want) << count << " pushed, the first swapped out";
        const InlineList<int, 4> copy = list;
        EXPECT_EQ(copy, want) << count << " pushed, copied";
        InlineList<int, 4> assigned;
        assigned.push_back(99);
        assigned = list;
        EXPECT_EQ(assigned, want) << count << " pushed, assigned";
    }
}

// A cleared list keeps the room it grew to (a pooled bullet flies again
// without allocating), and is empty whatever it held.
TEST(InlineListTest, ClearKeepsItsRoom) {
    InlineList<int, 2> list;
    for (int i = 0; i < 5; ++i) list.push_back(i);
    const size_t room = list.capacity();
    EXPECT_GE(room, 5u);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.capacity(), room);
    list.assign(1, 42);
    EXPECT_EQ(list, std::vector<int>{42});
}

}  // namespace
