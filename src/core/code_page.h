// The encodings at the edges of the program. Inside, every comment and route name is UTF-8;
// each reader converts its file's encoding into UTF-8 and each writer UTF-8 into its file's:
// Windows-1252 (the line formats, journeys' names, IGN Rando), UTF-16 (Destinator, journeys).
// A character that 1252 cannot hold becomes "?". The five bytes 1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as Windows does,
// so that every byte of a 1252 file comes back as it was.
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
// The same, telling whether a character had to become "?" (a "?" of the text itself does not).
std::string utf8ToCp1252(std::string_view text, bool& lostCharacters);
// True when the text is well-formed UTF-8 (ASCII is).
bool isValidUtf8(std::string_view text);
// The text as well-formed UTF-8: every byte that starts no valid sequence becomes U+FFFD.
std::string toValidUtf8(std::string_view text);
// The text itself when it is valid UTF-8, else its repaired copy kept in `repaired`: a valid
// text, the usual case, costs no copy.
std::string_view validUtf8(std::string_view text, std::string& repaired);
// UTF-16 and UTF-8 both hold every character; an unpaired surrogate becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);
// The length of the longest start of the text that is at most `limit` bytes of UTF-8 and ends
// on a character boundary.
size_t utf8CutLength(std::string_view text, size_t limit);
// The same in UTF-16 units: a surrogate pair is never split.
size_t utf16CutLength(std::u16string_view text, size_t limit);
// The number of characters (code points) of a UTF-8 text.
size_t utf8CharacterCount(std::string_view text);
// The end of the run of ASCII bytes from `at` (the text's size when all the rest is ASCII).
// Most of a text is ASCII, so eight bytes are tested at a time while no high bit is set.
size_t asciiRunEnd(std::string_view text, size_t at = 0);
void appendUtf8(std::string& out, char32_t codePoint);
// The length of the well-formed UTF-8 sequence at `at` (1 to 4) and its code point, or 0 when
// none starts there: overlong forms, surrogates and values beyond U+10FFFF are not well-formed.
size_t decodeUtf8(std::string_view text, size_t at, char32_t& codePoint);

}  // namespace mirovan
