// OziExplorer routes: the desktop form (.rte) and the pocket form (.rt2).
#include "formats/text/ozi.h"

#include <gtest/gtest.h>

#include "formats/format_test_support.h"
#include "formats/text/ozi_ce.h"

namespace mirovan::test {
namespace {

TEST(OziWriter, WritesHeaderRouteAndPointLines) {
    Itinerary route;
    fillSampleRoute(route);
    const std::string text = oziText(route);
    expectMatchesGolden("text/golden/sample~ozi.rte", text);
    EXPECT_TRUE(text.starts_with("OziExplorer Route File Version 1.0\r\nWGS 84\r\nReserved 1\r\nReserved 2\r\n"
                                 "R,0,Loire tour,,\r\n"
                                 "W,0,1,1,Paris France,48.8566017,2.3522000,,0,1,3,0,65535,,0,0\r\n"));
    EXPECT_NE(text.find("W,0,3,3,Tours  second line,"), std::string::npos);
    EXPECT_NE(text.find("W,0,4,4,,-5.5000000,-0.5000000,"), std::string::npos);
}

TEST(OziReader, ReadsFirstRouteOnlyAndSkipsForeignPoints) {
    Itinerary route;
    ASSERT_EQ(test::readAs("ozi", fixturePath("text/two-routes.rte"), route), 0);
    expectWaypoints(route, {
                               {5.7245, 45.1885, "Grenoble"},
                               {6.4046, 45.0336, "Col du Lautaret"},
                               {0.0, 45.064, "Col du Galibier"},  // the longitude lacks its comma
                           });
    EXPECT_STREQ(route.getName(), "Alps tour");
    expectNormalisedKinds(route);
}

// The route line's name runs to its closing comma; without one, the file title names the route.
TEST(OziReader, ANameWithoutClosingCommaGivesTheFileTitle) {
    TemporaryFolder folder;
    Itinerary route;
    EXPECT_EQ(readBytesWith(test::RowReader{"ozi"}, folder, "title.rte",
                            "OziExplorer Route File Version 1.0\nR,1,Alps tour\nW,1,1,1,A,45,6,\n", route),
              0);
    EXPECT_EQ(route.count(), 1);
    EXPECT_STREQ(route.getName(), "title");
}

TEST(OziCeWriter, WritesHeaderNameAndShortPointLines) {
    Itinerary route;
    fillSampleRoute(route);
    const std::string text = oziCeText(route);
    expectMatchesGolden("text/golden/sample~ozice.rt2", text);
    EXPECT_TRUE(text.starts_with("H1,OziExplorer CE Route2 File Version 1.0\r\nWGS 84\r\nH3,Loire tour,,0\r\n"
                                 "W,Paris France,48.8566017,2.3522000,0\r\n"));
}

TEST(OziCeReader, KeepsLastRouteNameAndPartialPointLines) {
    Itinerary route;
    ASSERT_EQ(test::readAs("ozice", fixturePath("text/two-names.rt2"), route), 0);
    expectWaypoints(route, {
                               {5.7245, 45.1885, "Grenoble"},
                               {0.0, 45.064, "Col du Galibier"},
                               {0.0, 0.0, std::nullopt},  // "W," alone
                           });
    EXPECT_STREQ(route.getName(), "Second name");
    expectNormalisedKinds(route);
}

struct OziForm {
    const char* label;
    FormatWriter writer;
    test::RowReader reader;
    const char* fileName;
};

class OziRoundTrip : public testing::TestWithParam<OziForm> {};

TEST_P(OziRoundTrip, KeepsNameCommentsWithoutCommasAndSevenDecimals) {
    TemporaryFolder folder;
    Itinerary route, back;
    fillSampleRoute(route);
    writeThenRead(GetParam().writer, GetParam().reader, folder, GetParam().fileName, route, back);
    // Commas leave the route name as they leave the comments, so the name survives whole.
    EXPECT_STREQ(back.getName(), "Loire tour");
    expectWaypoints(back, {
                              {2.3522, 48.8566, "Paris France"},
                              {-1.5536, 47.2184, "Nantes \xC3\xA9t\xC3\xA9 \"Loire\""},
                              {0.6848, 47.3941, "Tours  second line"},
                              {-0.5, -5.5, ""},
                              {-70.25, -33.4489, "A comment much longer than forty bytes cut by PCX5"},
                          },
                    1e-6);
    expectNormalisedKinds(back);
}

INSTANTIATE_TEST_SUITE_P(Forms, OziRoundTrip,
                         testing::Values(OziForm{"Desktop", writeOzi, test::RowReader{"ozi"}, "round.rte"},
                                         OziForm{"Pocket", writeOziCe, test::RowReader{"ozice"}, "round.rt2"}),
                         caseLabel);

}  // namespace
}  // namespace mirovan::test
