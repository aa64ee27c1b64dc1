// The line-format readers on bytes given inline: one table of {label, parse, bytes, expected}
// for the corners of each format's line rules, and the refusals they share.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/format_registry.h"
#include "formats/format_test_support.h"
#include "formats/text/bcr.h"
#include "formats/text/csv.h"
#include "formats/text/magellan.h"
#include "formats/text/navigon.h"
#include "formats/text/ozi.h"
#include "formats/text/ozi_ce.h"
#include "formats/text/pcx5.h"
#include "formats/text/tomtom.h"

namespace mirovan::test {
namespace {

using Parse = int32_t (*)(std::string_view bytes, Itinerary& itinerary);

// What a parse gives: its result, the points (positions within `tolerance` degrees, comments
// byte for byte), the route name and, where a case is about it, the kind of the last point.
struct LineRead {
    int32_t result;
    std::vector<ExpectedPoint> points;
    const char* name = nullptr;  // null: unnamed
    std::optional<int32_t> lastKind = std::nullopt;
    double tolerance = 0.0;
};

struct LineReadCase {
    const char* label;
    Parse parse;
    std::string bytes;
    LineRead expected;
};

class LineReaders : public testing::TestWithParam<LineReadCase> {};

TEST_P(LineReaders, ReadAsTheirLineRulesSay) {
    const LineReadCase& c = GetParam();
    Itinerary route;
    ASSERT_EQ(c.parse(c.bytes, route), c.expected.result);
    expectWaypoints(route, c.expected.points, c.expected.tolerance);
    if (c.expected.name)
        EXPECT_STREQ(route.getName(), c.expected.name);
    else
        EXPECT_EQ(route.getName(), nullptr);
    if (c.expected.lastKind) {
        ASSERT_GT(route.count(), 0);
        EXPECT_EQ(route.kindAt(route.lastIndex()), *c.expected.lastKind);
    }
}

constexpr double ddmmTolerance = 1e-6;  // minutes to degrees is not exact in binary
constexpr double bcrTolerance = 1e-4;   // whole Mercator metres: 1e-5 degree a metre
const std::string pcx5Software = "H  SOFTWARE NAME & VERSION\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, LineReaders,
    testing::Values(
        // CSV: a line ends at a line feed only; the comment is what follows the second comma.
        LineReadCase{"CsvLoneCarriageReturnJoinsLines", parseCsv, "1,2,a\r3,4,b\n", {0, {{1, 2, "a\r3,4,b"}}}},
        LineReadCase{"CsvLastLineWithoutFeed", parseCsv, "1,2,x\n3,4,y", {0, {{1, 2, "x"}, {3, 4, "y"}}}},
        LineReadCase{"CsvNothingAfterLastComma", parseCsv, "3,4,", {0, {{3, 4, std::nullopt}}}},
        LineReadCase{"CsvNoCommaAnywhere", parseCsv, "text\nmore text\n", {0, {}}},
        LineReadCase{"CsvLeadingBlanksAndSigns", parseCsv, " +1.25, -2.5e1 ,  \"x\"\n", {0, {{1.25, -25, "x"}}}},
        // Magellan: waypoint sentences, and the route sentences that order them.
        LineReadCase{"MagellanRouteNamingNothingFallsBackToAllWaypoints", parseMagellan,
                     "$PMGNWPL,4500.000,N,00600.000,E,0000000,M,A,,a*00\n"
                     "$PMGNRTE,1,1,c,1,B,a,C,a*00\n",
                     {0, {{6, 45, "A"}}, nullptr, std::nullopt, ddmmTolerance}},
        LineReadCase{"MagellanFieldsNeedTheirComma", parseMagellan,
                     "$PMGNWPL,4530.000,N,00600.000*00\n$PMGNWPL,4530.000,N,00600.000,W*00\n",
                     {0, {{0, 45.5, ""}, {0, 45.5, ""}}, nullptr, std::nullopt, ddmmTolerance}},
        LineReadCase{"MagellanLowerCaseHemisphereIsNorth", parseMagellan,
                     "$PMGNWPL,4530.000,s,00600.000,w,0,M,A,x,a*00\n",
                     {0, {{6, 45.5, "x"}}, nullptr, std::nullopt, ddmmTolerance}},
        // An unnamed waypoint answers to "" once a later waypoint has a name ...
        LineReadCase{"MagellanUnnamedBeforeNamedMatchesEmptyName", parseMagellan,
                     "$PMGNWPL,4500.000,N,00500.000,E,*00\n"
                     "$PMGNWPL,4600.000,N,00600.000,E,0,M,B,b,a*00\n"
                     "$PMGNRTE,1,1,c,1,B,a,,a*00\n",
                     {0, {{6, 46, "b"}, {5, 45, ""}}, nullptr, std::nullopt, ddmmTolerance}},
        // ... but not when it is the last one.
        LineReadCase{"MagellanTrailingUnnamedMatchesNothing", parseMagellan,
                     "$PMGNWPL,4600.000,N,00600.000,E,0,M,B,b,a*00\n"
                     "$PMGNWPL,4500.000,N,00500.000,E,*00\n"
                     "$PMGNRTE,1,1,c,1,,a,B,a*00\n",
                     {0, {{6, 46, "b"}}, nullptr, std::nullopt, ddmmTolerance}},
        LineReadCase{"MagellanSentenceWithoutLineFeed", parseMagellan, "$PMGNWPL,4500.000,N,00500.000,E,0,M,A,,a*00",
                     {1, {}}},
        // OziExplorer: nothing is taken before the header line.
        LineReadCase{"OziHeaderAndRouteOnly", parseOzi, "OziExplorer Route File Version 1.0\r\nR,1,Alps,,\r\n",
                     {0, {}, "Alps"}},
        LineReadCase{"OziNoHeader", parseOzi, "R,1,Alps,,\r\nW,1,1,1,A,45,6,,\r\n", {1, {}}},
        LineReadCase{"OziRefusesNavigon", parseOzi, "-|-|16|-|-|-|-|-|-|-|-|2.35000|48.85660|-|-|\r\n", {1, {}}},
        LineReadCase{"OziRefusesPcx5", parseOzi,
                     "H  SOFTWARE NAME & VERSION\r\nR  01 Alps\r\nW  WPT001 N45.0 E006.0\r\n", {1, {}}},
        LineReadCase{"OziCeNeedsItsHeader", parseOziCe, "H3,Name,,0\nW,A,1,2,0\n", {1, {}}},
        // Navigon: any text with a line feed is a file of points; without one, a file of none.
        LineReadCase{"NavigonWithoutLineFeed", parseNavigon, "-|-|16|", {0, {}}},
        // PCX5: the software line first; a grid other than degrees stops the reading where it
        // stands, and the points so far stay ordinary.
        LineReadCase{"Pcx5GridStopsReading", parsePcx5, pcx5Software + "U  UTM UPS\r\nW  WPT001 N48.0 E002.0\r\n",
                     {0, {}}},
        LineReadCase{"Pcx5GridAfterPoints", parsePcx5, pcx5Software + "W  A\r\nW  B\r\nU  UTM UPS\r\nW  C\r\n",
                     {0, {{0, 0, ""}, {0, 0, ""}}, nullptr, kindOrdinary}},
        LineReadCase{"Pcx5PointsBeforeColumnHeader", parsePcx5, pcx5Software + "W  A\r\nW  B\r\n",
                     {0, {{0, 0, ""}, {0, 0, ""}}, nullptr, kindDestination}},
        LineReadCase{"Pcx5LaterRouteLineWins", parsePcx5, pcx5Software + "R  01 First\r\nR  02 Second\r\n",
                     {0, {}, "Second"}},
        LineReadCase{"Pcx5EmptyRouteName", parsePcx5, pcx5Software + "R  01 \r\n", {0, {}, ""}},
        LineReadCase{"Pcx5RouteNameWithoutLineEnd", parsePcx5, pcx5Software + "R  01 Alps", {0, {}, "Alps"}},
        LineReadCase{"Pcx5RefusesOzi", parsePcx5, "OziExplorer Route File Version 1.0\r\nR,0,A,,\r\n", {1, {}}},
        LineReadCase{"Pcx5NeedsTheSoftwareLine", parsePcx5, "R  01 Alps\r\nW  WPT001 N48.0 E002.0\r\n", {1, {}}},
        LineReadCase{"Pcx5Empty", parsePcx5, "", {1, {}}},
        // BCR: the stations run from STATION1 to the first gap, their descriptions likewise; an
        // empty ROUTENAME names nothing.
        LineReadCase{"BcrNameMissing", parseBcr, "[CLIENT]\nREQUEST=TRUE\n[COORDINATES]\nSTATION1=0,0\n",
                     {0, {{0, 0, std::nullopt}}, nullptr, std::nullopt, bcrTolerance}},
        LineReadCase{"BcrNameEmpty", parseBcr,
                     "[client]\r\nrequest=yes\r\nroutename=\r\n[coordinates]\r\nstation1=0,0\r\n",
                     {0, {{0, 0, std::nullopt}}, nullptr, std::nullopt, bcrTolerance}},
        LineReadCase{"BcrGapEndsStations", parseBcr,
                     "[CLIENT]\nREQUEST=TRUE\nROUTENAME=Col\n[COORDINATES]\nSTATION1=1,1\nSTATION2=2,2\nSTATION3=3,3\n"
                     "STATION5=5,5\n[DESCRIPTION]\nSTATION1=a\nSTATION2=b\nSTATION3=c\nSTATION4=d\nSTATION5=e\n",
                     {0, {{0, 0, "a"}, {0, 0, "b"}, {0, 0, "c"}}, "Col", std::nullopt, bcrTolerance}},
        LineReadCase{"BcrEmptyDescriptionEndsDescriptions", parseBcr,
                     "[CLIENT]\nREQUEST=TRUE\n[COORDINATES]\nSTATION1=1,1\nSTATION2=2,2\nSTATION3=3,3\n"
                     "[DESCRIPTION]\nSTATION1=a\nSTATION2=\nSTATION3=c\n",
                     {0, {{0, 0, "a"}, {0, 0, std::nullopt}, {0, 0, std::nullopt}}, nullptr, std::nullopt, bcrTolerance}},
        LineReadCase{"BcrExtraDescriptionsChangeNothing", parseBcr,
                     "[CLIENT]\nREQUEST=TRUE\n[DESCRIPTION]\nSTATION1=a\nSTATION2=b\n[COORDINATES]\nSTATION1=1,1\n",
                     {0, {{0, 0, "a"}}, nullptr, std::nullopt, bcrTolerance}},
        LineReadCase{"BcrNoStations", parseBcr, "[CLIENT]\nREQUEST=TRUE\nROUTENAME=Empty\n", {0, {}, "Empty"}}),
    caseLabel);

// Through the file frame: an empty file is refused by every line format, as a missing one.
TEST(LineReaders, RefuseAnEmptyOrMissingFile) {
    TemporaryFolder folder;
    for (const char* key : {"csv", "ozi", "ozice", "navigon", "magellan-rte", "pcx5", "tomtom"}) {
        SCOPED_TRACE(key);
        const int32_t row = rowForKey(key);
        ASSERT_GE(row, 0);
        const test::RowReader reader{key};
        Itinerary route;
        EXPECT_EQ(readBytesWith(reader, folder, "empty.txt", "", route), 1);
        EXPECT_EQ(reader(folder.file("missing.txt"), route), 1);
        EXPECT_EQ(route.count(), 0);
    }
}

}  // namespace
}  // namespace mirovan::test
