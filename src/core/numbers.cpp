#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace mirovan {
namespace {

bool isCBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view skipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isCBlank(text[i])) ++i;
    return text.substr(i);
}

// For a decimal number out of the range of its type: true when it is tiny rather than huge,
// that is when its leading significant digit stands below the units place once the exponent
// is applied ("1e-50", but also "0.000...001" without any exponent).
bool isBelowRange(std::string_view number) {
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
        for (; k < number.size() && number[k] >= '0' && number[k] <= '9'; ++k)
            if (exponent < 1000000000) exponent = exponent * 10 + (number[k] - '0');
        place += negative ? -exponent : exponent;
    }
    return place < 0;
}

template <typename T>
bool parseFloating(std::string_view text, T& value) {
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
        // from_chars would take a second sign; the C library does not.
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) return false;
    }
    T parsed{};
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

int32_t readInt(std::string_view text) {
    text = skipBlanks(text);
    bool negative = false;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 1LL << 32) value = 1LL << 32;  // far enough beyond to saturate below
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

double readDouble(std::string_view text) {
    double value = 0.0;
    return parseFloating(text, value) ? value : 0.0;
}

bool scanFloat(std::string_view text, float& value) { return parseFloating(text, value); }

void appendFixed(std::string& out, double value, int decimals) {
    if (std::isnan(value)) {
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error == std::errc()) out.append(buffer, end);
}

std::string formatFixed(double value, int decimals) {
    std::string out;
    appendFixed(out, value, decimals);
    return out;
}

void appendInt(std::string& out, long long value) {
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void appendSignedPadded(std::string& out, long long value, int width) {
    char digits[24];
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude);
    int length = int(end - digits) + 1;
    out.push_back(value < 0 ? '-' : '+');
    for (; length < width; ++length) out.push_back('0');
    out.append(digits, end);
}

int32_t saturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

int32_t floorToInt32(double value) { return saturateToInt32(std::floor(value)); }

}  // namespace mirovan
