// The whole route in GPX 1.0 and 1.1: heights, times, tracks, segments and routes as parts with
// their names, waypoints beside the route, course-point types, the route's name; what the
// writers of one route report; GPSBabel reading the heights and times back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/format_registry.h"
#include "core/numbers.h"
#include "formats/gpsbabel_support.h"
#include "formats/xml/gpx.h"
#include "formats/xml/gpx11.h"
#include "formats/xml/xml_test_helpers.h"
#include "formats/xml/xml_text.h"
#include "support/test_support.h"

namespace mirovan::test {
namespace {

std::string timeText(std::optional<int64_t> time) {
    if (!time) return "-";
    std::string out;
    appendIsoUtcMilliseconds(out, *time);
    return out;
}

std::string valuesOf(const WaypointView& w) {
    std::string out = "[" + std::string(w.comment.value_or("")) + "]";
    out += " h=" + (w.height ? formatFixed(*w.height, 2) : std::string("-"));
    out += " t=" + timeText(w.time);
    if (w.pointType != CoursePointType::generic) out += " type=" + std::string(gpxTypeName(w.pointType));
    return out;
}

// The name, each part with its name and points (name, height to the centimetre, time), then the
// waypoints beside the route.
std::string wholeRoute(const Itinerary& route) {
    std::string out = "name: " + std::string(route.getName() ? route.getName() : "-") + "\n";
    for (int32_t p = 0; p < route.partCount(); ++p) {
        out += "part " + std::string(route.partName(p).value_or("-")) + "\n";
        for (int32_t i = route.partStart(p); i < route.partEnd(p); ++i)
            out += "  " + valuesOf(*route.waypointAt(i)) + "\n";
    }
    for (const Waypoint& w : route.sideWaypoints()) out += "beside " + valuesOf(viewOfWaypoint(w)) + "\n";
    return out;
}

// tests/fixtures/xml/two-days.gpx as its text gives it.
constexpr const char* twoDays =
    "name: Day 1\n"
    "part Day 1\n"
    "  [] h=1035.20 t=2024-07-12T06:00:00Z\n"
    "  [] h=1284.75 t=2024-07-12T06:45:30Z\n"
    "  [] h=1712.06 t=2024-07-12T08:10:12.250Z\n"
    "  [] h=2050.30 t=2024-07-12T09:30:00Z\n"
    "part Day 2\n"
    "  [] h=2049.90 t=2024-07-13T07:00:00Z\n"
    "  [] h=2298.10 t=2024-07-13T08:20:40Z\n"
    "  [] h=1719.45 t=2024-07-13T10:05:00Z\n"
    "beside [Refuge] h=2052.40 t=- type=Shelter\n"
    "beside [Spring] h=1721.00 t=- type=Water\n";

TEST(GpxRoute, TheTwoDayHikeIsReadWhole) {
    Itinerary route;
    ASSERT_EQ(loadFile(fixturePath("xml/two-days.gpx"), route).result, 0);
    EXPECT_EQ(wholeRoute(route), twoDays);
    EXPECT_EQ(route.timeAt(0), int64_t(1720764000) * 1000);  // 2024-07-12T06:00:00Z
    EXPECT_EQ(route.kindAt(0), kindDeparture);
    EXPECT_EQ(route.kindAt(6), kindDestination);
}

// Each GPX writer and option, read back: every height to the centimetre, every time to the
// millisecond, both parts with their names, both waypoints beside the route.
TEST(GpxRoute, EveryGpxWriterKeepsTheWholeRoute) {
    struct Case {
        const char* key;
        int32_t option;
    };
    const Case cases[] = {{"gpx11", 0}, {"gpx11", 1}, {"gpx", 0}, {"gpx", 1}};
    Itinerary source;
    ASSERT_EQ(loadFile(fixturePath("xml/two-days.gpx"), source).result, 0);
    TemporaryFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder.file(std::string(c.key) + std::to_string(c.option) + ".gpx");
        const DispatchResult written = exportFile(path, source, size_t(rowForKey(c.key)), c.option);
        ASSERT_EQ(written.result, 0) << c.key;
        EXPECT_TRUE(written.losses.empty()) << c.key;
        Itinerary back;
        ASSERT_EQ(loadFile(path, back).result, 0) << c.key;
        EXPECT_EQ(wholeRoute(back), twoDays) << c.key << " " << c.option;
    }
}

TEST(GpxRoute, TheTrackWriterGroupsATracksSegments) {
    Itinerary route;
    ASSERT_EQ(
        parseAs("gpx",
                "<gpx><trk><name>Loop</name><trkseg><trkpt lat='1' lon='1'/></trkseg><trkseg><trkpt lat='2' lon='2'/>"
                "<trkpt lat='3' lon='3'/></trkseg></trk><trk><trkseg><trkpt lat='4' lon='4'/></trkseg></trk></gpx>",
                route),
        0);
    ASSERT_EQ(route.partCount(), 3);
    EXPECT_EQ(route.partName(1), "Loop");
    EXPECT_FALSE(route.partName(2));
    std::tm utc{};
    const std::string text = gpx11Text(route, 0, utc);
    EXPECT_NE(
        text.find("  <trk>\n    <name>Loop</name>\n    <trkseg>\n      <trkpt lat=\"1.000000\" lon=\"1.000000\"/>\n"
                  "    </trkseg>\n    <trkseg>\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("  </trk>\n  <trk>\n    <trkseg>\n      <trkpt lat=\"4.000000\""), std::string::npos) << text;
}

// The route's name: the metadata's, else the first route's or track's, never a waypoint's; a
// file of waypoints only is named as before, by its first name outside a route point.
TEST(GpxRoute, TheRouteIsNamedByTheFileOrItsFirstRouteOrTrack) {
    struct Case {
        const char* label;
        const char* document;
        const char* name;
    };
    const Case cases[] = {
        {"a waypoint before the track",
         "<gpx><wpt lat='1' lon='1'><name>W</name></wpt><trk><name>T</name><trkseg>"
         "<trkpt lat='2' lon='2'/></trkseg></trk></gpx>",
         "T"},
        {"the metadata's name first",
         "<gpx><metadata><name>M</name></metadata><wpt lat='1' lon='1'><name>W</name></wpt>"
         "<rte><name>R</name><rtept lat='2' lon='2'/></rte></gpx>",
         "M"},
        {"GPX 1.0's document name",
         "<gpx version='1.0'><name>D</name><wpt lat='1' lon='1'><name>W</name></wpt>"
         "<rte><name>R</name><rtept lat='2' lon='2'/></rte></gpx>",
         "D"},
        {"the route's name when the route wins",
         "<gpx><trk><name>T</name><trkseg><trkpt lat='2' lon='2'/></trkseg></trk>"
         "<rte><name>R</name><rtept lat='2' lon='2'/></rte></gpx>",
         "R"},
        {"an unnamed track and a named waypoint",
         "<gpx><wpt lat='1' lon='1'><name>W</name></wpt><trk><trkseg>"
         "<trkpt lat='2' lon='2'/></trkseg></trk></gpx>",
         "-"},
        {"waypoints only",
         "<gpx><wpt lat='1' lon='1'><name>W</name></wpt><wpt lat='2' lon='2'><name>V</name></wpt></gpx>", "W"},
        {"a route named after its points", "<gpx><rte><rtept lat='2' lon='2'/><name>Late</name></rte></gpx>", "Late"},
    };
    for (const Case& c : cases) {
        Itinerary route;
        ASSERT_EQ(parseAs("gpx", c.document, route), 0) << c.label;
        EXPECT_EQ(std::string(route.getName() ? route.getName() : "-"), c.name) << c.label;
    }
}

TEST(GpxRoute, PointValuesAreTakenOnlyWhereTheyAreWhole) {
    Itinerary route;
    ASSERT_EQ(
        parseAs(
            "gpx",
            "<gpx><trk><trkseg>"
            "<trkpt lat='1' lon='1'><ele> -12.5 </ele><time>2024-07-12T08:00:00+02:00</time><type>summit</type></trkpt>"
            "<trkpt lat='2' lon='2'><ele>12 m</ele><time>yesterday</time><type>Viewpoint</type></trkpt>"
            "<trkpt lat='3' lon='3'><ele></ele><time>2024-07-12T06:00:00.5Z</time><type>first_aid</type></trkpt>"
            "</trkseg></trk><metadata><time>2020-01-01T00:00:00Z</time></metadata></gpx>",
            route),
        0);
    EXPECT_EQ(wholeRoute(route),
              "name: -\npart -\n"
              "  [] h=-12.50 t=2024-07-12T06:00:00Z type=Summit\n"
              "  [] h=- t=-\n"
              "  [] h=- t=2024-07-12T06:00:00.500Z type=First Aid\n");
}

// A route with none of them is written as before (the golden files); the writers of one
// route say what they dropped, through the dispatch.
TEST(GpxRoute, WritersOfOneRouteReportWhatTheyDrop) {
    Itinerary source;
    ASSERT_EQ(loadFile(fixturePath("xml/two-days.gpx"), source).result, 0);
    TemporaryFolder folder;
    const DispatchResult written = exportFile(folder.file("hike.itn"), source, size_t(rowForKey("tomtom")), 0);
    ASSERT_EQ(written.result, 0);
    const std::vector<Loss> expected = {{LossKind::partsJoined, 2},
                                        {LossKind::sideWaypointsLeftOut, 2},
                                        {LossKind::heightsLeftOut, 7},
                                        {LossKind::timesLeftOut, 7}};
    EXPECT_EQ(written.losses, expected);
    EXPECT_EQ(lossTexts(written.losses, size_t(rowForKey("tomtom")))[0].find("2 parts joined into one route: TomTom"),
              0u);
    Itinerary back;
    ASSERT_EQ(loadFile(folder.file("hike.itn"), back).result, 0);
    EXPECT_EQ(back.count(), 7);
}

// GPSBabel reads the heights (to its tenth of a metre) and times of each writer's document.
TEST(GpxRoute, GpsbabelReadsTheHeightsAndTimes) {
    if (!hasGpsbabel()) GTEST_SKIP() << "gpsbabel is not installed";
    struct Case {
        const char* key;
        int32_t option;
        const char* kind;
    };
    const Case cases[] = {{"gpx11", 0, "-t"}, {"gpx11", 1, "-r"}, {"gpx", 0, "-r"}};
    Itinerary source;
    ASSERT_EQ(loadFile(fixturePath("xml/two-days.gpx"), source).result, 0);
    TemporaryFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder.file(std::string(c.key) + ".gpx");
        ASSERT_EQ(exportFile(path, source, size_t(rowForKey(c.key)), c.option).result, 0);
        const ProcessResult run =
            runProgram(gpsbabelPath(), {c.kind, "-i", "gpx", "-f", path, "-o", "unicsv,utc=0", "-F", "-"});
        ASSERT_EQ(run.status, 0) << run.errors;
        const std::vector<Record> points = parseUnicsv(run.out);
        ASSERT_EQ(points.size(), size_t(source.count())) << c.key;
        for (int32_t i = 0; i < source.count(); ++i) {
            const Record& point = points[size_t(i)];
            EXPECT_NEAR(readDouble(point.at("Altitude")), *source.heightAt(i), 0.051) << c.key << " " << i;
            std::string date = point.at("Date") + "T" + point.at("Time") + "Z";
            std::replace(date.begin(), date.end(), '/', '-');
            EXPECT_EQ(date, timeText(source.timeAt(i))) << c.key << " " << i;
        }
    }
}

}  // namespace
}  // namespace mirovan::test
