/*
 * Tests integer division that rounds up: 64/32 stays 2, 65/32 becomes 3.
 */
#include "Kovrin.Common/BitUtils.h"

#include <gtest/gtest.h>

using Kovrin::Common::BitUtils;

TEST(BitUtils, DivRoundUp) {
    struct Case { int value, divisor, expected; };
    for (const Case& c : {Case{0, 4, 0}, Case{1, 4, 1}, Case{4, 4, 1}, Case{5, 4, 2}, Case{64, 32, 2}, Case{65, 32, 3}}) {
        EXPECT_EQ(BitUtils::DivRoundUp(c.value, c.divisor), c.expected) << c.value << "/" << c.divisor;
    }
    // Also requires the function to work at compile time and on unsigned values.
    static_assert(BitUtils::DivRoundUp(7u, 2u) == 4u);
}
