#include "core/code_page.h"

#include <cstring>

namespace mirovan {
namespace {

// 0x80 .. 0x9F; the rest of 1252 is Latin-1.
constexpr char16_t upperControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

size_t decodeUtf8(std::string_view text, size_t at, char32_t& codePoint) {
    const uint8_t lead = uint8_t(text[at]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t extra = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, smallest = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, smallest = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, smallest = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (extra >= text.size() - at) return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const uint8_t next = uint8_t(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return extra + 1;
}

size_t asciiRunEnd(std::string_view text, size_t at) {
    uint64_t word = 0;
    while (text.size() - at >= sizeof word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((word & 0x8080808080808080ull) != 0) break;
        at += sizeof word;
    }
    while (at < text.size() && uint8_t(text[at]) < 0x80) ++at;
    return at;
}

char16_t cp1252ToUnicode(uint8_t byte) {
    return byte >= 0x80 && byte <= 0x9F ? upperControls[byte - 0x80] : char16_t(byte);
}

int unicodeToCp1252(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return int(codePoint);
    for (int i = 0; i < 32; ++i)
        if (upperControls[i] == codePoint) return 0x80 + i;
    return -1;
}

std::u16string cp1252ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) out.push_back(cp1252ToUnicode(uint8_t(c)));
    return out;
}

static char toByte(char32_t codePoint) {
    int byte = unicodeToCp1252(codePoint);
    return byte < 0 ? '?' : char(byte);
}

std::string utf16ToCp1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;  // a surrogate pair is one character outside 1252
            c = 0x10000;
        }
        out.push_back(toByte(c));
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

std::string cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) appendUtf8(out, cp1252ToUnicode(uint8_t(c)));
    return out;
}

std::string utf8ToCp1252(std::string_view text) {
    bool lost = false;
    return utf8ToCp1252(text, lost);
}

std::string utf8ToCp1252(std::string_view text, bool& lostCharacters) {
    lostCharacters = false;
    std::string out(text.size(), '\0');  // never longer than the UTF-8
    char* to = out.data();
    size_t i = 0;
    while (i < text.size()) {
        const size_t ascii = asciiRunEnd(text, i);
        std::memcpy(to, text.data() + i, ascii - i);
        to += ascii - i;
        i = ascii;
        if (i == text.size()) break;
        char32_t c = 0;
        const size_t length = decodeUtf8(text, i, c);
        // A stray or cut byte stands for one unknown character.
        const int byte = length == 0 ? -1 : unicodeToCp1252(c);
        if (byte < 0) lostCharacters = true;
        *to++ = byte < 0 ? '?' : char(byte);
        i += length == 0 ? 1 : length;
    }
    out.resize(size_t(to - out.data()));
    return out;
}

bool isValidUtf8(std::string_view text) {
    size_t i = asciiRunEnd(text, 0);
    while (i < text.size()) {
        char32_t c = 0;
        const size_t length = decodeUtf8(text, i, c);
        if (length == 0) return false;
        i = asciiRunEnd(text, i + length);
    }
    return true;
}

std::string toValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t ascii = asciiRunEnd(text, i);
        out.append(text.data() + i, ascii - i);
        i = ascii;
        if (i == text.size()) break;
        char32_t c = 0;
        const size_t length = decodeUtf8(text, i, c);
        if (length == 0) {
            appendUtf8(out, 0xFFFD);
            ++i;
        } else {
            out.append(text.data() + i, length);
            i += length;
        }
    }
    return out;
}

std::string_view validUtf8(std::string_view text, std::string& repaired) {
    if (isValidUtf8(text)) return text;
    repaired = toValidUtf8(text);
    return repaired;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        const size_t length = decodeUtf8(text, i, c);
        if (length == 0) c = 0xFFFD;
        i += length == 0 ? 1 : length;
        if (c >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + char32_t(text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

size_t utf8CutLength(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t end = limit;
    // Back over the continuation bytes of the character that the limit would split.
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

size_t utf16CutLength(std::u16string_view text, size_t limit) {
    if (text.size() <= limit) return text.size();
    return limit > 0 && text[limit] >= 0xDC00 && text[limit] <= 0xDFFF && text[limit - 1] >= 0xD800 && text[limit - 1] <= 0xDBFF
               ? limit - 1
               : limit;
}

size_t utf8CharacterCount(std::string_view text) {
    size_t count = 0;
    for (char c : text)
        if ((uint8_t(c) & 0xC0) != 0x80) ++count;
    return count;
}


}  // namespace mirovan
