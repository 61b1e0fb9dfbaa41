// Percents and 16.16 scales.
#include "foundation/fixed_point.h"

#include <gtest/gtest.h>

using namespace velorin;

namespace {

// Scaling by 100 / 65536 floors: 655 gives 65500 / 65536, just under 1, so 0, while -655 lies just
// past -1 and gives -1. INT32_MAX expects 3276799 from 3276799.99..., so the product must not wrap
// in 32 bits.
TEST(FixedPoint, PercentsRoundTowardMinusInfinity) {
    struct Case {
        int32_t fixed;
        int32_t percent;
    };
    for (const Case& c : {Case{65536, 100}, Case{32768, 50}, Case{-32768, -50}, Case{98304, 150},
                          Case{-98304, -150}, Case{655, 0}, Case{-655, -1}, Case{-1, -1}, Case{0, 0},
                          Case{INT32_MAX, 3276799}, Case{INT32_MIN, -3276800}}) {
        EXPECT_EQ(fixedToPercent(c.fixed), c.percent) << c.fixed;
    }
}

TEST(FixedPoint, PercentsBecomeScalesTruncatedTowardZero) {
    struct Case {
        int32_t percent;
        int32_t fixed;
    };
    // 33 percent is 2162688 / 100 = 21626.88, cut to 21626; -33 gives -21626, not -21627.
    for (const Case& c : {Case{100, 65536}, Case{50, 32768}, Case{-50, -32768}, Case{150, 98304},
                          Case{33, 21626}, Case{-33, -21626}, Case{1, 655}, Case{0, 0}}) {
        EXPECT_EQ(percentToFixed(c.percent), c.fixed) << c.percent;
    }
    // A percent set and read back never grows.
    for (int32_t percent = -1000; percent <= 1000; ++percent)
        EXPECT_LE(fixedToPercent(percentToFixed(percent)), percent);
}

}  // namespace
