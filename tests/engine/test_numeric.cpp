// The clamped conversions of file numbers (engine/base/Numeric.h): values past the
// range, NaN and the edges of int come out held, never as undefined behaviour (the
// sanitizer build checks float-cast-overflow).
#include <engine/base/Numeric.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(Numeric, ClampToIntTruncatesAndHoldsEveryDoubleToTheRange) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        int lo, hi;
        int want;
    };
    // Covers the places where a plain cast would be undefined: past the range, infinite and NaN,
    // which becomes the lower bound. 2147483646.9 gives 2147483646, which shows truncation and not
    // rounding just inside the edge. In the last case the range is a single value.
    const Case cases[] = {
        {2.9, INT_MIN, INT_MAX, 2},
        {-2.9, INT_MIN, INT_MAX, -2},
        {1e30, INT_MIN, INT_MAX, INT_MAX},
        {-1e30, INT_MIN, INT_MAX, INT_MIN},
        {kInf, INT_MIN, INT_MAX, INT_MAX},
        {-kInf, INT_MIN, INT_MAX, INT_MIN},
        {kNaN, INT_MIN, INT_MAX, INT_MIN},
        {2147483647.0, INT_MIN, INT_MAX, INT_MAX},
        {2147483646.9, INT_MIN, INT_MAX, 2147483646},
        {2147483647.5, INT_MIN, INT_MAX, INT_MAX},
        {-2147483648.5, INT_MIN, INT_MAX, INT_MIN},
        {-2147483647.5, INT_MIN, INT_MAX, -2147483647},
        {12.5, 0, 10, 10},
        {-0.5, 0, 10, 0},
        {kNaN, 3, 10, 3},
        {7.0, 7, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " in " << c.lo << ".." << c.hi);
        EXPECT_EQ(engine::clampToInt(c.v, c.lo, c.hi), c.want);
    }
    // Checked at compile time, so the function has to stay usable in constant expressions.
    static_assert(engine::clampToInt(1e10, 0, 100) == 100);
}

TEST(Numeric, RoundToIntRoundsHalvesAwayFromZeroThenHolds) {
    EXPECT_EQ(engine::roundToInt(2.5), 3);
    EXPECT_EQ(engine::roundToInt(-2.5), -3);
    EXPECT_EQ(engine::roundToInt(2.49), 2);
    EXPECT_EQ(engine::roundToInt(1e10, -100, 100), 100);
    // The nearest whole number is still INT_MAX itself, so rounding at the edge must not step past
    // it. Without explicit bounds the whole int range applies.
    EXPECT_EQ(engine::roundToInt(2147483647.4), INT_MAX);
    // NaN gives the lower bound here too, as it does in clampToInt.
    EXPECT_EQ(engine::roundToInt(std::nan(""), 1, 1024), 1);
}

TEST(Numeric, ClampToFloatKeepsDoublesPastTheFloatRangeFinite) {
    EXPECT_EQ(engine::clampToFloat(1e300), FLT_MAX);
    EXPECT_EQ(engine::clampToFloat(-1e300), -FLT_MAX);
    EXPECT_EQ(engine::clampToFloat(1.5), 1.5f);
    // The largest float is inside the range and must pass unchanged.
    EXPECT_EQ(engine::clampToFloat(static_cast<double>(FLT_MAX)), FLT_MAX);
    // Unlike the int conversions, NaN goes through: a float can hold it, so callers that cannot
    // use NaN must test for it themselves.
    EXPECT_TRUE(std::isnan(engine::clampToFloat(std::nan(""))));
}

}  // namespace
