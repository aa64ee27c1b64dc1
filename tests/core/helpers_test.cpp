// Numbers read and written as the C library does.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "core/numbers.h"

namespace mirovan {
namespace {

TEST(Numbers, ReadLikeTheCLibrary) {
    EXPECT_EQ(readInt("  -42abc"), -42);
    EXPECT_EQ(readInt("+7|"), 7);
    EXPECT_EQ(readInt("x1"), 0);
    EXPECT_EQ(readInt(""), 0);
    EXPECT_EQ(readInt("99999999999999999999"), 2147483647);
    EXPECT_EQ(readInt("-99999999999999999999"), -2147483647 - 1);
    EXPECT_DOUBLE_EQ(readDouble(" 48.8566,2"), 48.8566);
    EXPECT_DOUBLE_EQ(readDouble("-1e3x"), -1000.0);
    EXPECT_DOUBLE_EQ(readDouble("+.5"), 0.5);
    EXPECT_DOUBLE_EQ(readDouble("abc"), 0.0);
    EXPECT_DOUBLE_EQ(readDouble("--1"), 0.0);
    EXPECT_TRUE(std::isinf(readDouble("1e999")));
    // Beyond the range of the type: a large number is infinite, a tiny one zero, whether the
    // magnitude comes from the exponent or from the digits alone.
    EXPECT_EQ(readDouble("-1e-999"), 0.0);
    EXPECT_EQ(readDouble("0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_TRUE(std::isinf(readDouble(std::string(400, '9'))));
    EXPECT_TRUE(std::isinf(readDouble("0.0001e400")));
    EXPECT_EQ(readDouble("1000e-400"), 0.0);
    float value = 0;
    EXPECT_TRUE(scanFloat("0.00000000000000000000000000000000000000000000000001", value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(scanFloat("-1e-50", value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(scanFloat("1e39", value));
    EXPECT_TRUE(std::isinf(value));
    EXPECT_TRUE(scanFloat(" 2.35", value));
    EXPECT_EQ(value, 2.35f);
    EXPECT_FALSE(scanFloat("x", value));
}

TEST(Numbers, WriteLikeTheCLibraryWhateverTheLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "fr_FR.UTF-8 missing (scripts/bootstrap makes it)";
    EXPECT_EQ(formatFixed(2.35f), "2.350000");
    EXPECT_EQ(formatFixed(-0.5), "-0.500000");
    EXPECT_EQ(formatFixed(0.0), "0.000000");
    EXPECT_EQ(formatFixed(48.856613, 4), "48.8566");
    EXPECT_EQ(formatFixed(NAN), "nan");
    std::string out;
    appendSignedPadded(out, -50000, 7);
    out += ' ';
    appendSignedPadded(out, 500000, 8);
    out += ' ';
    appendSignedPadded(out, 12345678, 7);
    out += ' ';
    appendSignedPadded(out, -2147483647 - 1, 7);
    EXPECT_EQ(out, "-050000 +0500000 +12345678 -2147483648");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Numbers, ConversionsToIntegersSaturate) {
    EXPECT_EQ(saturateToInt32(NAN), 0);
    EXPECT_EQ(saturateToInt32(1e300), 2147483647);
    EXPECT_EQ(saturateToInt32(-INFINITY), -2147483647 - 1);
    EXPECT_EQ(saturateToInt32(-2.7), -2);
    EXPECT_EQ(floorToInt32(-2.5), -3);
}

}  // namespace
}  // namespace mirovan
