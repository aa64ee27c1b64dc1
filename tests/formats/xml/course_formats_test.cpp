// The course formats (TCX, GPX 1.1, Google Earth tracks) against independent readers: what
// the writers write passes xmllint's check against the published schemas and reads back in
// GPSBabel, and the readers find in real files the points and names GPSBabel finds. Then the
// limits of the TCX names and times, and the warning about long GPX routes.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/code_page.h"
#include "core/format_registry.h"
#include "core/numbers.h"
#include "formats/xml/gpx.h"
#include "formats/xml/gpx11.h"
#include "formats/xml/kml.h"
#include "formats/xml/tcx.h"
#include "formats/xml/xml_text.h"
#include "formats/two_day_route.h"
#include "formats/xml/xml_test_helpers.h"
#include "support/test_support.h"

namespace mirovan::test {
namespace {

constexpr const char* xmllint = "/usr/bin/xmllint";

// Markup, accents, the euro sign, control characters, names past both TCX limits, blanks to
// collapse, an unnamed point; then the edges of the coordinate ranges.
void fillCourse(Itinerary& itinerary) {
    fillItinerary(itinerary,
                  {{6.92765f, 45.93038f, "Les Praz-de-Chamonix", 4},
                   {6.89472f, 45.95861f, "La Fl\xC3\xA9g\xC3\xA8re & <co>", 1},
                   {6.88236f, 45.97014f, nullptr, 1},
                   {6.88778f, 45.98111f, "  Lac\t\tBlanc \xE2\x82\xAC\x01 ", 1},
                   {6.93083f, 45.97333f, "Tr\xC3\xA9-le-Champ", 3}},
                  "Randonn\xC3\xA9" "e du Lac Blanc & retour");
}

void fillEdges(Itinerary& itinerary) {
    fillItinerary(itinerary,
                  {{180.0f, 90.0f, "East edge"},
                   {179.9999999f, -90.0f, "Rounds to 180"},
                   {-180.0f, 0.0f, nullptr},
                   {540.5f, 12.0f, "Far east"},
                   {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), "No number"},
                   {-0.0f, 100.0f, "  "}});
}

void fillEmpty(Itinerary&) {}

struct SchemaCase {
    const char* label;
    std::string (*text)(const Itinerary&);
    void (*fill)(Itinerary&);
    const char* schema;
};

std::tm fixedTime() {
    std::tm time{};
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 26;
    return time;
}

std::string gpx11Track(const Itinerary& itinerary) { return gpx11Text(itinerary, 0, fixedTime()); }
std::string gpx11Route(const Itinerary& itinerary) { return gpx11Text(itinerary, 1, fixedTime()); }
std::string tcxCourse(const Itinerary& itinerary) {
    std::tm start = fixedTime();
    return tcxText(itinerary, timegm(&start));
}

const SchemaCase schemaCases[] = {
    {"Gpx11TrackOfACourse", gpx11Track, fillCourse, "xml/gpx11.xsd"},
    {"Gpx11RouteOfACourse", gpx11Route, fillCourse, "xml/gpx11.xsd"},
    {"Gpx11TrackAtTheEdges", gpx11Track, fillEdges, "xml/gpx11.xsd"},
    {"Gpx11RouteAtTheEdges", gpx11Route, fillEdges, "xml/gpx11.xsd"},
    {"Gpx11TrackEmpty", gpx11Track, fillEmpty, "xml/gpx11.xsd"},
    {"TcxCourse", tcxCourse, fillCourse, "xml/TrainingCenterDatabasev2.xsd"},
    {"TcxAtTheEdges", tcxCourse, fillEdges, "xml/TrainingCenterDatabasev2.xsd"},
    {"TcxEmpty", tcxCourse, fillEmpty, "xml/TrainingCenterDatabasev2.xsd"},
    // Two Courses (unique names), AltitudeMeters, the route's times, typed CoursePoints.
    {"TcxTwoDays", tcxCourse, fillTwoDayRoute, "xml/TrainingCenterDatabasev2.xsd"},
};

class SchemaTest : public testing::TestWithParam<SchemaCase> {};

TEST_P(SchemaTest, XmllintFindsTheDocumentValid) {
    if (!std::filesystem::exists(xmllint)) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    Itinerary itinerary;
    GetParam().fill(itinerary);
    TemporaryFolder folder;
    const std::string document = folder.file("document.xml");
    writeBytes(document, GetParam().text(itinerary));
    const ProcessResult run = runProgram(xmllint, {"--noout", "--schema", fixturePath(GetParam().schema), document});
    EXPECT_EQ(run.status, 0) << run.errors << readBytes(document);
}

INSTANTIATE_TEST_SUITE_P(Writers, SchemaTest, testing::ValuesIn(schemaCases), caseLabel);

class CourseGpsbabelTest : public testing::Test {
protected:
    void SetUp() override {
        if (!hasGpsbabel()) GTEST_SKIP() << "gpsbabel is not installed";
    }
    std::vector<CsvPoint> pointsOf(const std::string& kind, const std::string& format, const std::string& file) {
        const ProcessResult run = runProgram(gpsbabelPath(), {kind, "-i", format, "-f", file, "-o", "unicsv", "-F", "-"});
        EXPECT_EQ(run.status, 0) << run.errors;
        return readUnicsv(run.out);
    }
    TemporaryFolder folder;
};

// The positions as this program holds them, to compare GPSBabel's decimals with its floats.
std::string heldPosition(const std::string& latitude, const std::string& longitude) {
    return formatFixed(float(readDouble(latitude))) + " " + formatFixed(float(readDouble(longitude)));
}

std::string heldPosition(const Itinerary& itinerary, int32_t i) {
    return formatFixed(itinerary.latitudeAt(i)) + " " + formatFixed(itinerary.longitudeAt(i));
}

// GPSBabel reports each TCX lap as a waypoint of its own, "LAP001" and so on.
bool isLapWaypoint(const CsvPoint& point) { return point.name.starts_with("LAP") && point.name.size() == 6; }

struct WrittenCase {
    const char* label;
    FormatWriter writer;
    int32_t option;
    const char* extension;
    const char* format;      // GPSBabel's
    const char* pointKind;   // -r or -t: where GPSBabel finds the route's points
    bool namedAsWaypoints;   // the named points are also waypoints (wpt, CoursePoint)
    std::string (*nameRead)(std::string_view comment);  // the name GPSBabel reads for a comment
};

// GPX names as written (control characters as blanks), which GPSBabel reads without the
// blanks at their ends.
std::string gpxNameRead(std::string_view comment) {
    std::string name(comment);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') c = ' ';
    const size_t first = name.find_first_not_of(' '), last = name.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

// The names of fillCourse's stops as a TCX CoursePoint holds them: blanks collapsed, cut to the
// schema's ten characters, no blank left at the cut.
std::string coursePointNameRead(std::string_view comment) {
    static const std::pair<std::string_view, const char*> names[] = {
        {"Les Praz-de-Chamonix", "Les Praz-d"},
        {"La Fl\xC3\xA9g\xC3\xA8re & <co>", "La Fl\xC3\xA9g\xC3\xA8re"},
        {"", ""},
        {"  Lac\t\tBlanc \xE2\x82\xAC\x01 ", "Lac Blanc"},
        {"Tr\xC3\xA9-le-Champ", "Tr\xC3\xA9-le-Cha"},
    };
    for (const auto& [written, name] : names)
        if (written == comment) return name;
    ADD_FAILURE() << "no course point name given for " << comment;
    return {};
}

const WrittenCase writtenCases[] = {
    {"Gpx11Track", writeGpx11, 0, "gpx", "gpx", "-t", true, gpxNameRead},
    {"Gpx11Route", writeGpx11, 1, "gpx", "gpx", "-r", false, gpxNameRead},
    {"Tcx", writeTcx, 0, "tcx", "gtrnctr", "-t", true, coursePointNameRead},
};

class GpsbabelReadsCoursesTest : public CourseGpsbabelTest, public testing::WithParamInterface<WrittenCase> {};

TEST_P(GpsbabelReadsCoursesTest, ThePointsAndTheNamedStops) {
    Itinerary route;
    fillCourse(route);
    const std::string ours = folder.file(std::string("course.") + GetParam().extension);
    ASSERT_EQ(GetParam().writer(ours, route, GetParam().option), 0);
    const std::vector<CsvPoint> points = pointsOf(GetParam().pointKind, GetParam().format, ours);
    ASSERT_EQ(points.size(), size_t(route.count()));
    std::vector<std::string> namedStops;
    for (int32_t i = 0; i < route.count(); ++i) {
        EXPECT_EQ(heldPosition(points[size_t(i)].latitude, points[size_t(i)].longitude), heldPosition(route, i)) << i;
        const std::string name = GetParam().nameRead(route.commentAt(i) ? route.commentAt(i) : "");
        if (!name.empty()) namedStops.push_back(heldPosition(route, i) + " " + std::string(name));
        // The route's points carry their names too, except in a TCX track, which has none (and
        // GPSBabel makes up a name for an unnamed route point).
        if (std::string(GetParam().format) == "gpx" && !name.empty()) {
            EXPECT_EQ(points[size_t(i)].name, std::string(name)) << i;
        }
    }
    if (!GetParam().namedAsWaypoints) return;
    std::vector<std::string> waypoints;
    for (const CsvPoint& point : pointsOf("-w", GetParam().format, ours))
        if (!isLapWaypoint(point)) waypoints.push_back(heldPosition(point.latitude, point.longitude) + " " + point.name);
    EXPECT_EQ(waypoints, namedStops);
}

INSTANTIATE_TEST_SUITE_P(Writers, GpsbabelReadsCoursesTest, testing::ValuesIn(writtenCases), caseLabel);

// Real files, each read here and by GPSBabel: the same points in the same order, and every
// name GPSBabel finds at a point (a TCX CoursePoint, a GPX point's name) the comment of the
// point at that position.
struct RealFileCase {
    const char* label;
    const char* file;         // in tests/fixtures/xml, copied from GPSBabel's reference folder
    const char* format;       // GPSBabel's
    const char* pointKind;    // -r, -t or -w: the kind of points this reader takes from the file
    const char* namesKind;    // where GPSBabel finds the names: -w, or the points' own (the same kind)
};

const RealFileCase realFileCases[] = {
    {"gtrnctr_readcp_tcx", "gtrnctr-readcp.tcx", "gtrnctr", "-t", "-w"},   // Garmin Training Center: 16 course points
    {"tcxdata_tcx", "tcxdata.tcx", "gtrnctr", "-t", "-w"},          // an activity
    {"kona2013_tcx", "kona2013.tcx", "gtrnctr", "-t", "-w"},         // an activity with extensions
    {"opentracks_kml", "opentracks.kml", "kml", "-t", "-w"},           // a recorder's gx:MultiTrack
    {"Placemark_Track_1_kml", "Placemark-Track-1.kml", "kml", "-t", "-w"},    // KML 2.3 Track
    {"basecamp_gpx", "basecamp.gpx", "gpx", "-r", "-r"},             // GPX 1.1 from Garmin's desktop application
    {"fitwrite_track_gpx", "fitwrite-track.gpx", "gpx", "-t", "-t"},       // GPX 1.1 track with waypoints beside it
};

class ReadsRealFilesTest : public CourseGpsbabelTest, public testing::WithParamInterface<RealFileCase> {};

TEST_P(ReadsRealFilesTest, AsGpsbabelReadsThem) {
    const std::string file = fixturePath(std::string("xml/") + GetParam().file);
    Itinerary itinerary;
    ASSERT_EQ(loadFile(file, itinerary).result, 0);
    const std::vector<CsvPoint> points = pointsOf(GetParam().pointKind, GetParam().format, file);
    ASSERT_EQ(size_t(itinerary.count()), points.size());
    for (int32_t i = 0; i < itinerary.count(); ++i)
        EXPECT_EQ(heldPosition(itinerary, i), heldPosition(points[size_t(i)].latitude, points[size_t(i)].longitude)) << i;

    if (std::string(GetParam().namesKind) == GetParam().pointKind) {
        for (int32_t i = 0; i < itinerary.count(); ++i) {
            const char* comment = itinerary.commentAt(i);
            EXPECT_EQ(comment ? comment : "", std::string(points[size_t(i)].name)) << i;
        }
        return;
    }
    std::multiset<std::string> expected, found;
    for (const CsvPoint& point : pointsOf(GetParam().namesKind, GetParam().format, file))
        if (!point.name.empty() && !isLapWaypoint(point)) expected.insert(std::string(point.name));
    for (int32_t i = 0; i < itinerary.count(); ++i)
        if (const char* comment = itinerary.commentAt(i); comment && *comment) found.insert(comment);
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(GpsbabelReference, ReadsRealFilesTest, testing::ValuesIn(realFileCases), caseLabel);

struct TokenCase {
    const char* text;
    size_t limit;
    const char* token;
};

const TokenCase tokenCases[] = {
    {"Lac Blanc", tcxCoursePointNameLimit, "Lac Blanc"},
    {"Exactly 10", tcxCoursePointNameLimit, "Exactly 10"},
    {"Eleven char", tcxCoursePointNameLimit, "Eleven cha"},
    {"Chalet de Cheserys", tcxCoursePointNameLimit, "Chalet de"},  // no blank left at the cut
    {"  a \t\r\n b  ", tcxCoursePointNameLimit, "a b"},
    {"x\x01y", tcxCoursePointNameLimit, "x y"},                      // a control character is a blank
    {"Caf\xC3\xA9 \xE2\x82\xAC", tcxCoursePointNameLimit, "Caf\xC3\xA9 \xE2\x82\xAC"},      // characters, not UTF-8 bytes
    {"\xC2\xA0non-breaking", tcxCoursePointNameLimit, "\xC2\xA0non-break"},  // not XML white space
    {" \t ", tcxCoursePointNameLimit, ""},
    {"Fifteen letters", tcxCourseNameLimit, "Fifteen letters"},
    {"Sixteen letters!", tcxCourseNameLimit, "Sixteen letters"},
};

TEST(TcxNames, AreTokensCutToTheSchemasLimits) {
    for (const TokenCase& c : tokenCases) EXPECT_EQ(tcxToken(c.text, c.limit), c.token) << c.text;
}

struct TimeCase {
    const char* text;
    bool valid;
    int64_t milliseconds;
};

const TimeCase timeCases[] = {
    {"1970-01-01T00:00:00Z", true, 0},
    {"2012-01-04T00:00:42Z", true, 1325635242000},
    {"2013-10-12T18:17:26.000Z", true, 1381601846000},
    {"2021-03-02T09:30:40.993Z", true, 1614677440993},
    {"2024-01-01T01:00:00+01:00", true, 1704067200000},
    {"2023-12-31T23:30:00-00:30", true, 1704067200000},
    {" 2024-02-29T12:00:00 ", true, 1709208000000},  // no zone: taken as UTC
    {"1969-12-31T23:59:59Z", true, -1000},
    {"2024-13-01T00:00:00Z", false, 0},
    {"2024-01-01 00:00:00Z", false, 0},
    {"2024-01-01T00:00Z", false, 0},
    {"2024-01-01T00:00:00.Z", false, 0},
    {"2024-01-01T00:00:00+0100", false, 0},
    {"2024-01-01T00:00:00Zjunk", false, 0},
    {"", false, 0},
};

TEST(TcxTimes, AreReadAsXsdDateTimes) {
    for (const TimeCase& c : timeCases) {
        int64_t milliseconds = 0;
        EXPECT_EQ(readXsdDateTime(c.text, milliseconds), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(milliseconds, c.milliseconds) << c.text;
        }
    }
}

// The times ascend strictly, also between points at one place, and the distances add up.
TEST(TcxTimes, AscendAlongTheCourse) {
    Itinerary itinerary;
    fillItinerary(itinerary, {{6.0f, 45.0f, nullptr}, {6.0f, 45.0f, nullptr}, {6.0f, 45.009f, nullptr}});
    std::tm start = fixedTime();
    const std::string document = tcxText(itinerary, timegm(&start));
    for (const char* expected : {"<Time>2026-12-26T00:00:00Z</Time>", "<Time>2026-12-26T00:00:01Z</Time>",
                                 "<Time>2026-12-26T00:03:20Z</Time>", "<DistanceMeters>1000.63</DistanceMeters>",
                                 "<TotalTimeSeconds>200</TotalTimeSeconds>"})
        EXPECT_NE(document.find(expected), std::string::npos) << expected << "\n" << document;
}

struct NoticeCase {
    int32_t points;
    int32_t option;
    bool warns;
};

const NoticeCase noticeCases[] = {
    {250, 1, false},
    {251, 1, true},
    {251, 0, false},  // a track has no such limit
};

TEST(Gpx11Notice, ARouteLongerThanGarminsLimitIsWrittenWithAWarning) {
    const int32_t row = rowForKey("gpx11");
    ASSERT_GE(row, 0);
    TemporaryFolder folder;
    for (const NoticeCase& c : noticeCases) {
        Itinerary itinerary;
        for (int32_t i = 0; i < c.points; ++i) {
            const int32_t at = itinerary.append();
            itinerary.setLongitude(at, float(i) / 1000.0f);
            itinerary.setLatitude(at, 45.0f);
        }
        const DispatchResult exported = exportFile(folder.file("long.gpx"), itinerary, size_t(row), c.option);
        EXPECT_EQ(exported.result, 0);
        EXPECT_EQ(exported.messageId, TextId::none);
        const std::vector<Loss> expected =
            c.warns ? std::vector<Loss>{{LossKind::waypointsBeyondLimit, uint64_t(c.points - gpxRoutePointLimit),
                                         uint64_t(gpxRoutePointLimit), LengthUnit::none, TextId::gpxRouteLimitReason}}
                    : std::vector<Loss>{};
        EXPECT_EQ(exported.losses, expected) << c.points << " " << c.option;
        Itinerary back;
        EXPECT_EQ(test::readAs("gpx", folder.file("long.gpx"), back), 0);
        EXPECT_EQ(back.count(), c.points);
    }
}

// The batch says so and still counts the file as converted.
TEST(Gpx11Notice, TheBatchPrintsTheWarningAndSucceeds) {
    TemporaryFolder folder;
    std::string itn;
    for (int i = 0; i < 251; ++i) itn += std::to_string(200000 + i) + "|4500000|Point|0|\r\n";
    writeBytes(folder.file("long.itn"), itn);
    const ProcessResult run = runProgram(MIROVAN_EXECUTABLE, {"LANG_ENGLISH", folder.file("long.itn"), "gpx11", "1"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "mirovan: " + folder.file("long.gpx") +
                              ": 1 waypoint beyond 250: Garmin handhelds and car units take at most 250 points in a route "
                              "(write a track, or simplify the route)\n");
    Itinerary back;
    EXPECT_EQ(test::readAs("gpx", folder.file("long.gpx"), back), 0);
    EXPECT_EQ(back.count(), 251);
}

}  // namespace
}  // namespace mirovan::test
