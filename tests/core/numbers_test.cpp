// Numbers read and written as the C library does in the C locale, and the scanners the
// formats share.
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace mirovan {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(Numbers, ReadLikeTheCLibrary) {
    const struct {
        std::string text;
        int32_t asInt;     // atoi
        double asDouble;   // atof
    } cases[] = {
        {"  -42abc", -42, -42.0},
        {"+7|", 7, 7.0},
        {"x1", 0, 0.0},
        {"", 0, 0.0},
        {"99999999999999999999", 2147483647, 1e20},
        {"-99999999999999999999", -2147483647 - 1, -1e20},
        {" 48.8566,2", 48, 48.8566},
        {"-1e3x", -1, -1000.0},
        {"+.5", 0, 0.5},
        {"--1", 0, 0.0},
        {"\t\n12", 12, 12.0},
        {"1e999", 1, infinity},
        // Beyond the range of the type: a large number is infinite, a tiny one zero, whether the
        // magnitude comes from the exponent or from the digits alone.
        {"-1e-999", -1, 0.0},
        {"0." + std::string(400, '0') + "1", 0, 0.0},
        {std::string(400, '9'), 2147483647, infinity},
        {"0.0001e400", 0, infinity},
        {"1000e-400", 1000, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readInt(c.text), c.asInt) << c.text;
        EXPECT_EQ(readDouble(c.text), c.asDouble) << c.text;
    }
}

// Plain decimals are read without from_chars: whatever their digits, where the short way ends
// and from_chars takes over, the double is the one from_chars gives.
TEST(Numbers, PlainDecimalsReadAsFromCharsReadsThem) {
    const std::string texts[] = {
        "0", "7", "-0.0", "48.856613", "-4.000000", "123.4", "0.1", "0.3", "2.675", "9007199254740993",
        "123456789012345", "1234567890123456", "0.000000000000001", "0.0000000000000001", "99999.9999999999",
        "1.7976931348623157", "0000000000000000001.5", "1.", ".5", "1.5e3", "1.5E-3", "12.5abc", "3.14,2.71",
        "0.00000000000000000000001", "4503599627370497.5",
    };
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    // And decimals of 1 to 19 digits with the point anywhere, where a wrong bound on the short
    // way shows as a double one step off.
    uint64_t state = 12345;
    for (int n = 0; n < 20000; ++n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const size_t length = 1 + size_t(state >> 59) % 19, point = size_t(state >> 40) % (length + 1);
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            if (i == point && i > 0) text += '.';
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            text += char('0' + (state >> 60) % 10);
        }
        all.push_back(text);
    }
    for (const std::string& text : all) {
        const bool negative = text[0] == '-';
        double expected = 0.0;
        std::from_chars(text.data() + negative, text.data() + text.size(), expected);
        EXPECT_EQ(readDouble(text), negative ? -expected : expected) << text;
        EXPECT_EQ(std::signbit(readDouble(text)), negative) << text;
    }
}

TEST(Numbers, ScanFloatsStraightToSinglePrecision) {
    const struct {
        const char* text;
        bool read;
        float value;
    } cases[] = {
        {"0.00000000000000000000000000000000000000000000000001", true, 0.0f},
        {"-1e-50", true, 0.0f},
        {"1e39", true, std::numeric_limits<float>::infinity()},
        {" 2.35", true, 2.35f},
        {"x", false, -1.0f},
    };
    for (const auto& c : cases) {
        float value = -1.0f;
        EXPECT_EQ(scanFloat(c.text, value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// sscanf's "%d" and "%<width>d": the text moves past what was read, and stays put when no
// digit is there.
TEST(Numbers, ScanIntegersWithAndWithoutWidth) {
    const struct {
        const char* text;
        size_t width;
        bool read;
        int32_t value;
        const char* rest;
    } cases[] = {
        {" \t-12,34", SIZE_MAX, true, -12, ",34"},
        {"484733.4", 2, true, 48, "4733.4"},
        {"-0012", 3, true, -0, "12"},  // the sign counts against the width
        {"+", SIZE_MAX, false, 0, "+"},
        {" x1", SIZE_MAX, false, 0, " x1"},
        {"99999999999", SIZE_MAX, true, 2147483647, ""},
    };
    for (const auto& c : cases) {
        std::string_view text = c.text;
        int32_t value = 0;
        EXPECT_EQ(scanInt(text, value, c.width), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(Numbers, DecimalPrefixIsWhatStrtodTakesWithoutItsOtherForms) {
    const struct {
        const char* text;
        const char* prefix;
    } cases[] = {
        {"  -2.5e3x", "-2.5e3"}, {"1e", "1"},   {"1e+", "1"},    {".5.", ".5"}, {"0x1p3", "0"},
        {"inf", ""},             {"nan", ""},   {"-.", ""},      {"", ""},      {"7.", "7."},
    };
    for (const auto& c : cases) EXPECT_EQ(decimalPrefix(c.text), c.prefix) << c.text;
}

TEST(Numbers, BlanksSkippedAsTheCLibraryOrAsFixedColumnsDo) {
    EXPECT_EQ(skipWhiteSpace(" \t\n\v\f\rx "), "x ");
    EXPECT_EQ(skipSpaces("  \tx"), "\tx");
    EXPECT_EQ(skipWhiteSpace("   "), "");
}

TEST(Numbers, WriteLikeTheCLibraryWhateverTheLocale) {
    test::ScopedLocale french("fr_FR.UTF-8");
    if (!french.active()) GTEST_SKIP() << "fr_FR.UTF-8 missing (scripts/bootstrap makes it)";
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
    out += ' ';
    appendZeroPadded(out, 7, 3);
    out += ' ';
    appendZeroPadded(out, 1000, 3);
    out += ' ';
    appendZeroPadded(out, -5, 3);
    EXPECT_EQ(out, "-050000 +0500000 +12345678 -2147483648 007 1000 -05");
}

TEST(Numbers, DigitsAreGroupedByThousands) {
    EXPECT_EQ(groupedDigits(0, ','), "0");
    EXPECT_EQ(groupedDigits(999, ','), "999");
    EXPECT_EQ(groupedDigits(1234, ','), "1,234");
    EXPECT_EQ(groupedDigits(1234567, ' '), "1 234 567");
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
