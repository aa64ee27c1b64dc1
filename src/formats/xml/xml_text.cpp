#include "formats/xml/xml_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/code_page.h"
#include "core/numbers.h"

namespace mirovan {
namespace {

bool isControl(unsigned char c) { return c < 0x20 && c != '\t'; }

}  // namespace

void appendXmlText(std::string& out, std::string_view text, XmlEncoding encoding) {
    // Most names need no change: the bytes between two that do are appended in one run.
    size_t run = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        const bool asReference = byte >= 0x80 && byte <= 0x9F && encoding == XmlEncoding::latin1;
        if (byte != '&' && byte != '<' && byte != '>' && !isControl(byte) && !asReference) continue;
        out.append(text.data() + run, at - run);
        run = at + 1;
        if (byte == '&') {
            out += "&amp;";
        } else if (byte == '<') {
            out += "&lt;";
        } else if (byte == '>') {
            out += "&gt;";
        } else if (asReference) {
            out += "&#";
            appendInt(out, cp1252ToUnicode(byte));
            out.push_back(';');
        } else {
            out.push_back(' ');
        }
    }
    out.append(text.data() + run, text.size() - run);
}

void appendCdataText(std::string& out, std::string_view text) {
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (isControl(byte))
            out.push_back(' ');
        else
            appendUtf8(out, cp1252ToUnicode(byte));
    }
}

void appendXmlTextUtf8(std::string& out, std::string_view text) {
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '&')
            out += "&amp;";
        else if (byte == '<')
            out += "&lt;";
        else if (byte == '>')
            out += "&gt;";
        else if (isControl(byte))
            out.push_back(' ');
        else if (byte < 0x80)
            out.push_back(c);
        else
            appendUtf8(out, cp1252ToUnicode(byte));
    }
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

}  // namespace mirovan
