// Bit masks in 32 and 64 bits.
#include <gtest/gtest.h>

#include "foundation/BitUtil.h"

using Quarn::BitUtil;

namespace {

// Checks mask tests, edits by value and through a pointer, and out-of-range bit numbers, in 32 and
// 64 bits.
TEST(BitUtilTest, TestsAndChanges) {
    struct Case {
        int32_t value, mask;
        bool any, all;
    };
    // An empty mask has no set bit to match, so Any is false, and none missing, so All is true.
    // The last case uses the sign bit.
    for (Case c : {Case{0b1010, 0, false, true}, Case{0b1010, 0b0010, true, true}, Case{0b1010, 0b0011, true, false},
                   Case{0, 0b1, false, false}, Case{-1, INT32_MIN, true, true}}) {
        EXPECT_EQ(BitUtil::Any(c.value, c.mask), c.any) << c.value << "/" << c.mask;
        EXPECT_EQ(BitUtil::All(c.value, c.mask), c.all) << c.value << "/" << c.mask;
        EXPECT_EQ(BitUtil::All(int64_t{c.value}, int64_t{c.mask}), c.all);
    }
    EXPECT_EQ(BitUtil::SetMask(int32_t{0b1111}, int32_t{0b0110}, false), 0b1001);
    EXPECT_EQ(BitUtil::SetMask(int32_t{0b1001}, int32_t{0b0110}, true), 0b1111);
    EXPECT_EQ(BitUtil::SetIndex(int32_t{0}, 3, true), 8);
    EXPECT_EQ(BitUtil::SetIndex(int64_t{-1}, 63, false), INT64_MAX);
    int32_t v = 0;
    BitUtil::SetIndex(&v, 1, true);
    BitUtil::SetMask(&v, int32_t{4}, true);
    EXPECT_EQ(v, 6);
    // Bit numbers wrap by the width: 33 acts as 1 in 32 bits; in 64 bits, -1 acts as 63 and 64 as
    // 0.
    EXPECT_EQ(BitUtil::ToMaskI(33), BitUtil::ToMaskI(1));
    EXPECT_EQ(BitUtil::ToMaskI(31), INT32_MIN);
    EXPECT_EQ(BitUtil::ToMaskL(-1), INT64_MIN);
    EXPECT_EQ(BitUtil::ToMaskL(64), 1);
}

}  // namespace
