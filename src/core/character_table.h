// The character table: markup characters and the accented and special letters of
// Windows-1252, each with its HTML entity and a plain-ASCII replacement.
#pragma once

#include <string>
#include <string_view>

namespace mirovan {

struct CharacterEntry {
    const char* character;  // one Windows-1252 byte
    const char* entity;     // such as "&eacute;"
    const char* plain;      // such as "e"; "" deletes the character
};

// 98 rows, then a row whose `character` is null.
extern const CharacterEntry characterTable[];

// Replaces every character of the table in the UTF-8 text by its plain form (plain non-zero),
// which also drops the combining accents (U+0300 to U+036F), or by its entity; the other
// characters stay as they are.
void replaceCharacters(std::string& text, int plain);
std::string replaceCharactersCopy(std::string_view text, int plain);

}  // namespace mirovan
