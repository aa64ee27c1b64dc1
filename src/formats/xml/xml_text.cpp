#include "formats/xml/xml_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/code_page.h"
#include "core/loss_report.h"
#include "core/numbers.h"

namespace mirovan {
namespace {

// Appends one character of element content, the markup characters as entities and the
// control characters and the two non-characters XML cannot carry as blanks; false for the
// others, which the caller writes in its encoding.
bool appendMarkupOrBlank(std::string& out, char32_t c) {
    switch (c) {
    case '&': out += "&amp;"; return true;
    case '<': out += "&lt;"; return true;
    case '>': out += "&gt;"; return true;
    default: break;
    }
    if ((c < 0x20 && c != '\t') || c == 0xFFFE || c == 0xFFFF) {
        out.push_back(' ');
        return true;
    }
    return false;
}

// Calls `each` with every character of the UTF-8 text and its bytes; a byte that starts no
// valid sequence is U+FFFD.
template <typename Each>
void forEachCharacter(std::string_view text, Each each) {
    size_t at = 0;
    while (at < text.size()) {
        char32_t c = 0;
        const size_t length = decodeUtf8(text, at, c);
        if (length == 0) {
            each(char32_t(0xFFFD), std::string_view("\xEF\xBF\xBD"));
            ++at;
        } else {
            each(c, text.substr(at, length));
            at += length;
        }
    }
}

}  // namespace

void appendXmlText(std::string& out, std::string_view text, XmlEncoding encoding) {
    if (encoding == XmlEncoding::windows1252) {
        // The 1252 bytes as they are, but for the markup and control characters.
        for (char c : toCp1252Reporting(text))
            if (!appendMarkupOrBlank(out, char32_t(static_cast<unsigned char>(c)))) out.push_back(c);
        return;
    }
    // ISO-8859-1 holds U+0000 to U+00FF as bytes; every other character is a reference, so
    // that nothing is lost and 1252's 0x80 to 0x9F mean what 1252 means.
    forEachCharacter(text, [&](char32_t c, std::string_view bytes) {
        if (appendMarkupOrBlank(out, c)) return;
        if (c < 0x80) {
            out += bytes;
        } else if (c >= 0xA0 && c <= 0xFF) {
            out.push_back(char(c));
        } else {
            out += "&#";
            appendInt(out, int64_t(c));
            out.push_back(';');
        }
    });
}

void appendCdataText(std::string& out, std::string_view text) {
    // CDATA is not decoded: the text goes as it is, but for the controls XML cannot carry and
    // the "]]>" that would end the section, split over two sections.
    forEachCharacter(text, [&](char32_t c, std::string_view bytes) {
        if ((c < 0x20 && c != '\t') || c == 0xFFFE || c == 0xFFFF) {
            out.push_back(' ');
        } else if (c == '>' && out.ends_with("]]")) {
            out += "]]><![CDATA[>";
        } else {
            out += bytes;
        }
    });
}

void appendXmlTextUtf8(std::string& out, std::string_view text) {
    // Most names are ASCII without markup: the bytes between two that need care go in one run.
    size_t run = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x80 && byte != '&' && byte != '<' && byte != '>') continue;
        if (byte == '\t') continue;
        out.append(text.data() + run, at - run);
        if (byte < 0x80) {
            appendMarkupOrBlank(out, byte);
            run = at + 1;
            continue;
        }
        char32_t c = 0;
        const size_t length = decodeUtf8(text, at, c);
        if (length == 0) {
            appendUtf8(out, 0xFFFD);  // never passed on broken
            run = at + 1;
            continue;
        }
        if (!appendMarkupOrBlank(out, c)) out.append(text.data() + at, length);
        at += length - 1;
        run = at + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

void appendIsoUtcTime(std::string& out, const std::tm& utc) {
    appendZeroPadded(out, utc.tm_year + 1900, 4);
    out.push_back('-');
    appendZeroPadded(out, utc.tm_mon + 1, 2);
    out.push_back('-');
    appendZeroPadded(out, utc.tm_mday, 2);
    out.push_back('T');
    appendZeroPadded(out, utc.tm_hour, 2);
    out.push_back(':');
    appendZeroPadded(out, utc.tm_min, 2);
    out.push_back(':');
    appendZeroPadded(out, utc.tm_sec, 2);
    out.push_back('Z');
}

void appendIsoUtcMilliseconds(std::string& out, int64_t milliseconds) {
    int64_t seconds = milliseconds / 1000, rest = milliseconds % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    const std::time_t moment = std::time_t(seconds);
    std::tm utc{};
    if (!gmtime_r(&moment, &utc)) return;
    appendIsoUtcTime(out, utc);
    if (rest == 0) return;
    out.back() = '.';  // the 'Z' comes after the milliseconds
    appendZeroPadded(out, rest, 3);
    out.push_back('Z');
}

double schemaLatitude(float latitude) {
    if (std::isnan(latitude)) return 0.0;
    return std::clamp(double(latitude), -90.0, 90.0);
}

double schemaLongitude(float longitude) {
    if (!std::isfinite(longitude)) return 0.0;
    double wrapped = std::fmod(double(longitude) + 180.0, 360.0);
    if (wrapped < 0) wrapped += 360.0;
    // Written with six decimals, what lies this close below +180 would read 180.000000.
    if (wrapped >= 360.0 - 0.5e-6) return -180.0;
    return wrapped - 180.0;
}

float narrowToFloat(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) return std::numeric_limits<float>::infinity();
    if (value < -largest) return -std::numeric_limits<float>::infinity();
    return float(value);
}

int scanNumberPair(std::string_view text, float& first, float& second) {
    size_t comma = text.find(',');
    if (!scanFloat(text.substr(0, comma), first)) return 0;
    if (comma == std::string_view::npos || !scanFloat(text.substr(comma + 1), second)) return 1;
    return 2;
}

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian), for any year.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// `count` digits at `at`, as a number; false when one is not a digit.
bool readDigits(std::string_view text, size_t at, size_t count, int64_t& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

bool readXsdDateTime(std::string_view text, int64_t& milliseconds) {
    text = skipWhiteSpace(text);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !readDigits(text, 5, 2, month) ||
        text[7] != '-' || !readDigits(text, 8, 2, day) || text[10] != 'T' || !readDigits(text, 11, 2, hour) ||
        text[13] != ':' || !readDigits(text, 14, 2, minute) || text[16] != ':' || !readDigits(text, 17, 2, second))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 24 || minute > 59 || second > 60) return false;
    size_t at = 19;
    int64_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int64_t scale = 100;
        const size_t digitsFrom = at;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10) fraction += (text[at] - '0') * scale;
        if (at == digitsFrom) return false;
    }
    int64_t offsetMinutes = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int64_t offsetHours = 0, offsetRest = 0;
        if (!readDigits(text, at + 1, 2, offsetHours) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !readDigits(text, at + 4, 2, offsetRest))
            return false;
        offsetMinutes = (offsetHours * 60 + offsetRest) * (text[at] == '-' ? -1 : 1);
        at += 6;
    }
    if (at != text.size()) return false;
    const int64_t seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    milliseconds = seconds * 1000 + fraction;
    return true;
}

}  // namespace mirovan
