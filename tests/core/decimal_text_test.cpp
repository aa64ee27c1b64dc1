#include "core/decimal_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace mirovan {
namespace {

constexpr int writerDecimals[] = {3, 5, 6, 7};  // what the writers print

std::string printed(double value, int decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Counts the values whose text differs from snprintf's, reporting the first few.
class Comparison {
public:
    void check(double value, int decimals) {
        text_.clear();
        appendFixedDecimal(text_, value, decimals);
        const std::string expected = printed(value, decimals);
        if (text_ == expected) return;
        if (++mismatches_ <= 5)
            ADD_FAILURE() << std::hexfloat << value << " at " << decimals << " decimals: " << text_ << " instead of "
                          << expected;
    }
    int mismatches() const { return mismatches_; }

private:
    std::string text_;
    int mismatches_ = 0;
};

TEST(FixedDecimal, SpecialValues) {
    Comparison comparison;
    const double values[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.0000005, -0.0000004, 1e-45, -1e-30,
                             9.5367431640625e-07, 180.0, -180.0, 16777216.0, 3.4028234663852886e38,
                             0.1, 2.35, 1e300, 123456789.123456789};  // the last three are no floats
    for (double v : values)
        for (int d : {0, 1, 6, 7, 9, 10, 12}) comparison.check(v, d);
    // printf writes nan and inf in lower case; the sign of a NaN as the C library does.
    std::string text;
    appendFixedDecimal(text, std::numeric_limits<double>::infinity(), 6);
    appendFixedDecimal(text, -std::numeric_limits<double>::infinity(), 6);
    appendFixedDecimal(text, std::numeric_limits<double>::quiet_NaN(), 6);
    EXPECT_EQ(text, "inf-infnan");
}

// Every exponent of the float, with random mantissas and both signs.
TEST(FixedDecimal, EveryExponentWithRandomMantissas) {
    Comparison comparison;
    std::mt19937 random(12345);
    for (uint32_t exponent = 0; exponent < 255; ++exponent)
        for (int k = 0; k < 1200; ++k) {
            const uint32_t bits = (random() & 0x807fffffu) | (exponent << 23);
            const double value = double(std::bit_cast<float>(bits));
            for (int d : writerDecimals) comparison.check(value, d);
        }
    EXPECT_EQ(comparison.mismatches(), 0);
}

// Floats that lie exactly halfway between two texts: odd multiples of 2^-(d+1) (that is,
// (2t + 1) * 5^d / (2 * 10^d)), and their neighbours on either side.
TEST(FixedDecimal, HalfwayCasesRoundToEven) {
    Comparison comparison;
    for (int d : writerDecimals) {
        const double step = std::ldexp(1.0, -(d + 1));
        for (uint32_t t = 0; t < (1u << 18); ++t) {
            const auto halfway = float(double(2 * t + 1) * step);  // exact: 2t + 1 < 2^19
            for (float v : {halfway, std::nextafter(halfway, 0.0f), std::nextafter(halfway, 1e30f)}) {
                comparison.check(double(v), d);
                comparison.check(-double(v), d);
            }
        }
    }
    EXPECT_EQ(comparison.mismatches(), 0);
}

// Every float that a 1e-5 degree grid gives from -180 to 180, at six decimals; the other
// precisions on every seventh point of the same grid (about 15 s in all).
TEST(FixedDecimal, EveryPointOfAFineDegreeGrid) {
    Comparison comparison;
    for (int32_t k = -18000000; k <= 18000000; ++k) {
        const auto value = double(float(double(k) / 1e5));
        comparison.check(value, 6);
        if (k % 7 == 0) {
            comparison.check(value, 5);
            comparison.check(value, 7);
        }
    }
    EXPECT_EQ(comparison.mismatches(), 0);
}

}  // namespace
}  // namespace mirovan
