#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/decimal_text.h"

namespace mirovan {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// For a decimal number out of the range of its type: true when it is tiny rather than huge,
// that is when its leading significant digit stands below the units place once the exponent
// is applied ("1e-50", but also "0.000...001" without any exponent).
bool isBelowRange(std::string_view number) {
    // Together these two counts locate the leading significant digit. "0.001e5" has no integer
    // digits and two zeros after the point, so its place is -3; the exponent moves it to 2, which
    // means huge, not tiny.
    long long integerDigits = 0;   // digits before the point, leading zeros not counted
    long long zerosAfterPoint = 0;  // zeros between the point and the first significant digit
    bool fraction = false, significant = false;
    size_t i = 0;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.') {
            fraction = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (c != '0') significant = true;
        if (!fraction && significant) ++integerDigits;
        if (fraction && !significant) ++zerosAfterPoint;
    }
    // The decimal place of the leading significant digit, 0 being the units.
    long long place = integerDigits > 0 ? integerDigits - 1 : -(zerosAfterPoint + 1);
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        size_t k = i + 1;
        const bool negative = k < number.size() && number[k] == '-';
        if (k < number.size() && (number[k] == '+' || number[k] == '-')) ++k;
        long long exponent = 0;
        // The loop still passes over the remaining digits once the exponent has reached the cap,
        // so a very long exponent cannot overflow the sum.
        for (; k < number.size() && number[k] >= '0' && number[k] <= '9'; ++k)
            if (exponent < 1000000000) exponent = exponent * 10 + (number[k] - '0');
        place += negative ? -exponent : exponent;
    }
    return place < 0;
}

// The plain decimals that most files hold ("48.856613", "-4", "123.4"), read without
// from_chars: at most 15 digits make an integer that a double holds exactly, and dividing it
// by an exact power of ten (10^22 at most) rounds once, to the same double from_chars gives.
// False for anything else (an exponent, more digits, "1.", ".5", "inf"), which from_chars reads.
bool readPlainDecimal(std::string_view text, double& value) {
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t digits = 0;
    size_t count = 0, i = 0;
    while (i < text.size() && isDigit(text[i])) digits = digits * 10 + uint64_t(text[i++] - '0'), ++count;
    if (count == 0) return false;
    size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) digits = digits * 10 + uint64_t(text[i++] - '0'), ++fraction;
        if (fraction == 0) return false;
        count += fraction;
    }
    if (count > 15 || (i < text.size() && (text[i] == 'e' || text[i] == 'E'))) return false;
    value = double(digits) / powersOfTen[fraction];
    return true;
}

template <typename T>
bool parseFloating(std::string_view text, T& value) {
    text = skipWhiteSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
        // from_chars would take a second sign; the C library does not.
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) return false;
    }
    T parsed{};
    if constexpr (std::is_same_v<T, double>) {
        if (readPlainDecimal(text, parsed)) {
            value = negative ? -parsed : parsed;
            return true;
        }
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (end == text.data()) return false;
    if (error == std::errc::result_out_of_range) {
        // Overflow gives HUGE_VAL in C, underflow a value near zero.
        parsed = isBelowRange(std::string_view(text.data(), size_t(end - text.data()))) ? T(0)
                                                                                         : std::numeric_limits<T>::infinity();
    }
    value = negative ? -parsed : parsed;
    return true;
}

}  // namespace

// Compares against the contiguous range \t to \r instead of calling isspace(), so neither the
// locale nor a negative char matters.
std::string_view skipWhiteSpace(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    return text.substr(i);
}

std::string_view skipSpaces(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return text.substr(i);
}

int32_t readInt(std::string_view text) {
    text = skipWhiteSpace(text);
    bool negative = false;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The cap below is applied after every digit, so this product is at most ten times 2^32
        // plus 9 and cannot overflow a long long, however many digits follow.
        value = value * 10 + (text[i] - '0');
        if (value > 1LL << 32) value = 1LL << 32;  // far enough beyond to saturate below
    }
    // Negating before the range checks lets "-2147483648" through exactly, although its magnitude
    // is one more than the largest int32_t.
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

double readDouble(std::string_view text) {
    double value = 0.0;
    return parseFloating(text, value) ? value : 0.0;
}

// Parsing straight into a float rounds only once and applies the float's own range; going through
// readDouble would round twice.
bool scanFloat(std::string_view text, float& value) { return parseFloating(text, value); }

bool scanInt(std::string_view& text, int32_t& value, size_t width) {
    const std::string_view rest = skipWhiteSpace(text);
    size_t length = 0;
    // The sign counts towards the width, the white space before it does not. With width 3, "
    // -123" gives -12 and leaves "3".
    if (length < width && length < rest.size() && (rest[0] == '+' || rest[0] == '-')) ++length;
    const size_t digitsFrom = length;
    while (length < width && length < rest.size() && isDigit(rest[length])) ++length;
    // A lone sign, or a width used up by the sign, ends here before text is assigned, so even the
    // skipped white space is still in the caller's view.
    if (length == digitsFrom) return false;
    value = readInt(rest.substr(0, length));
    text = rest.substr(length);
    return true;
}

std::string_view decimalPrefix(std::string_view text) {
    text = skipWhiteSpace(text);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, while "." and "-" give an
    // empty view.
    if (digits == 0) return {};
    // "0x1p3" stops after its "0": the x does not fit the decimal form.
    size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        // The exponent joins the number only when it has a digit. For "2e+" end stays after the
        // "2", so the "e+" is left out.
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            end = j;
        }
    }
    return text.substr(0, end);
}

void appendFixed(std::string& out, double value, int decimals) {
    // The exact decimal writer: the same text as the C library, without its cost.
    appendFixedDecimal(out, value, decimals);
}

void appendShortestFixed(std::string& out, float value) {
    if (!std::isfinite(value)) return;
    char buffer[64];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (written.ec == std::errc()) out.append(buffer, written.ptr);
}

bool readWholeDouble(std::string_view text, double& value) {
    text = skipWhiteSpace(text);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double read = 0.0;
    const std::from_chars_result parsed = std::from_chars(text.data(), text.data() + text.size(), read);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return false;
    value = read;
    return true;
}

std::string formatFixed(double value, int decimals) {
    std::string out;
    appendFixed(out, value, decimals);
    return out;
}

void appendInt(std::string& out, long long value) {
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, size_t(end - buffer));  // by count: the iterator form goes through replace
}

void appendZeroPadded(std::string& out, long long value, int width) {
    char digits[24];
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude);
    int length = int(end - digits);
    if (value < 0) {
        out.push_back('-');
        ++length;
    }
    for (; length < width; ++length) out.push_back('0');
    out.append(digits, size_t(end - digits));
}

std::string groupedDigits(unsigned long long value, char separator) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    const size_t length = size_t(end - digits);
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        // A separator goes in where a multiple of three digits remains. 1234567 has 7 digits, so
        // one falls before index 1 and one before index 4; i > 0 keeps 123456 from starting with
        // one.
        if (i > 0 && (length - i) % 3 == 0) out.push_back(separator);
        out.push_back(digits[i]);
    }
    return out;
}

void appendSignedPadded(std::string& out, long long value, int width) {
    char digits[24];
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude);
    int length = int(end - digits) + 1;
    out.push_back(value < 0 ? '-' : '+');
    for (; length < width; ++length) out.push_back('0');
    out.append(digits, size_t(end - digits));
}

int32_t saturateToInt32(double value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it. The
    // two limits are exact as doubles, so whatever passes them fits after truncation.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// Flooring first matters only for negative fractions: -0.5 gives -1 here but 0 from
// saturateToInt32. Infinities and NaN pass through floor unchanged and are settled there.
int32_t floorToInt32(double value) { return saturateToInt32(std::floor(value)); }

}  // namespace mirovan
