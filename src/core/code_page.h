// Windows-1252, the code page of every comment and route name inside the program.
// Converts to and from UTF-16 (Destinator, journeys) and UTF-8 (expat, file names, Qt).
// A character that 1252 cannot hold becomes "?". The five bytes 1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirovan {

char16_t cp1252ToUnicode(uint8_t byte);
// The 1252 byte of a code point, or -1 when 1252 has none.
int unicodeToCp1252(char32_t codePoint);

std::u16string cp1252ToUtf16(std::string_view text);
std::string utf16ToCp1252(std::u16string_view text);
std::string cp1252ToUtf8(std::string_view text);
// Malformed UTF-8 bytes (stray, cut or overlong sequences, surrogates) become "?" as well,
// one for each byte that starts no valid sequence.
std::string utf8ToCp1252(std::string_view text);
// The end of the run of ASCII bytes from `at` (the text's size when all the rest is ASCII).
// Most of a text is ASCII, so eight bytes are tested at a time while no high bit is set.
size_t asciiRunEnd(std::string_view text, size_t at = 0);
// True when the text is valid UTF-8 and holds at least one multi-byte sequence, which a
// Windows-1252 text almost never is by chance.
bool isMultiByteUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace mirovan
