#include "core/character_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>

#include "core/code_page.h"

namespace mirovan {
namespace {

// Every character the table names (each 1252 character, in UTF-8) is replaced by a well-formed
// entity of its own and by plain ASCII; all others stay. Replacing a text is replacing each of its
// characters on its own: no row's output is taken up again by another row.
TEST(CharacterTable, EachCharacterIsReplacedOnItsOwn) {
    auto isReplaced = [](unsigned char b) {
        return b == '&' || b == '"' || b == '<' || b == '>' || (b >= 0xA1 && b != 0xFE);  // thorn has no plain form
    };
    std::string all, allEntities, allPlain;
    std::set<std::string> entities;
    for (int b = 1; b < 256; ++b) {
        const std::string character = cp1252ToUtf8(std::string(1, char(b)));
        const std::string entity = replaceCharactersCopy(character, 0), plain = replaceCharactersCopy(character, 1);
        all += character;
        allEntities += entity;
        allPlain += plain;
        if (!isReplaced(static_cast<unsigned char>(b))) {
            EXPECT_EQ(entity, character) << b;
            EXPECT_EQ(plain, character) << b;
            continue;
        }
        EXPECT_TRUE(std::regex_match(entity, std::regex("&[A-Za-z0-9]+;"))) << b << ": " << entity;
        EXPECT_TRUE(entities.insert(entity).second) << b << ": " << entity << " twice";
        EXPECT_TRUE(std::all_of(plain.begin(), plain.end(), [](char c) { return c >= ' ' && c < 0x7F; })) << b << ": " << plain;
    }
    EXPECT_EQ(replaceCharactersCopy(all, 0), allEntities);
    EXPECT_EQ(replaceCharactersCopy(all, 1), allPlain);
}

TEST(CharacterTable, ReplacesByEntitiesOrPlainText) {
    struct Case {
        const char* input;
        const char* entities;
        const char* plain;
    };
    const Case cases[] = {
        {"\xC3\xA9 &", "&eacute; &amp;", "e "},
        {"\xC2\xA9\xC2\xBD\xC3\x9F\xC3\xBE", "&copy;&frac12;&szlig;\xC3\xBE", "(c)1/2b\xC3\xBE"},
        {"\"<a>\"", "&quot;&lt;a&gt;&quot;", "a"},
        {"\xC3\x86\xC3\x90\xC3\x9E\xC2\xAF\xE2\x82\xAC", "&AElig;&ETH;&THORN;&macr;\xE2\x82\xAC", "AEDa\xE2\x82\xAC"},
        {"&amp;", "&amp;amp;", "amp;"},
        // Characters beyond Latin-1 are not the table's: they stay; a combining accent goes
        // with the plain form only.
        {"\xD0\x9C\xE6\x9D\xB1 e\xCC\x81", "\xD0\x9C\xE6\x9D\xB1 e\xCC\x81", "\xD0\x9C\xE6\x9D\xB1 e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceCharactersCopy(c.input, 0), c.entities) << c.input;
        EXPECT_EQ(replaceCharactersCopy(c.input, 1), c.plain) << c.input;
    }
}

}  // namespace
}  // namespace mirovan
