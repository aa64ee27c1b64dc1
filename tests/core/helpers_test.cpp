// File names, the code page and the character table.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "core/character_table.h"
#include "core/code_page.h"
#include "core/file_names.h"

namespace mirovan {
namespace {

TEST(FileNames, SplitPathsAtEitherSeparator) {
    struct Case {
        const char* path;
        const char* title;
        const char* folder;
        const char* extension;
    };
    const Case cases[] = {
        {"C:\\Routes\\Paris.Nice.itn", "Paris.Nice", "C:\\Routes\\", "itn"},
        {"Trip.gpx", "Trip", "", "gpx"},
        {"/home/u/maps/a.ITN", "a", "/home/u/maps/", "ITN"},
        {"C:\\my.dir\\route", "", "C:\\my.dir\\", "dir\\route"},
        {"maps.old/route", "", "maps.old/", "old/route"},
        {"mixed\\folder/b.rte", "b", "mixed\\folder/", "rte"},
        {"noextension", "", "", "noextension"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileTitle(c.path), c.title) << c.path;
        EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(extensionOf(c.path), c.extension) << c.path;
    }
    EXPECT_EQ(changeExtension("C:\\Routes\\a.gpx", "itn"), "C:\\Routes\\a.itn");
    EXPECT_EQ(changeExtension("/x/a.b.gpx", "kml"), "/x/a.b.kml");
}

TEST(FileNames, TitlesBecomeWindows1252RouteNames) {
    EXPECT_EQ(fileTitleCopy("/routes/Cr\xC3\xAAte \xE2\x82\xAC.gpx"), "Cr\xEAte \x80");
    EXPECT_EQ(fileTitleCopy("/routes/\xE4\xB8\xAD.gpx"), "?");  // outside 1252
    EXPECT_EQ(toWide("\xE9\x80"), (std::u16string{0x00E9, 0x20AC}));
}

TEST(CodePage, RoundTripsEveryByteThroughUtf16AndUtf8) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(char(b));
    EXPECT_EQ(utf16ToCp1252(cp1252ToUtf16(all)), all);
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
    EXPECT_EQ(cp1252ToUtf8("\x80\x9C\xE9"), "\xE2\x82\xAC\xC5\x93\xC3\xA9");
}

TEST(CodePage, CharactersOutside1252AndBrokenUtf8BecomeQuestionMarks) {
    EXPECT_EQ(utf16ToCp1252(u"a\u4E2D\U0001F600b"), "a??b");
    EXPECT_EQ(utf8ToCp1252("a\xC3"), "a?");
    EXPECT_EQ(utf8ToCp1252("\xFF\x80z"), "??z");
}

TEST(CharacterTable, HasItsRowsInOrder) {
    int rows = 0;
    while (characterTable[rows].character) ++rows;
    EXPECT_EQ(rows, 98);
    EXPECT_STREQ(characterTable[0].entity, "&amp;");
    EXPECT_STREQ(characterTable[4].entity, "&iexcl;");
}

TEST(CharacterTable, ReplacesByEntitiesOrPlainText) {
    struct Case {
        const char* input;
        const char* entities;
        const char* plain;
    };
    const Case cases[] = {
        {"\xE9 &", "&eacute; &amp;", "e "},
        {"\xA9\xBD\xDF\xFE", "&copy;&frac12;&szlig;\xFE", "(c)1/2b\xFE"},
        {"\"<a>\"", "&quot;&lt;a&gt;&quot;", "a"},
        {"\xC6\xD0\xDE\xAF\x80", "&AElig;&ETH;&THORN;&macr;\x80", "AEDa\x80"},
        {"&amp;", "&amp;amp;", "amp;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceCharactersCopy(c.input, 0), c.entities) << c.input;
        EXPECT_EQ(replaceCharactersCopy(c.input, 1), c.plain) << c.input;
    }
}

}  // namespace
}  // namespace mirovan
