// The command line's elevation tiles (--elevation, --elevation-replace) and --info: the lines
// said for skipped tiles and points outside, the blocks and JSON objects of --info in both
// languages, and the exit statuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/command_line.h"
#include "app/route_info.h"
#include "core/format_registry.h"
#include "core/itinerary.h"
#include "core/texts.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

// A 3-arc-second tile N45E006 whose height is 100 m plus 1 m a grid step west to east: at
// longitude 6 + k/1200 it is 100 + k.
std::string rampTile() {
    std::string bytes(size_t(1201) * 1201 * 2, '\0');
    for (size_t r = 0; r < 1201; ++r)
        for (size_t c = 0; c < 1201; ++c) {
            const uint16_t v = uint16_t(100 + c);
            bytes[2 * (r * 1201 + c)] = char(v >> 8);
            bytes[2 * (r * 1201 + c) + 1] = char(v & 0xff);
        }
    return bytes;
}

struct CommandRun {
    int status;
    std::string out, errors;
};

CommandRun run(std::vector<std::string> arguments) {
    std::ostringstream out, errors;
    const int status = runCommandLine(std::move(arguments), out, errors);
    setLanguage(Language::English);
    return {status, out.str(), errors.str()};
}

class ElevationCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder.file("tiles"));
        test::writeBytes(folder.file("tiles/N45E006.hgt"), rampTile());
        test::writeBytes(folder.file("tiles/N45E007.hgt"), std::string(1000, '\0'));
        // East along 45.5 N from 6.25 E (height 400) to 6.5 E (700), then a point with no tile.
        test::writeBytes(folder.file("walk.itn"), "+625000|+4550000|A|4|\n+650000|+4550000|B|0|\n+1000000|+5000000|C|3|\n");
    }
    test::TemporaryFolder folder;
};

TEST_F(ElevationCommandLine, TheBatchSaysTheSkippedTilesAndThePointsOutside) {
    const CommandRun converted = run({"--elevation", folder.file("tiles"), folder.file("walk.itn"), "gpx"});
    EXPECT_EQ(converted.status, 0) << converted.errors;
    EXPECT_NE(converted.errors.find("mirovan: " + folder.file("tiles/N45E007.hgt") +
                                    ": elevation tile skipped: 1000 bytes: neither 1201 x 1201 nor 3601 x 3601 heights\n"),
              std::string::npos)
        << converted.errors;
    EXPECT_NE(converted.errors.find("mirovan: " + folder.file("walk.itn") + ": 1 point outside the elevation tiles\n"),
              std::string::npos)
        << converted.errors;
    EXPECT_TRUE(std::filesystem::exists(folder.file("walk.gpx")));
    // --quiet keeps the points outside to itself; a skipped tile is still said.
    const CommandRun quiet = run({"--quiet", "--force", "--elevation", folder.file("tiles"), folder.file("walk.itn"), "gpx"});
    EXPECT_EQ(quiet.errors.find("outside"), std::string::npos) << quiet.errors;
    EXPECT_NE(quiet.errors.find("skipped"), std::string::npos);
}

TEST_F(ElevationCommandLine, AFolderWithoutTilesDoesNothing) {
    std::filesystem::create_directories(folder.file("empty"));
    const CommandRun none = run({"--elevation", folder.file("empty"), folder.file("walk.itn"), "gpx"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.errors.find("no elevation tile in this folder"), std::string::npos) << none.errors;
    const CommandRun missing = run({"--elevation", folder.file("nowhere"), folder.file("walk.itn"), "gpx"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.errors.find("cannot be listed"), std::string::npos) << missing.errors;
    EXPECT_FALSE(std::filesystem::exists(folder.file("walk.gpx")));
}

TEST_F(ElevationCommandLine, InfoWithTheTilesGivesTheClimb) {
    const CommandRun info = run({"--info", "--elevation", folder.file("tiles"), folder.file("walk.itn")});
    EXPECT_EQ(info.status, 0) << info.errors;
    // The ramp climbs 300 m from A to B; C has no height.
    for (const char* line : {"  Format: TomTom", "  Points: 3\n", "  Parts: 1\n", "  Ascent: 300 m\n", "  Descent: 0 m\n",
                             "  Highest: 700 m\n", "  Lowest: 400 m\n", "  Latitudes: 45.50000 to 50.00000\n",
                             "  Longitudes: 6.25000 to 10.00000\n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
    const CommandRun french = run({"LANG_FRENCH", "--info", "--json", "--elevation", folder.file("tiles"), folder.file("walk.itn")});
    EXPECT_NE(french.out.find("\"ascentMetres\":300.0,"), std::string::npos) << french.out;  // JSON keeps the C notation
    EXPECT_NE(french.out.find("\"format\":\"tomtom\""), std::string::npos) << french.out;
    EXPECT_NE(french.errors.find("1 point hors des dalles d'altitude"), std::string::npos) << french.errors;
}

TEST_F(ElevationCommandLine, InfoExitStatusesAsTheBatch) {
    test::writeBytes(folder.file("broken.itn"), "");
    EXPECT_EQ(run({"--info", folder.file("*.none")}).status, 2);
    const CommandRun some = run({"--info", "--json", folder.file("*.itn")});
    EXPECT_EQ(some.status, 1);
    EXPECT_NE(some.out.find("{\"file\":\"" + folder.file("broken.itn") + "\",\"error\":"), std::string::npos) << some.out;
    EXPECT_NE(some.out.find("{\"file\":\"" + folder.file("walk.itn") + "\",\"format\":"), std::string::npos) << some.out;
    EXPECT_EQ(run({"--info", folder.file("walk.itn"), "gpx"}).status, 2);
}

// A route of two named parts with heights and times, and a waypoint beside it.
void twoParts(Itinerary& route) {
    auto at = [](float longitude, double height, int64_t seconds) {
        Waypoint w;
        w.longitude = longitude;
        w.latitude = 45.0f;
        w.height = height;
        w.time = seconds * 1000;
        return w;
    };
    route.clear();
    route.setName("Tour \"du\" lac");
    route.beginPart("Morning");
    route.append(at(6.0f, 100, 1777618800));  // 2026-05-01T07:00:00Z
    route.append(at(6.01f, 150, 1777620600));
    route.beginPart();
    route.append(at(6.02f, 150, 1777621500));
    route.append(at(6.03f, 120, 1777622400));  // 08:00:00
    Waypoint side;
    side.longitude = 5.5f;
    side.latitude = 44.5f;
    route.addSideWaypoint(side);
}

TEST(RouteInfo, BlocksAndObjectsSayPartsTimesAndBounds) {
    Itinerary route;
    twoParts(route);
    const size_t gpx = size_t(rowForKey("gpx"));
    const std::string block = describeRoute("tour.gpx", route, gpx, false);
    for (const char* line : {"tour.gpx\n", "  Route: Tour \"du\" lac\n", "  Parts: 2\n", "    1. Morning: 2 points\n",
                             "    2. (no name): 2 points\n", "  Waypoints beside the route: 1\n", "  Ascent: 50 m\n",
                             "  Descent: 30 m\n", "  First time: 2026-05-01T07:00:00Z\n", "  Last time: 2026-05-01T08:00:00Z\n",
                             "  Duration: 1:00:00\n", "  Latitudes: 44.50000 to 45.00000\n", "  Longitudes: 5.50000 to 6.03000\n"})
        EXPECT_NE(block.find(line), std::string::npos) << line << "\n" << block;
    // Two legs of 0.01 degree at 45 N (787 m each), none across the gap.
    EXPECT_NE(block.find("  Length: 1.57 km\n"), std::string::npos) << block;

    const std::string object = describeRoute("tour.gpx", route, gpx, true);
    for (const char* field : {"\"name\":\"Tour \\\"du\\\" lac\"", "\"points\":4", "\"parts\":[{\"name\":\"Morning\",\"points\":2},{\"name\":null,\"points\":2}]",
                              "\"sideWaypoints\":1", "\"ascentMetres\":50.0", "\"descentMetres\":30.0", "\"highestMetres\":150.0",
                              "\"lowestMetres\":100.0", "\"firstTime\":\"2026-05-01T07:00:00Z\"", "\"durationSeconds\":3600.000",
                              "\"bounds\":{\"south\":44.500000,\"west\":5.500000,\"north\":45.000000,\"east\":6.030000}"})
        EXPECT_NE(object.find(field), std::string::npos) << field << "\n" << object;
    EXPECT_EQ(object.back(), '\n');
    EXPECT_EQ(object.find('\n'), object.size() - 1);  // one line

    setLanguage(Language::French);
    const std::string french = describeRoute("tour.gpx", route, gpx, false);
    setLanguage(Language::English);
    for (const char* line : {"  Longueur : 1,57 km\n", "  Dénivelé positif : 50 m\n", "    2. (sans nom) : 2 points\n", "  Durée : 1:00:00\n"})
        EXPECT_NE(french.find(line), std::string::npos) << line << "\n" << french;

    route.clearHeights();
    route.clearTimes();
    const std::string plain = describeRoute("tour.gpx", route, gpx, false);
    EXPECT_EQ(plain.find("Ascent"), std::string::npos);
    EXPECT_EQ(plain.find("Duration"), std::string::npos);
    EXPECT_NE(describeRoute("tour.gpx", route, gpx, true).find("\"ascentMetres\":null"), std::string::npos);
}

}  // namespace
}  // namespace mirovan
