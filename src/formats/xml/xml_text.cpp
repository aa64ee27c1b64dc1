#include "formats/xml/xml_text.h"

#include <cmath>
#include <limits>

#include "core/code_page.h"
#include "core/numbers.h"

namespace mirovan {
namespace {

bool isControl(unsigned char c) { return c < 0x20 && c != '\t'; }

}  // namespace

void appendXmlText(std::string& out, std::string_view text, XmlEncoding encoding) {
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (isControl(byte)) {
            out.push_back(' ');
        } else if (byte >= 0x80 && byte <= 0x9F && encoding == XmlEncoding::latin1) {
            out += "&#";
            appendInt(out, cp1252ToUnicode(byte));
            out.push_back(';');
        } else {
            out.push_back(c);
        }
    }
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
