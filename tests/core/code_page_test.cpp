#include "core/code_page.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace mirovan
