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
