#include "formats/text/line_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/code_page.h"
#include "core/numbers.h"

namespace mirovan {

std::string_view windows1252Text(std::string_view bytes, std::string& converted) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(byteOrderMark)) {
        converted = utf8ToCp1252(bytes.substr(byteOrderMark.size()));
        return converted;
    }
    if (!isMultiByteUtf8(bytes)) return bytes;
    converted = utf8ToCp1252(bytes);
    return converted;
}

void reserveForLines(Itinerary& itinerary, std::string_view text) {
    size_t lines = 0;
    for (const char* at = text.data(), *end = at + text.size();; ++lines) {
        at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (!at) break;
        ++at;
    }
    try {
        // Comments are parts of the lines, so the text's size bounds their bytes; the pages of
        // the room left unused are never touched and cost no memory.
        itinerary.reserve(lines, text.size());
    } catch (const std::bad_alloc&) {
        // The waypoints are appended one by one and the vector grows as it must.
    }
}

bool LineCursor::next(std::string_view& line) {
    const void* feed = std::memchr(rest_.data(), '\n', rest_.size());
    if (!feed) return false;
    size_t length = size_t(static_cast<const char*>(feed) - rest_.data());
    line = rest_.substr(0, length);
    size_t ending = length + 1;
    if (ending < rest_.size() && rest_[ending] == '\r') ++ending;
    rest_.remove_prefix(ending);
    return true;
}

bool nextField(std::string_view& line, char separator, std::string_view& field) {
    // Fields are short: a plain scan beats a memchr call per field.
    size_t at = 0;
    while (at < line.size() && line[at] != separator) ++at;
    if (at == line.size()) return false;
    field = line.substr(0, at);
    line.remove_prefix(at + 1);
    return true;
}

void appendOnOneLine(std::string& out, std::string_view text, char removed) {
    for (char c : text) {
        if (c == removed && removed != 0) continue;
        out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
}

void appendPaddedFixed(std::string& out, double value, int decimals, int width, bool withSign) {
    std::string digits;
    if (withSign && !std::signbit(value)) digits.push_back('+');
    appendFixed(digits, value, decimals);
    const size_t padding = digits.size() < size_t(width) ? size_t(width) - digits.size() : 0;
    if (!std::isfinite(value)) {
        out.append(padding, ' ');
    } else {
        // The zeros go between the sign and the digits.
        size_t signLength = digits[0] == '+' || digits[0] == '-' ? 1 : 0;
        out.append(digits, 0, signLength);
        out.append(padding, '0');
        digits.erase(0, signLength);
    }
    out += digits;
}

}  // namespace mirovan
