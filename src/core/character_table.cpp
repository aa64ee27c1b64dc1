#include "core/character_table.h"

#include <array>

#include "core/code_page.h"

namespace mirovan {

// Order matters: the ampersand comes first, so that the ampersands of the entities written by
// later rows are not replaced again.
const CharacterEntry characterTable[] = {
    {"&", "&amp;", ""},
    {"\"", "&quot;", ""},
    {"<", "&lt;", ""},
    {">", "&gt;", ""},
    {"\xA1", "&iexcl;", ""},
    {"\xA2", "&cent;", ""},
    {"\xA3", "&pound;", ""},
    {"\xA4", "&curren;", ""},
    {"\xA5", "&yen;", ""},
    {"\xA6", "&brvbar;", ""},
    {"\xA7", "&sect;", ""},
    {"\xA8", "&uml;", ""},
    {"\xA9", "&copy;", "(c)"},
    {"\xAA", "&ordf;", ""},
    {"\xAB", "&laquo;", ""},
    {"\xAC", "&not;", ""},
    {"\xAD", "&shy;", ""},
    {"\xAE", "&reg;", "(r)"},
    {"\xAF", "&macr;", ""},
    {"\xB0", "&deg;", ""},
    {"\xB1", "&plusmn;", ""},
    {"\xB2", "&sup2;", "2"},
    {"\xB3", "&sup3;", "3"},
    {"\xB4", "&acute;", " "},
    {"\xB5", "&micro;", "u"},
    {"\xB6", "&para;", ""},
    {"\xB7", "&middot;", ""},
    {"\xB8", "&cedil;", ""},
    {"\xB9", "&sup1;", "1"},
    {"\xBA", "&ordm;", ""},
    {"\xBB", "&raquo;", ""},
    {"\xBC", "&frac14;", "1/4"},
    {"\xBD", "&frac12;", "1/2"},
    {"\xBE", "&frac34;", "3/4"},
    {"\xBF", "&iquest;", ""},
    {"\xC0", "&Agrave;", "A"},
    {"\xC1", "&Aacute;", "A"},
    {"\xC2", "&Acirc;", "A"},
    {"\xC3", "&Atilde;", "A"},
    {"\xC4", "&Auml;", "A"},
    {"\xC5", "&Aring;", "A"},
    {"\xC6", "&AElig;", "AE"},
    {"\xC7", "&Ccedil;", "C"},
    {"\xC8", "&Egrave;", "E"},
    {"\xC9", "&Eacute;", "E"},
    {"\xCA", "&Ecirc;", "E"},
    {"\xCB", "&Euml;", "E"},
    {"\xCC", "&Igrave;", "I"},
    {"\xCD", "&Iacute;", "I"},
    {"\xCE", "&Icirc;", "I"},
    {"\xCF", "&Iuml;", "I"},
    {"\xD0", "&ETH;", "D"},
    {"\xD1", "&Ntilde;", "N"},
    {"\xD2", "&Ograve;", "O"},
    {"\xD3", "&Oacute;", "O"},
    {"\xD4", "&Ocirc;", "O"},
    {"\xD5", "&Otilde;", "O"},
    {"\xD6", "&Ouml;", "O"},
    {"\xD7", "&times;", "x"},
    {"\xD8", "&Oslash;", "O"},
    {"\xD9", "&Ugrave;", "U"},
    {"\xDA", "&Uacute;", "U"},
    {"\xDB", "&Ucirc;", "U"},
    {"\xDC", "&Uuml;", "U"},
    {"\xDD", "&Yacute;", "Y"},
    {"\xDE", "&THORN;", "a"},
    {"\xDF", "&szlig;", "b"},
    {"\xE0", "&agrave;", "a"},
    {"\xE1", "&aacute;", "a"},
    {"\xE2", "&acirc;", "a"},
    {"\xE3", "&atilde;", "a"},
    {"\xE4", "&auml;", "a"},
    {"\xE5", "&aring;", "a"},
    {"\xE6", "&aelig;", "ae"},
    {"\xE7", "&ccedil;", "c"},
    {"\xE8", "&egrave;", "e"},
    {"\xE9", "&eacute;", "e"},
    {"\xEA", "&ecirc;", "e"},
    {"\xEB", "&euml;", "e"},
    {"\xEC", "&igrave;", "i"},
    {"\xED", "&iacute;", "i"},
    {"\xEE", "&icirc;", "i"},
    {"\xEF", "&iuml;", "i"},
    {"\xF0", "&eth;", "o"},
    {"\xF1", "&ntilde;", "n"},
    {"\xF2", "&ograve;", "o"},
    {"\xF3", "&oacute;", "o"},
    {"\xF4", "&ocirc;", "o"},
    {"\xF5", "&otilde;", "o"},
    {"\xF6", "&ouml;", "o"},
    {"\xF7", "&divide;", "/"},
    {"\xF8", "&oslash;", "o"},
    {"\xF9", "&ugrave;", "u"},
    {"\xFA", "&uacute;", "u"},
    {"\xFB", "&ucirc;", "u"},
    {"\xFC", "&uuml;", "u"},
    {"\xFD", "&yacute;", "y"},
    {"\xFF", "&yuml;", "y"},
    {nullptr, nullptr, nullptr},
};

namespace {

// Every replacement is ASCII without a character of any row (the ampersand row comes first),
// so applying the rows one after the other equals one pass through a byte-indexed view.
struct ReplacementIndex {
    std::array<const CharacterEntry*, 256> rowOf{};
    ReplacementIndex() {
        for (const CharacterEntry* row = characterTable; row->character; ++row)
            rowOf[static_cast<unsigned char>(row->character[0])] = row;
    }
};

const ReplacementIndex& replacementIndex() {
    static const ReplacementIndex index;
    return index;
}

}  // namespace

void replaceCharacters(std::string& text, int plain) {
    const ReplacementIndex& index = replacementIndex();
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        char32_t c = 0;
        const size_t length = decodeUtf8(text, at, c);
        // Every character of the table is Latin-1: its 1252 byte is its code point.
        const CharacterEntry* row = length != 0 && c < 0x100 ? index.rowOf[c] : nullptr;
        // An accent written as a combining mark after its letter goes with the plain form too.
        const bool droppedMark = plain && length != 0 && c >= 0x300 && c <= 0x36F;
        if (row)
            out += plain ? row->plain : row->entity;
        else if (!droppedMark)
            out.append(text, at, length == 0 ? 1 : length);
        at += length == 0 ? 1 : length;
    }
    text.swap(out);
}

std::string replaceCharactersCopy(std::string_view text, int plain) {
    std::string copy(text);
    replaceCharacters(copy, plain);
    return copy;
}

}  // namespace mirovan
