#include "core/decimal_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace mirovan {
namespace {

constexpr int fastDecimals = 9;  // 10^9 times a 24-bit mantissa still fits in 64 bits
constexpr uint64_t powersOfTen[fastDecimals + 1] = {1,      10,      100,      1000,      10000,
                                                    100000, 1000000, 10000000, 100000000, 1000000000};

// The digits of `value`, at least `width` of them (zeros in front), written backwards from `end`.
char* digitsBackwards(char* end, uint64_t value, int width) {
    do {
        *--end = char('0' + value % 10);
        value /= 10;
        --width;
    } while (value != 0 || width > 0);
    return end;
}

void appendThroughLibrary(std::string& out, double value, int decimals) {
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error == std::errc()) out.append(buffer, end);
}

}  // namespace

void appendFixedDecimal(std::string& out, double value, int decimals) {
    if (std::isnan(value)) {
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    const auto single = static_cast<float>(value);
    if (decimals < 0 || decimals > fastDecimals || static_cast<double>(single) != value) {
        appendThroughLibrary(out, value, decimals);
        return;
    }
    // The float is mantissa * 2^exponent exactly; scaled by 10^decimals and rounded half to
    // even, it is the integer whose digits are printed, with the point put back.
    const auto bits = std::bit_cast<uint32_t>(single);
    const bool negative = (bits >> 31) != 0;
    const uint32_t biased = (bits >> 23) & 0xff;
    uint64_t mantissa = bits & 0x7fffff;
    int exponent = -149;  // subnormal
    if (biased != 0) {
        mantissa |= 0x800000;
        exponent = int(biased) - 150;
    }
    uint64_t scaled = 0;  // value * 10^decimals, rounded
    if (exponent >= 0) {
        if (exponent > 63 - 24 - 30) {  // integers above 2^33: rare, and past 64 bits once scaled
            appendThroughLibrary(out, value, decimals);
            return;
        }
        scaled = (mantissa << exponent) * powersOfTen[decimals];
    } else {
        const uint64_t product = mantissa * powersOfTen[decimals];  // below 2^54
        const int shift = -exponent;
        if (shift < 64) {
            scaled = product >> shift;
            const uint64_t remainder = product - (scaled << shift);
            const uint64_t half = uint64_t(1) << (shift - 1);
            if (remainder > half || (remainder == half && (scaled & 1) != 0)) ++scaled;
        }  // else the value is below half a unit of the last decimal (product < 2^54 <= 2^63)
    }
    char buffer[48];
    char* const end = buffer + sizeof buffer;
    char* begin = end;
    const uint64_t unit = powersOfTen[decimals];
    if (decimals > 0) {
        begin = digitsBackwards(begin, scaled % unit, decimals);
        *--begin = '.';
    }
    begin = digitsBackwards(begin, scaled / unit, 1);
    if (negative) *--begin = '-';
    out.append(begin, end);
}

}  // namespace mirovan
