#include "formats/text/csv.h"

#include <gtest/gtest.h>

#include "formats/format_test_support.h"

namespace mirovan::test {
namespace {

TEST(CsvWriter, WritesSixDecimalsAndQuotedCommentsOnOneLine) {
    Itinerary route;
    fillSampleRoute(route);
    const std::string text = csvText(route);
    expectMatchesGolden("text/golden/sample~csv.csv", text);
    EXPECT_NE(text.find("2.352200,48.856602,\"Paris, France\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("-0.500000,-5.500000,\"\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Tours  second line\"\r\n"), std::string::npos) << "a line break would split the record";
}

TEST(CsvReader, ReadsHeaderQuotesAndShortLinesOfFixture) {
    Itinerary route;
    ASSERT_EQ(test::readAs("csv", fixturePath("text/header-quotes.csv"), route), 0);
    expectWaypoints(route, {
                               {0.0, 0.0, "Comment"},  // the header line, kept: no drop
                               {2.35, 48.8566, "Paris, France"},
                               {-0.5, 0.0, std::nullopt},  // the latitude needs a comma after it
                               {4.8357, 45.764, "Lyon\" centre"},
                               {5.3698, 43.2965, ""},
                           });
    expectNormalisedKinds(route);
    EXPECT_STREQ(route.getName(), "header-quotes");
}

}  // namespace
}  // namespace mirovan::test
