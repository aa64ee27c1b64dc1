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
    ASSERT_EQ(readOzi(fixturePath("text/two-routes.rte"), route), 0);
    expectWaypoints(route, {
                               {5.7245, 45.1885, "Grenoble"},
                               {6.4046, 45.0336, "Col du Lautaret"},
                               {0.0, 45.064, "Col du Galibier"},  // the longitude lacks its comma
                           });
    EXPECT_STREQ(route.getName(), "Alps tour");
    expectNormalisedKinds(route);
}

struct OziCase {
    const char* label;
    std::string_view bytes;
    int32_t result;
    const char* name;  // null: no name expected
    int32_t count;
};

class OziFiles : public testing::TestWithParam<OziCase> {};

TEST_P(OziFiles, AcceptOnlyAfterTheHeaderLine) {
    TemporaryFolder folder;
    Itinerary route;
    EXPECT_EQ(readBytesWith(readOzi, folder, "title.rte", GetParam().bytes, route), GetParam().result);
    EXPECT_EQ(route.count(), GetParam().count);
    if (GetParam().name)
        EXPECT_STREQ(route.getName(), GetParam().name);
    else
        EXPECT_EQ(route.getName(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OziFiles,
    testing::Values(
        OziCase{"HeaderAndRouteOnly", "OziExplorer Route File Version 1.0\r\nR,1,Alps,,\r\n", 0, "Alps", 0},
        OziCase{"NameWithoutClosingCommaGivesTitle",
                "OziExplorer Route File Version 1.0\nR,1,Alps tour\nW,1,1,1,A,45,6,\n", 0, "title", 1},
        OziCase{"NoHeader", "R,1,Alps,,\r\nW,1,1,1,A,45,6,,\r\n", 1, nullptr, 0},
        OziCase{"Navigon", "-|-|16|-|-|-|-|-|-|-|-|2.35000|48.85660|-|-|\r\n", 1, nullptr, 0},
        OziCase{"Pcx5", "H  SOFTWARE NAME & VERSION\r\nR  01 Alps\r\nW  WPT001 N45.0 E006.0\r\n", 1, nullptr, 0}),
    caseLabel);

TEST(OziReader, RefusesEmptyFile) {
    TemporaryFolder folder;
    Itinerary route;
    EXPECT_EQ(readBytesWith(readOzi, folder, "empty.rte", "", route), 1);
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
    ASSERT_EQ(readOziCe(fixturePath("text/two-names.rt2"), route), 0);
    expectWaypoints(route, {
                               {5.7245, 45.1885, "Grenoble"},
                               {0.0, 45.064, "Col du Galibier"},
                               {0.0, 0.0, std::nullopt},  // "W," alone
                           });
    EXPECT_STREQ(route.getName(), "Second name");
    expectNormalisedKinds(route);
}

TEST(OziCeReader, RefusesFilesWithoutHeader) {
    TemporaryFolder folder;
    Itinerary route;
    EXPECT_EQ(readBytesWith(readOziCe, folder, "empty.rt2", "", route), 1);
    EXPECT_EQ(parseOziCe("H3,Name,,0\nW,A,1,2,0\n", route), 1);
    EXPECT_EQ(route.count(), 0);
    EXPECT_EQ(route.getName(), nullptr);
}

struct OziForm {
    const char* label;
    FormatWriter writer;
    FormatReader reader;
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
                              {-1.5536, 47.2184, "Nantes \xE9t\xE9 \"Loire\""},
                              {0.6848, 47.3941, "Tours  second line"},
                              {-0.5, -5.5, ""},
                              {-70.25, -33.4489, "A comment much longer than forty bytes cut by PCX5"},
                          },
                    1e-6);
    expectNormalisedKinds(back);
}

INSTANTIATE_TEST_SUITE_P(Forms, OziRoundTrip,
                         testing::Values(OziForm{"Desktop", writeOzi, readOzi, "round.rte"},
                                         OziForm{"Pocket", writeOziCe, readOziCe, "round.rt2"}),
                         caseLabel);

}  // namespace
}  // namespace mirovan::test
