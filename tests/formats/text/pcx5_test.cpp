#include "formats/text/pcx5.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "core/code_page.h"
#include "core/numbers.h"
#include "core/texts.h"
#include "formats/format_test_support.h"

namespace mirovan::test {
namespace {

// 21-DEC-06 12:34:56 UTC, handed to the text function.
std::tm frozenTime() {
    const std::time_t seconds = 1166704496;
    std::tm time{};
    gmtime_r(&seconds, &time);
    return time;
}

TEST(Pcx5Writer, WritesHeaderLinesAndWaypointColumns) {
    Itinerary route;
    fillSampleRoute(route);
    const std::string text = pcx5Text(route, frozenTime());
    expectMatchesGolden("text/golden/sample~pcx5.rte", text);
    EXPECT_NE(text.find("\r\nR  01 Loire, tour\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nW  WPT001 N48.8566017 E002.3522000 21-DEC-06 12:34:56 -9999 Paris, France" +
                        std::string(27, ' ') + " 0.00000e+000  00018\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("W  WPT004 S05.5000000 W000.5000000 "), std::string::npos);
    // Cut to 40 bytes.
    EXPECT_NE(text.find(" -9999 A comment much longer than forty bytes,  0.00000e+000"), std::string::npos);
    EXPECT_NE(text.find(" -9999 Tours  second line"), std::string::npos) << "a line break would split the line";
}

TEST(Pcx5Writer, WaypointColumnsMatchTheColumnHeader) {
    Itinerary route;
    fillItinerary(route, {{2.3522f, 48.8566f, "x"}});
    const std::string text = pcx5Text(route, frozenTime());
    const size_t header = text.find("H  IDNT");
    const size_t point = text.find("W  WPT001");
    ASSERT_NE(point, std::string::npos);
    const std::string_view headerLine = std::string_view(text).substr(header, point - header);
    const std::string_view pointLine = std::string_view(text).substr(point);
    for (auto [name, field] : {std::pair{"LATITUDE", "N48"}, {"LONGITUDE", "E002"}, {"DATE", "21-DEC-06"},
                               {"TIME", "12:34"}, {"ALT", "-9999"}, {"DESCRIPTION", "x "},
                               {"PROXIMITY", "0.00000e+000"}, {"SYMBOL", "00018"}})
        EXPECT_EQ(pointLine.find(field), headerLine.find(name)) << name;
}

TEST(Pcx5Writer, EmptyRouteStillHasTwelveLines) {
    Itinerary route;
    const std::string text = pcx5Text(route, frozenTime());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);
    EXPECT_TRUE(text.ends_with("R  01 \r\n\r\nH  IDNT   LATITUDE    LONGITUDE    DATE      TIME     ALT   DESCRIPTION"
                               "                              PROXIMITY     SYMBOL ;waypts\r\n"));
    EXPECT_NE(text.find(std::string("I  PCX5 2.09 by Mirovan ") + programVersion + " (https://"), std::string::npos);
}

TEST(Pcx5Writer, ThousandthWaypointIsOneColumnWiderAndReadsBack) {
    TemporaryFolder folder;
    Itinerary route, back;
    for (int i = 0; i < 1001; ++i) {
        int32_t at = route.append();
        route.setLatitude(at, float(-45.0 + i / 64.0));  // exact in single precision
        route.setLongitude(at, float(-120.0 + i / 8.0));
        route.setComment(at, "p", 1);
    }
    const std::string path = folder.file("long.rte");
    ASSERT_EQ(writePcx5(path, route, 0), 0);
    const std::string text = readBytes(path);
    EXPECT_NE(text.find("\r\nW  WPT999 S29.4062500 E004.7500000 "), std::string::npos);
    EXPECT_NE(text.find("\r\nW  WPT1000 S29.3906250 E004.8750000 "), std::string::npos);
    ASSERT_EQ(test::readAs("pcx5", path, back), 0);
    ASSERT_EQ(back.count(), 1001);
    for (int32_t i = 0; i < back.count(); ++i) {
        EXPECT_NEAR(back.latitudeAt(i), route.latitudeAt(i), 1e-5) << i;
        EXPECT_NEAR(back.longitudeAt(i), route.longitudeAt(i), 1e-5) << i;
    }
}

struct CoordinateCase {
    const char* label;
    std::string_view field;
    Pcx5Notation notation;
    bool isLatitude;
    double expected;
};

class Pcx5Coordinates : public testing::TestWithParam<CoordinateCase> {};

TEST_P(Pcx5Coordinates, FollowPrefixAndNotation) {
    const CoordinateCase& c = GetParam();
    EXPECT_NEAR(pcx5Coordinate(c.field, c.notation, c.isLatitude), c.expected, 2e-6) << c.field;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pcx5Coordinates,
    testing::Values(
        CoordinateCase{"DmsNorth", "N484733.4", Pcx5Notation::degreesMinutesSeconds, true, 48 + 47 / 60.0 + 33.4 / 3600},
        CoordinateCase{"DmsWest", "W0011234.5", Pcx5Notation::degreesMinutesSeconds, false, -(1 + 12 / 60.0 + 34.5 / 3600)},
        CoordinateCase{"DmNorth", "N4847.557", Pcx5Notation::degreesMinutes, true, 48 + 47.557 / 60},
        CoordinateCase{"DmMinusSign", "-00230.5", Pcx5Notation::degreesMinutes, false, -(2 + 30.5 / 60)},
        CoordinateCase{"DegreesSouth", "S05.5000000", Pcx5Notation::degrees, true, -5.5},
        CoordinateCase{"DegreesNoPrefixIsEast", "002.3522000", Pcx5Notation::degrees, false, 2.3522},
        CoordinateCase{"DegreesPlusSign", "+12.25", Pcx5Notation::degrees, true, 12.25},
        CoordinateCase{"WestIsNoLatitudePrefix", "W12.25", Pcx5Notation::degrees, true, 0.0},
        CoordinateCase{"LeadingBlankBehindWpt1000", " N48.856601", Pcx5Notation::degrees, true, 48.856601},
        CoordinateCase{"DmNoDigits", "Nxx", Pcx5Notation::degreesMinutes, true, 0.0},
        // Once a part does not parse, the parts behind it are not read.
        CoordinateCase{"DmsNoDegrees", "-.5", Pcx5Notation::degreesMinutesSeconds, true, 0.0},
        CoordinateCase{"DmsBrokenMinutes", "N48x30", Pcx5Notation::degreesMinutesSeconds, true, 48.0},
        CoordinateCase{"Empty", "", Pcx5Notation::degreesMinutesSeconds, false, 0.0}),
    caseLabel);

TEST(Pcx5Reader, ReadsColumnsFromHeaderAndDmsNotation) {
    Itinerary route;
    ASSERT_EQ(test::readAs("pcx5", fixturePath("text/dms-columns.rte"), route), 0);
    expectWaypoints(route,
                    {
                        {2 + 17 / 60.0 + 40.2 / 3600, 48 + 41 / 60.0 + 29.6 / 3600, "Tour Eiffel          "},
                        {-1.5, -(5 + 12 / 60.0 + 30 / 3600.0), "South and west       "},
                        {2 + 17 / 60.0 + 40.2 / 3600, 48 + 47 / 60.0 + 33.4 / 3600, "No prefix            "},
                    },
                    1e-5);
    EXPECT_STREQ(route.getName(), "Tour de Paris");
    expectNormalisedKinds(route);
}

constexpr std::string_view softwareLine = "H  SOFTWARE NAME & VERSION\r\n";

// A PCX5 route keeps the name of its R line; without one it stays unnamed, not named after
// the file as the other formats are.
TEST(Pcx5Reader, ARouteWithoutRouteLineStaysUnnamed) {
    TemporaryFolder folder;
    for (const auto& [body, name] : {std::pair<const char*, const char*>{"R  01 Alps\r\n", "Alps"}, {"", ""}}) {
        const std::string path = folder.file("tour.rte");
        writeBytes(path, std::string(softwareLine) + "U  LAT LON DEG\r\n" + body + "W  WPT001 N48.0 E002.0\r\n");
        Itinerary route;
        ASSERT_EQ(test::readAs("pcx5", path, route), 0);
        EXPECT_EQ(route.count(), 1);
        EXPECT_STREQ(route.getName() ? route.getName() : "", name);
    }
}

}  // namespace
}  // namespace mirovan::test
