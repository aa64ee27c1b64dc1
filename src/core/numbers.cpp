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
        bool tooSmall = false;
        for (const char* p = text.data(); p < end; ++p)
            if (*p == 'e' || *p == 'E') tooSmall = p + 1 < end && p[1] == '-';
        parsed = tooSmall ? T(0) : std::numeric_limits<T>::infinity();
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
