// Numbers as the C library reads and writes them in the C locale, whatever the process
// locale is (Qt sets it from the environment; a French locale would write 2,350000).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirovan {

// atoi: leading white space, a sign, digits up to the first non-digit; 0 when none.
// Saturates instead of overflowing.
int32_t readInt(std::string_view text);
// atof: leading white space, then the longest decimal number (sign, digits, point, exponent,
// "inf", "nan"); 0.0 when there is none.
double readDouble(std::string_view text);
// sscanf("%f") straight into a float: false when no number starts the text (after blanks).
bool scanFloat(std::string_view text, float& value);
// sscanf("%d"), or "%<width>d" with a width: white space, then a sign and digits, at most
// `width` characters of them. Saturates instead of overflowing. false, and the text untouched,
// when no digit is there; otherwise the text is moved past the number.
bool scanInt(std::string_view& text, int32_t& value, size_t width = SIZE_MAX);
// The part of the text that strtod would take (after its white space), without the
// hexadecimal, "inf" and "nan" forms; empty when no decimal number starts the text.
std::string_view decimalPrefix(std::string_view text);

// What isspace() passes over in the C locale (blank, \t, \n, \v, \f, \r) at the start.
std::string_view skipWhiteSpace(std::string_view text);
// Only the blanks ' ' at the start: fixed-column formats pad with them.
std::string_view skipSpaces(std::string_view text);

// "%.<decimals>f", with the C rounding of the exact binary value.
void appendFixed(std::string& out, double value, int decimals = 6);
std::string formatFixed(double value, int decimals = 6);
// The shortest fixed-point text (no exponent, as xsd:decimal wants) that reads back as the same
// float: 123.4f gives "123.4", 800.0f "800". Nothing for a value that is not finite.
void appendShortestFixed(std::string& out, float value);
// A number that is the whole text (blanks around it allowed, no prefix taken as atof would):
// false for anything else, `value` untouched then.
bool readWholeDouble(std::string_view text, double& value);
// "%d"
void appendInt(std::string& out, long long value);
// "%0<width>d": zero-padded to at least `width` characters, a minus sign ahead of the zeros.
void appendZeroPadded(std::string& out, long long value, int width);
// The digits of `value` in groups of three from the right, `separator` between the groups
// (1,234,567 in English, 1 234 567 in French).
std::string groupedDigits(unsigned long long value, char separator);
// "%+0<width>d": the sign always, zero-padded to at least `width` characters with the sign.
void appendSignedPadded(std::string& out, long long value, int width);

// A double converted to a 32-bit integer without undefined behaviour: truncation towards
// zero, saturation at the limits, 0 for NaN.
int32_t saturateToInt32(double value);
// floor(value), saturated the same way.
int32_t floorToInt32(double value);

}  // namespace mirovan
