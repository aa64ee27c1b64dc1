// The whole route through the formats that carry more than positions and names: the two-day
// hike written and read back through FIT, TCX, KML, KMZ and GeoJSON keeps its heights (to the
// centimetre; FIT's 0.2 m steps), its times (to the second), its parts and its waypoints
// beside the route where the target holds them, and the write names each thing it dropped.
// Then the TCX schema's course-point types, carried through TCX and FIT, and what the readers
// take from files written elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/format_registry.h"
#include "core/loss_report.h"
#include "formats/two_day_route.h"
#include "formats/xml/kml.h"
#include "formats/xml/tcx.h"
#include "support/test_support.h"

namespace mirovan::test {
namespace {

struct RoundTrip {
    const char* key;          // the writer's row, whose file is read back by its extension
    double heightTolerance;   // metres
    bool parts;               // both days back as parts, with their names
    std::vector<const char*> sides;  // the waypoints beside the route back, in order
    bool sideHeights;         // "Refuge" keeps its height
    bool types;               // the course-point types come back
    std::vector<Loss> losses;
};

const RoundTrip roundTrips[] = {
    {"fit", 0.1 + 1e-3, false, {"Refuge"}, false, true,
     {{LossKind::heightsLeftOut, 1}, {LossKind::partsJoined, 2}, {LossKind::sideWaypointsTooFar, 1, 50}}},
    {"tcx", 0.006, true, {"Refuge"}, true, true, {{LossKind::sideWaypointsTooFar, 1, 50}}},
    {"kml", 0.006, true, {"Refuge", "Spring"}, true, false, {{LossKind::pointTypesLeftOut, 2}}},
    {"kmz", 0.006, true, {"Refuge", "Spring"}, true, false, {{LossKind::pointTypesLeftOut, 2}}},
    {"geojson", 0.006, true, {"Refuge", "Spring"}, true, true, {}},
};

std::vector<Loss> sorted(std::vector<Loss> losses) {
    std::sort(losses.begin(), losses.end(), [](const Loss& a, const Loss& b) { return a.kind < b.kind; });
    return losses;
}

class WholeRoute : public testing::TestWithParam<RoundTrip> {};

TEST_P(WholeRoute, ComesBackWhereTheFormatHoldsIt) {
    const RoundTrip& c = GetParam();
    Itinerary route;
    fillTwoDayRoute(route);
    TemporaryFolder folder;
    const int32_t row = rowForKey(c.key);
    ASSERT_GE(row, 0);
    const std::string path = folder.file(std::string("two-days.") + formatTable()[size_t(row)].extension);
    const DispatchResult written = exportFile(path, route, size_t(row), 0);
    ASSERT_EQ(written.result, 0) << written.reason;
    EXPECT_EQ(sorted(written.losses), c.losses);

    Itinerary back;
    const DispatchResult read = loadFile(path, back);
    ASSERT_EQ(read.result, 0) << read.reason;
    ASSERT_EQ(back.count(), route.count());
    for (int32_t i = 0; i < route.count(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_NEAR(back.longitudeAt(i), route.longitudeAt(i), 2e-6);
        EXPECT_NEAR(back.latitudeAt(i), route.latitudeAt(i), 2e-6);
        ASSERT_TRUE(back.heightAt(i));
        EXPECT_NEAR(*back.heightAt(i), twoDayHeight(i), c.heightTolerance);
        ASSERT_TRUE(back.timeAt(i));
        EXPECT_LT(std::llabs(*back.timeAt(i) - twoDayTime(i)), 1000);
    }
    EXPECT_STREQ(back.commentAt(0), "Chamonix");
    EXPECT_STREQ(back.commentAt(6), "Col");
    EXPECT_EQ(back.pointTypeAt(6), c.types ? CoursePointType::summit : CoursePointType::generic);
    if (c.parts) {
        ASSERT_EQ(back.partCount(), 2);
        EXPECT_EQ(back.partStart(1), twoDayPointsPerDay);
        EXPECT_EQ(back.partName(0), "Day 1");
        EXPECT_EQ(back.partName(1), "Day 2");
    } else {
        EXPECT_EQ(back.partCount(), 1);
    }
    ASSERT_EQ(size_t(back.sideWaypointCount()), c.sides.size());
    for (size_t k = 0; k < c.sides.size(); ++k) {
        const Waypoint& found = *back.sideWaypointAt(int32_t(k));
        const Waypoint& sent = *route.sideWaypointAt(k == 0 ? 0 : 1);
        SCOPED_TRACE(c.sides[k]);
        EXPECT_EQ(found.comment, c.sides[k]);
        EXPECT_NEAR(found.longitude, sent.longitude, 2e-6);
        EXPECT_NEAR(found.latitude, sent.latitude, 2e-6);
        if (c.sideHeights && sent.height) {
            ASSERT_TRUE(found.height);
            EXPECT_NEAR(*found.height, *sent.height, 0.006);
        }
        EXPECT_EQ(found.pointType, c.types ? sent.pointType : CoursePointType::generic);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, WholeRoute, testing::ValuesIn(roundTrips),
                         [](const testing::TestParamInfo<RoundTrip>& param) { return std::string(param.param.key); });

// A route without heights, times, parts or waypoints beside it reports no loss in any of these
// formats (their bytes are those of the golden files, checked by each format's own tests).
TEST(WholeRoute, APlainRouteLosesNothing) {
    Itinerary route;
    fillItinerary(route, {{6.86f, 45.92f, "Chamonix"}, {6.87f, 45.93f, nullptr}, {6.9f, 45.95f, "Col"}}, "Plain");
    TemporaryFolder folder;
    for (const RoundTrip& c : roundTrips) {
        SCOPED_TRACE(c.key);
        const size_t row = size_t(rowForKey(c.key));
        const DispatchResult written =
            exportFile(folder.file(std::string("plain.") + formatTable()[row].extension), route, row, 0);
        ASSERT_EQ(written.result, 0);
        EXPECT_TRUE(written.losses.empty());
    }
}

// The TCX schema's CoursePointType_t, in its order, is FIT's first sixteen course_point values
// (Garmin's profile: generic, summit, valley, water, food, danger, left, right, straight,
// first_aid, fourth_category ... sprint): each spelling reads as its type, and a course of one
// point a type keeps them through TCX and then FIT.
TEST(CoursePointTypes, AreTheSchemasAndCrossBetweenTcxAndFit) {
    const std::string schema = readBytes(fixturePath("xml/TrainingCenterDatabasev2.xsd"));
    const size_t from = schema.find("<xsd:simpleType name=\"CoursePointType_t\">");
    ASSERT_NE(from, std::string::npos);
    const std::string block = schema.substr(from, schema.find("</xsd:simpleType>", from) - from);
    std::vector<std::string> spellings;
    const std::string mark = "<xsd:enumeration value=\"";
    for (size_t at = block.find(mark); at != std::string::npos; at = block.find(mark, at)) {
        at += mark.size();
        spellings.push_back(block.substr(at, block.find('"', at) - at));
    }
    ASSERT_EQ(spellings.size(), 16u);

    Itinerary route;
    for (size_t k = 0; k < spellings.size(); ++k) {
        SCOPED_TRACE(spellings[k]);
        EXPECT_EQ(coursePointTypeFromTcx(spellings[k]), CoursePointType(k));
        EXPECT_EQ(tcxPointTypeName(CoursePointType(k)), spellings[k]);
        const int32_t i = route.append();
        route.setLatitude(i, float(k) * 0.001f);
        route.setLongitude(i, 6.0f);
        route.setCommentText(i, ("P" + std::to_string(k)).c_str());
        route.setPointType(i, CoursePointType(k));
    }
    TemporaryFolder folder;
    Itinerary viaTcx, viaFit;
    ASSERT_EQ(writeTcx(folder.file("types.tcx"), route, 0), 0);
    ASSERT_EQ(readAs("tcx", folder.file("types.tcx"), viaTcx), 0);
    const size_t fitRow = size_t(rowForKey("fit"));
    ASSERT_EQ(exportFile(folder.file("types.fit"), viaTcx, fitRow, 0).result, 0);
    ASSERT_EQ(readAs("fit", folder.file("types.fit"), viaFit), 0);
    ASSERT_EQ(viaFit.count(), route.count());
    for (int32_t i = 0; i < route.count(); ++i) {
        EXPECT_EQ(viaTcx.pointTypeAt(i), route.pointTypeAt(i)) << i;
        EXPECT_EQ(viaFit.pointTypeAt(i), route.pointTypeAt(i)) << i;
    }
}

// A type TCX lacks goes out as Generic, and is said.
TEST(CoursePointTypes, ATypeTcxLacksIsGeneric) {
    Itinerary route;
    fillItinerary(route, {{6.86f, 45.92f, "Camp"}, {6.87f, 45.93f, nullptr}});
    route.setPointType(0, CoursePointType::campsite);
    clearLossReport();
    const std::string document = tcxText(route, 1782887400);
    const std::vector<Loss> losses = takeLossReport();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].kind, LossKind::pointTypesLeftOut);
    EXPECT_NE(document.find("<Name>Camp</Name>"), std::string::npos);
    EXPECT_NE(document.find("<PointType>Generic</PointType>"), std::string::npos);
}

// What the readers take from files written by others, by hand after the formats' documents:
// togeojson's times (a list a line, lists of lists for a MultiLineString, coordTimes alike),
// heights as third elements; KML's gx:Track with its when, a gx:MultiTrack's tracks as parts,
// the third coordinate and a line of zeros (no heights), a pin beside the line.
TEST(WholeRoute, ReadersTakeHeightsTimesAndPartsFromOtherWriters) {
    const struct {
        const char* what;
        const char* extension;
        const char* text;
        std::vector<int32_t> partStarts;
        std::vector<double> heights;  // NaN: none
        std::vector<int64_t> seconds; // since 2024-01-01T00:00:00Z, -1: none
        int32_t sides;
    } cases[] = {
        {"togeojson LineString", "geojson",
         R"({"type":"Feature","properties":{"name":"Ride","coordinateProperties":{"times":["2024-01-01T00:00:00Z","2024-01-01T00:00:05.000Z"]}},)"
         R"("geometry":{"type":"LineString","coordinates":[[6,45,1000.5],[6.001,45.001,1002]]}})",
         {0}, {1000.5, 1002}, {0, 5}, 0},
        {"togeojson MultiLineString, a time missing, a Point off the line", "geojson",
         R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"coordTimes":[["2024-01-01T00:00:00Z",null],["2024-01-01T01:00:00Z"]]},)"
         R"("geometry":{"type":"MultiLineString","coordinates":[[[6,45],[6.001,45.001]],[[7,46,5]]]}},)"
         R"({"type":"Feature","properties":{"name":"Hut","time":"2024-01-01T00:30:00Z"},"geometry":{"type":"Point","coordinates":[6.5,45.5,2100]}}]})",
         {0, 2}, {NAN, NAN, 5}, {0, -1, 3600}, 1},
        {"gx:MultiTrack with when, heights", "kml",
         "<kml xmlns:gx='http://www.google.com/kml/ext/2.2'><Placemark><gx:MultiTrack>"
         "<gx:Track><when>2024-01-01T00:00:00Z</when><when>2024-01-01T00:00:10Z</when>"
         "<gx:coord>6 45 1000</gx:coord><gx:coord>6.001 45.001 1001.25</gx:coord></gx:Track>"
         "<gx:Track><when>2024-01-01T00:01:00Z</when><gx:coord>6.002 45.002 1002</gx:coord></gx:Track>"
         "</gx:MultiTrack></Placemark></kml>",
         {0, 2}, {1000, 1001.25, 1002}, {0, 10, 60}, 0},
        {"LineString of zero heights, a pin beside it", "kml",
         "<kml><Placemark><LineString><coordinates>6,45,0 6.001,45.001,0</coordinates></LineString></Placemark>"
         "<Placemark><name>Hut</name><Point><coordinates>6.5,45.5,2100</coordinates></Point></Placemark></kml>",
         {0}, {NAN, NAN}, {-1, -1}, 1},
    };
    constexpr int64_t epoch = 1704067200000;  // 2024-01-01T00:00:00Z
    TemporaryFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file(std::string("file.") + c.extension);
        writeBytes(path, c.text);
        Itinerary itinerary;
        ASSERT_EQ(loadFile(path, itinerary).result, 0);
        ASSERT_EQ(size_t(itinerary.count()), c.heights.size());
        ASSERT_EQ(size_t(itinerary.partCount()), c.partStarts.size());
        for (size_t p = 0; p < c.partStarts.size(); ++p) EXPECT_EQ(itinerary.partStart(int32_t(p)), c.partStarts[p]);
        for (int32_t i = 0; i < itinerary.count(); ++i) {
            const double h = c.heights[size_t(i)];
            if (std::isnan(h)) EXPECT_FALSE(itinerary.heightAt(i)) << i;
            else EXPECT_NEAR(itinerary.heightAt(i).value_or(-1e9), h, 1e-3) << i;
            const int64_t s = c.seconds[size_t(i)];
            if (s < 0) EXPECT_FALSE(itinerary.timeAt(i)) << i;
            else EXPECT_EQ(itinerary.timeAt(i), epoch + s * 1000) << i;
        }
        ASSERT_EQ(itinerary.sideWaypointCount(), c.sides);
        if (c.sides > 0) {
            EXPECT_EQ(itinerary.sideWaypointAt(0)->comment, "Hut");
            EXPECT_NEAR(itinerary.sideWaypointAt(0)->height.value_or(0), 2100, 1e-3);
        }
    }
}

}  // namespace
}  // namespace mirovan::test
