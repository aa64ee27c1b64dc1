#include "core/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace mirovan {
namespace {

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

TEST(CodePage, TellsWhenACharacterBecameAQuestionMark) {
    const struct {
        const char* utf8;
        const char* cp1252;
        bool lost;
    } cases[] = {
        {"what?", "what?", false},                          // a question mark of the text itself
        {"\xE2\x82\xAC \xC2\x81", "\x80 \x81", false},      // the euro sign; an undefined byte's C1 control
        {"\xD0\x96", "?", true},                             // Cyrillic
        {"a\xC3", "a?", true},                               // a cut sequence
    };
    for (const auto& c : cases) {
        bool lost = !c.lost;
        EXPECT_EQ(utf8ToCp1252(c.utf8, lost), c.cp1252) << c.utf8;
        EXPECT_EQ(lost, c.lost) << c.utf8;
    }
}

TEST(CodePage, RepairsInvalidUtf8WithReplacementCharacters) {
    const struct {
        const char* text;
        const char* repaired;
    } cases[] = {
        {"Caf\xC3\xA9 \xF0\x9F\x9A\xB2 e\xCC\x81", "Caf\xC3\xA9 \xF0\x9F\x9A\xB2 e\xCC\x81"},  // valid: as it is
        {"a\xE9" "b", "a\xEF\xBF\xBD" "b"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate, byte by byte
        {"\xC0\xAE", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong form
        {"\xF0\x9F\x9A", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toValidUtf8(c.text), c.repaired) << c.text;
        EXPECT_EQ(isValidUtf8(c.text), std::string(c.text) == c.repaired) << c.text;
        std::string repaired;
        EXPECT_EQ(std::string(validUtf8(c.text, repaired)), c.repaired) << c.text;
    }
}

TEST(CodePage, Utf16HoldsEveryCharacterAndPairsAreNeverSplit) {
    const std::string text = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\xB2";
    const std::u16string wide = utf8ToUtf16(text);
    EXPECT_EQ(wide, (std::u16string{0x00E9, 0x20AC, 0xD83D, 0xDEB2}));
    EXPECT_EQ(utf16ToUtf8(wide), text);
    EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', 0xD800, u'b'}), "a\xEF\xBF\xBD" "b");  // an unpaired surrogate
    for (const auto& [limit, kept] : {std::pair{size_t(2), size_t(2)}, {size_t(3), size_t(2)}, {size_t(4), size_t(4)}})
        EXPECT_EQ(utf16CutLength(wide, limit), kept) << limit;
}

TEST(CodePage, Utf8CutsEndOnCharacterBoundaries) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x9A\xB2z";  // 1, 2, 4 and 1 bytes
    const size_t kept[] = {0, 1, 1, 3, 3, 3, 3, 7, 8, 8};
    for (size_t limit = 0; limit < std::size(kept); ++limit) EXPECT_EQ(utf8CutLength(text, limit), kept[limit]) << limit;
    EXPECT_EQ(utf8CharacterCount(text), 4u);
}

}  // namespace
}  // namespace mirovan
