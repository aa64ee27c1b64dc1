#include "formats/binary/mapsource.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/file_frame.h"
#include "core/format_registry.h"
#include "core/texts.h"
#include "formats/binary/binary_prefixes.h"
#include "formats/binary/gdb_builder.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

using test::GdbBuilder;
using test::GdbPosition;
using test::GdbRoutePoint;

struct Expected {
    double latitude;
    double longitude;
    const char* comment;
};

void expectWaypoints(const Itinerary& itinerary, const std::vector<Expected>& expected) {
    ASSERT_EQ(itinerary.count(), int32_t(expected.size()));
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        EXPECT_NEAR(itinerary.latitudeAt(i), expected[i].latitude, 1e-5) << i;
        EXPECT_NEAR(itinerary.longitudeAt(i), expected[i].longitude, 1e-5) << i;
        EXPECT_STREQ(itinerary.commentAt(i), expected[i].comment) << i;
    }
    if (itinerary.count() > 0) {
        EXPECT_EQ(itinerary.kindAt(0), kindDeparture);
    }
    if (itinerary.count() > 1) {
        EXPECT_EQ(itinerary.kindAt(itinerary.lastIndex()), kindDestination);
    }
}

int32_t readBytes(const std::string& bytes, Itinerary& itinerary, const std::string& name = "Walk.gdb") {
    test::TemporaryFolder folder;
    const std::string path = folder.file(name);
    test::writeBytes(path, bytes);
    return test::readAs("mapsource", path, itinerary);
}

const GdbPosition paris{48.8566, 2.3547, 35.0};
const GdbPosition lyon{45.764, 4.8357, std::nullopt};
const GdbPosition monaco{43.7384, 7.4246, 2.0};
const GdbPosition dijon{47.322, 5.041, std::nullopt};
const GdbPosition road1{47.0, 3.0, 100.0};
const GdbPosition road2{46.5, 4.0, std::nullopt};
const GdbPosition road3{44.9, 6.0, 300.0};

// Route points, versions and flag bytes: every version gives the same itinerary.
class MapSourceVersion : public ::testing::TestWithParam<int> {};

TEST_P(MapSourceVersion, RouteThroughWaypointsKeepsThemInRouteOrder) {
    GdbBuilder gdb(GetParam());
    gdb.waypoint("MONACO", monaco, "Monaco port", "MC");
    gdb.waypoint("DIJON", dijon, "Dijon, off the route");
    gdb.waypoint("PARIS", paris, "Paris centre");
    gdb.waypoint("LYON", lyon, "Lyon");
    // Road points between the waypoints; the last point of each link is the first of the next.
    gdb.route("Sud", {{"PARIS", {paris, road1, road2, lyon}},
                      {"LYON", {lyon, road3, monaco}, true, "FR"},
                      {"MONACO", {}}});
    gdb.end();
    Itinerary itinerary;
    ASSERT_EQ(readBytes(gdb.bytes(), itinerary), 0);
    EXPECT_STREQ(itinerary.getName(), "Sud");
    expectWaypoints(itinerary, {{48.8566, 2.3547, "Paris centre"}, {45.764, 4.8357, "Lyon"}, {43.7384, 7.4246, "Monaco port"}});
}

TEST_P(MapSourceVersion, RouteWithoutWaypointRecordsGivesEveryPoint) {
    GdbBuilder gdb(GetParam());
    gdb.route("Roads", {{"A", {paris, road1, road1, road2}, true}, {"B", {road2, lyon}}, {"C", {}}}, false);
    Itinerary itinerary;
    ASSERT_EQ(readBytes(gdb.bytes(), itinerary), 0);
    EXPECT_STREQ(itinerary.getName(), "Roads");
    expectWaypoints(itinerary, {{48.8566, 2.3547, ""}, {47, 3, ""}, {46.5, 4, ""}, {45.764, 4.8357, ""}});
}

INSTANTIATE_TEST_SUITE_P(Versions, MapSourceVersion, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& version) { return "version" + std::to_string(version.param); });

TEST(MapSource, APointMetAgainAfterAnotherCountsAgain) {
    GdbBuilder gdb(2);
    gdb.waypoint("P", paris, "first at Paris");
    gdb.waypoint("P2", paris, "second at Paris");
    gdb.waypoint("L", lyon, "Lyon");
    gdb.route("Back", {{"P", {paris, lyon}}, {"L", {lyon, road1, paris}}, {"P", {paris, paris, lyon}}, {"L", {}}});
    Itinerary itinerary;
    ASSERT_EQ(readBytes(gdb.bytes(), itinerary), 0);
    // The first waypoint in file order answers for its position.
    expectWaypoints(itinerary, {{48.8566, 2.3547, "first at Paris"},
                                {45.764, 4.8357, "Lyon"},
                                {48.8566, 2.3547, "first at Paris"},
                                {45.764, 4.8357, "Lyon"}});
}

TEST(MapSource, TheFirstRoutePointIsKeptWhereItIsACornerOfTheBounds) {
    // A route that runs north-east starts at the south-west corner of its bounds.
    GdbBuilder gdb(1);
    gdb.waypoint("M", monaco, "Monaco");
    gdb.waypoint("P", paris, "Paris");
    gdb.route("Up", {{"M", {monaco, paris}}, {"P", {}}}, true, monaco);
    Itinerary itinerary;
    ASSERT_EQ(readBytes(gdb.bytes(), itinerary), 0);
    expectWaypoints(itinerary, {{43.7384, 7.4246, "Monaco"}, {48.8566, 2.3547, "Paris"}});
}

TEST(MapSource, WaypointsOnlyInFileOrderNamedAfterTheFile) {
    GdbBuilder gdb(3, "BaseCamp");
    gdb.waypoint("L", lyon, "Lyon");
    gdb.waypoint("P", paris, "Caf\xc3\xa9 de Flore");  // version 3 texts are UTF-8
    gdb.waypoint("T", {double(1 << 30) * 180.0 / 2147483648.0, -180.0, 1.0}, "");
    Itinerary itinerary;
    ASSERT_EQ(readBytes(gdb.bytes(), itinerary, "Mes points.gdb"), 0);
    EXPECT_STREQ(itinerary.getName(), "Mes points");
    expectWaypoints(itinerary, {{45.764, 4.8357, "Lyon"}, {48.8566, 2.3547, "Caf\xC3\xA9 de Flore"}, {90.0, -180.0, ""}});
    EXPECT_EQ(itinerary.latitudeAt(2), 90.0f);
}

// An mps has no creator behind its "A" record, a gap that depends on its layout and always
// eight altitude bytes: it reads as a gdb of the same waypoints does.
struct MpsCase {
    const char* label;
    int layout;
    bool comments;
};

class MapSourceWaypointFile : public ::testing::TestWithParam<MpsCase> {};

TEST_P(MapSourceWaypointFile, ReadsAsAGdbOfTheSameWaypoints) {
    const MpsCase& c = GetParam();
    struct Point {
        const char* name;
        GdbPosition position;
        const char* comment;
    };
    const Point points[] = {{"LYON", lyon, "Lyon"}, {"PARIS", paris, "Caf\xe9 de Flore"}, {"MONACO", monaco, ""}};
    GdbBuilder gdb(2);
    test::MpsBuilder mps(c.layout);
    for (const Point& p : points) {
        gdb.waypoint(p.name, p.position, c.comments ? p.comment : "");
        mps.waypoint(p.name, p.position, c.comments ? std::optional<std::string>(p.comment) : std::nullopt);
    }
    // Waypoint files carry no routes: a route record is passed over.
    mps.record('R', std::string("Ignored\0\0\1\1\0\0\0", 14));
    std::vector<Expected> expected = {{45.764, 4.8357, "Lyon"}, {48.8566, 2.3547, "Caf\xC3\xA9 de Flore"}, {43.7384, 7.4246, ""}};
    if (!c.comments)
        for (Expected& point : expected) point.comment = "";
    Itinerary fromGdb, fromMps;
    ASSERT_EQ(parseMapSource(gdb.bytes(), fromGdb), 0);
    ASSERT_EQ(parseMapSource(mps.bytes(), fromMps), 0);
    fromGdb.normalise(false);
    fromMps.normalise(false);
    expectWaypoints(fromGdb, expected);
    expectWaypoints(fromMps, expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MapSourceWaypointFile,
                         ::testing::Values(MpsCase{"layout3_comments", 3, true}, MpsCase{"layout3", 3, false},
                                           MpsCase{"layout4_comments", 4, true}, MpsCase{"layout4", 4, false}),
                         test::caseLabel);

// Waypoints with an altitude, route points without (as gpsbabel writes a GPX whose <wpt> have
// <ele> and whose <rtept> have none): a route point finds its waypoint by latitude and
// longitude, so the route keeps its destination; the nine stored bytes still match first. Where
// one road ends and the next begins at the same place, with or without altitude, that is one
// point.
TEST(MapSource, RoutePointsMatchWhateverTheAltitudeFlag) {
    const GdbPosition flatParis{paris.latitude, paris.longitude, std::nullopt};
    const GdbPosition flatMonaco{monaco.latitude, monaco.longitude, std::nullopt};
    const GdbPosition highLyon{lyon.latitude, lyon.longitude, 170.0};
    for (bool withWaypoints : {true, false}) {
        SCOPED_TRACE(withWaypoints ? "with waypoint records" : "without waypoint records");
        GdbBuilder gdb(2);
        if (withWaypoints) {
            gdb.waypoint("PARIS", paris, "Paris");
            gdb.waypoint("LYON", highLyon, "Lyon");
            gdb.waypoint("NICE", monaco, "Nice, first at its place");
            gdb.waypoint("NICE2", flatMonaco, "Nice, the same nine bytes");
        }
        gdb.route("Sud", {{"PARIS", {flatParis, lyon}}, {"LYON", {highLyon, flatMonaco}}, {"NICE", {monaco, lyon}}, {"LYON", {}}});
        Itinerary itinerary;
        ASSERT_EQ(parseMapSource(gdb.bytes(), itinerary), 0);
        itinerary.normalise(false);
        if (withWaypoints) {
            expectWaypoints(itinerary, {{48.8566, 2.3547, "Paris"},
                                        {45.764, 4.8357, "Lyon"},
                                        {43.7384, 7.4246, "Nice, the same nine bytes"},
                                        {45.764, 4.8357, "Lyon"}});
        } else {
            expectWaypoints(itinerary, {{48.8566, 2.3547, ""}, {45.764, 4.8357, ""}, {43.7384, 7.4246, ""}, {45.764, 4.8357, ""}});
        }
    }
}

// Where nothing could be read, the reason says why, its offset written as the interface
// language writes numbers.
TEST(MapSource, SaysWhyNothingCouldBeRead) {
    GdbBuilder gdb(1, std::string(1200, 'c'));  // a long creator name puts the first record past byte 1,000
    const size_t firstRecord = gdb.bytes().size();
    gdb.waypoint("P", paris, "Paris");
    const std::string cut = gdb.bytes().substr(0, gdb.bytes().size() - 30);
    ASSERT_EQ(firstRecord, 1243u);
    struct Case {
        Language language;
        std::string_view bytes;
        const char* reason;
        int32_t result;
    };
    const Case cases[] = {
        {Language::English, cut, "truncated record at byte 1,243", 0},
        {Language::French, cut, "enregistrement tronqu\xc3\xa9 \xc3\xa0 l'octet 1 243", 0},
        {Language::English, "MsRcg\0", "no MapSource signature (MsRcf or MsRcd)", mapSourceNotRecognised},
    };
    for (const Case& c : cases) {
        setLanguage(c.language);
        takeFailureReason();
        Itinerary itinerary;
        EXPECT_EQ(parseMapSource(c.bytes, itinerary), c.result);
        EXPECT_EQ(itinerary.count(), 0);
        EXPECT_EQ(takeFailureReason(), c.reason);
    }
    setLanguage(Language::English);
    // A file that gave waypoints before its data stopped is no failure and has no reason.
    Itinerary itinerary;
    gdb.waypoint("L", lyon, "Lyon");
    ASSERT_EQ(parseMapSource(gdb.bytes().substr(0, gdb.bytes().size() - 30), itinerary), 0);
    EXPECT_EQ(itinerary.count(), 1);
    EXPECT_EQ(takeFailureReason(), "");
}

TEST(MapSource, RefusesWhatItCannotRead) {
    Itinerary itinerary;
    EXPECT_EQ(readBytes(std::string("MsRcg\0\2\0\0\0Dk\0", 13), itinerary), mapSourceNotRecognised);
    EXPECT_EQ(readBytes("MsRc", itinerary), mapSourceNotRecognised);
    EXPECT_EQ(readBytes("", itinerary), 1);  // the frame refuses an empty file
    EXPECT_EQ(itinerary.count(), 0);
    EXPECT_EQ(itinerary.getName(), nullptr);
    test::TemporaryFolder folder;
    // The frame refuses what it cannot read (1), with the system's reason where there is one.
    takeFailureReason();
    EXPECT_EQ(test::readAs("mapsource", folder.file("missing.gdb"), itinerary), 1);
    EXPECT_EQ(takeFailureReason(), std::strerror(ENOENT));
    EXPECT_EQ(test::readAs("mapsource", folder.path().string(), itinerary), 1);
    EXPECT_EQ(takeFailureReason(), std::strerror(EISDIR));
}

TEST(MapSource, LengthsAndCountsAreCheckedAgainstTheFile) {
    GdbBuilder gdb(1);
    gdb.waypoint("P", paris, "Paris");
    // A waypoint record too short for its position, a route whose counts run past its record.
    gdb.record('W', std::string("SHORT\0\0\0\0\0\0", 11));
    std::string route = std::string("R\0\1", 3);
    putU32le(route, 0xFFFFFFFF);
    route += std::string("X\0", 2) + std::string(4 + 1 + 22 + 1 + 18, '\0');
    putU32le(route, 0xFFFFFFFF);
    route += GdbBuilder::position(paris) + GdbBuilder::position(lyon);
    gdb.record('R', route);
    const size_t whole = gdb.bytes().size();
    // A record whose length runs past the end of the file ends the walk.
    gdb.waypoint("L", lyon, "Lyon");
    std::string bytes = gdb.bytes();
    bytes[whole] = '\xff';
    Itinerary itinerary;
    ASSERT_EQ(readBytes(bytes, itinerary), 0);
    EXPECT_STREQ(itinerary.getName(), "R");
    expectWaypoints(itinerary, {{48.8566, 2.3547, "Paris"}});
}

TEST(MapSource, EveryPrefixReadsTheWholeRecordsBeforeIt) {
    GdbBuilder gdb(3);
    const size_t header = gdb.bytes().size();
    gdb.waypoint("P", paris, "Paris");
    const size_t afterParis = gdb.bytes().size();
    gdb.waypoint("L", lyon, "Lyon");
    const size_t afterLyon = gdb.bytes().size();
    gdb.route("R", {{"L", {lyon, road1, paris}, true}, {"P", {}}});
    const size_t afterRoute = gdb.bytes().size();
    gdb.waypoint("M", monaco, "Monaco");
    test::readEveryPrefix(gdb.bytes(), test::RowReader{"mapsource"}, "gdb", [&](size_t length, int32_t result, const Itinerary& itinerary) {
        if (length < 6) {
            EXPECT_EQ(result, mapSourceNotRecognised);
            return;
        }
        EXPECT_EQ(result, 0);
        if (length < afterParis) {
            EXPECT_EQ(itinerary.count(), 0) << header;
        } else if (length < afterLyon) {
            expectWaypoints(itinerary, {{48.8566, 2.3547, "Paris"}});
        } else if (length < afterRoute) {
            expectWaypoints(itinerary, {{48.8566, 2.3547, "Paris"}, {45.764, 4.8357, "Lyon"}});
        } else {
            EXPECT_STREQ(itinerary.getName(), "R");
            expectWaypoints(itinerary, {{45.764, 4.8357, "Lyon"}, {48.8566, 2.3547, "Paris"}});
        }
    });
}

// Small files that gpsbabel wrote, kept in the fixtures, whole and cut at every length.
struct FixtureCase {
    const char* label;
    const char* file;
    const char* name;
    std::vector<Expected> waypoints;
};

class MapSourceFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(MapSourceFixture, ReadsTheFixtureAndEveryPrefixOfIt) {
    const FixtureCase& c = GetParam();
    const std::string bytes = test::readBytes(test::fixturePath(c.file));
    ASSERT_FALSE(bytes.empty());
    Itinerary itinerary;
    ASSERT_EQ(test::readAs("mapsource", test::fixturePath(c.file), itinerary), 0);
    EXPECT_STREQ(itinerary.getName(), c.name);
    expectWaypoints(itinerary, c.waypoints);
    test::readEveryPrefix(bytes, test::RowReader{"mapsource"}, "gdb", [&](size_t length, int32_t result, const Itinerary& prefix) {
        EXPECT_EQ(result, length < 6 ? mapSourceNotRecognised : 0);
        EXPECT_LE(prefix.count(), int32_t(c.waypoints.size()));
    });
}

const Expected fixtureParis{48.8566, 2.3547, "Paris centre"}, fixtureLyon{45.764, 4.8357, "Lyon"},
    fixtureMonaco{43.7384, 7.4246, "Monaco port"};

INSTANTIATE_TEST_SUITE_P(
    Files, MapSourceFixture,
    ::testing::Values(FixtureCase{"RouteVersion1WithAltitudes", "binary/gpsbabel-route-ver1-ele.gdb", "Tour",
                                  {fixtureParis, fixtureLyon, fixtureMonaco}},
                      FixtureCase{"RouteVersion3", "binary/gpsbabel-route-ver3.gdb", "Retour",
                                  {fixtureMonaco, fixtureParis, fixtureLyon}},
                      FixtureCase{"WaypointsVersion2WithAltitudes", "binary/gpsbabel-waypoints-ver2-ele.gdb",
                                  "gpsbabel-waypoints-ver2-ele", {fixtureParis, fixtureLyon, fixtureMonaco}}),
    test::caseLabel);

// Files that gpsbabel writes: versions 1 to 3, with and without altitudes (or with them on the
// waypoints only, so that route points and waypoints differ in their altitude flag), waypoints
// alone and a route through them in another order than the waypoints'.
enum class Altitudes { none, everywhere, waypointsOnly };

struct GpsBabelCase {
    const char* label;
    int version;
    Altitudes altitudes;
    bool route;
};

class MapSourceFromGpsBabel : public ::testing::TestWithParam<GpsBabelCase> {};

std::string gpxOf(Altitudes altitudes, bool route) {
    struct Point {
        const char* lat;
        const char* lon;
        const char* ele;
        const char* name;
        const char* comment;
    };
    const Point points[] = {{"48.8566", "2.3547", "35", "PARIS", "Paris centre"},
                            {"45.764", "4.8357", "170", "LYON", "Lyon"},
                            {"43.7384", "7.4246", "2", "MONACO", "Caf\xc3\xa9 du port"}};
    auto element = [&](const char* tag, const Point& p) {
        std::string out = std::string("<") + tag + " lat=\"" + p.lat + "\" lon=\"" + p.lon + "\">";
        if (altitudes == Altitudes::everywhere || (altitudes == Altitudes::waypointsOnly && tag == std::string_view("wpt")))
            out += std::string("<ele>") + p.ele + "</ele>";
        out += std::string("<name>") + p.name + "</name><cmt>" + p.comment + "</cmt></" + tag + ">\n";
        return out;
    };
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (const Point& p : points) gpx += element("wpt", p);
    if (route) {
        gpx += "<rte><name>Retour</name>\n";
        for (int i : {2, 0, 1}) gpx += element("rtept", points[i]);
        gpx += "</rte>\n";
    }
    return gpx + "</gpx>\n";
}

TEST_P(MapSourceFromGpsBabel, ReadsWhatGpsBabelWrites) {
    if (!test::hasGpsbabel()) GTEST_SKIP() << "gpsbabel is not installed";
    const GpsBabelCase& c = GetParam();
    test::TemporaryFolder folder;
    const std::string gpx = folder.file("in.gpx");
    const std::string gdb = folder.file("Points.gdb");
    test::writeBytes(gpx, gpxOf(c.altitudes, c.route));
    const test::ProcessResult run = test::runProgram(
        test::gpsbabelPath(), {"-i", "gpx", "-f", gpx, "-o", "gdb,ver=" + std::to_string(c.version), "-F", gdb});
    ASSERT_EQ(run.status, 0) << run.errors;
    Itinerary itinerary;
    ASSERT_EQ(test::readAs("mapsource", gdb, itinerary), 0);
    const Expected atParis{48.8566, 2.3547, "Paris centre"}, atLyon{45.764, 4.8357, "Lyon"},
        atMonaco{43.7384, 7.4246, "Caf\xC3\xA9 du port"};
    if (c.route) {
        EXPECT_STREQ(itinerary.getName(), "Retour");
        expectWaypoints(itinerary, {atMonaco, atParis, atLyon});
    } else {
        EXPECT_STREQ(itinerary.getName(), "Points");
        expectWaypoints(itinerary, {atParis, atLyon, atMonaco});
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MapSourceFromGpsBabel,
                         ::testing::Values(GpsBabelCase{"ver1_ele_route", 1, Altitudes::everywhere, true},
                                           GpsBabelCase{"ver1_route", 1, Altitudes::none, true},
                                           GpsBabelCase{"ver1_ele_waypoints", 1, Altitudes::everywhere, false},
                                           GpsBabelCase{"ver1_waypoint_ele_route", 1, Altitudes::waypointsOnly, true},
                                           GpsBabelCase{"ver2_ele_route", 2, Altitudes::everywhere, true},
                                           GpsBabelCase{"ver2_route", 2, Altitudes::none, true},
                                           GpsBabelCase{"ver2_waypoints", 2, Altitudes::none, false},
                                           GpsBabelCase{"ver2_waypoint_ele_route", 2, Altitudes::waypointsOnly, true},
                                           GpsBabelCase{"ver3_ele_route", 3, Altitudes::everywhere, true},
                                           GpsBabelCase{"ver3_route", 3, Altitudes::none, true},
                                           GpsBabelCase{"ver3_ele_waypoints", 3, Altitudes::everywhere, false},
                                           GpsBabelCase{"ver3_waypoint_ele_route", 3, Altitudes::waypointsOnly, true}),
                         test::caseLabel);

}  // namespace
}  // namespace mirovan
