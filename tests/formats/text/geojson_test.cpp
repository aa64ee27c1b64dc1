// GeoJSON: the shapes a file may take, hostile JSON, the writer's exact text, and GPSBabel's
// geojson format on both sides (its reference files read here, Mirovan's files read by it).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "core/code_page.h"
#include "formats/format_test_support.h"
#include "formats/gpsbabel_support.h"
#include "formats/text/geojson.h"
#include "formats/text/geojson_module.h"

namespace mirovan::test {
namespace {

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string lineWith(std::string_view secondPosition) {
    return "{\"type\":\"LineString\",\"coordinates\":[[1,2]," + std::string(secondPosition) + "]}";
}

struct HostileCase {
    const char* name;
    std::string text;
    bool accepted;
    int32_t count;  // waypoints when accepted
};

// What a JSON parser must refuse (numbers it cannot hold, nesting, broken UTF-8 and escapes,
// what JSON does not allow) and the odd inputs it must take.
TEST(GeoJsonRead, RefusesWhatIsNotJsonAndTakesOddJson) {
    const HostileCase cases[] = {
        {"exponent overflow", lineWith("[1e400,2]"), false, 0},
        {"exponent underflow reads as zero", lineWith("[1e-400,2]"), true, 2},
        {"integer beyond 64 bits", lineWith("[123456789012345678901234567890,2]"), false, 0},
        {"nesting of 1100", nested(1100), false, 0},
        {"nesting of 100000", nested(100000), false, 0},
        {"invalid UTF-8 in a name", "{\"type\":\"Point\",\"coordinates\":[1,2],\"x\":\"\xC3\x28\"}", false, 0},
        {"lone surrogate escape",
         "{\"type\":\"Feature\",\"properties\":{\"name\":\"\\ud800\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[1,2]}}",
         false, 0},
        {"exponent overflow in a member no reader uses",
         "{\"type\":\"Point\",\"coordinates\":[1,2],\"x\":{\"y\":[1e400]}}", false, 0},
        {"lone surrogate escape in a key", "{\"type\":\"Point\",\"coordinates\":[1,2],\"\\udc00\":1}", false, 0},
        {"misspelt atom in a member no reader uses", "{\"type\":\"Point\",\"coordinates\":[1,2],\"x\":[nul]}", false, 0},
        {"a second value after the document", lineWith("[3,4]") + " {}", false, 0},
        {"NaN", lineWith("[NaN,2]"), false, 0},
        {"trailing comma", lineWith("[3,4],"), false, 0},
        {"leading zero", lineWith("[03,4]"), false, 0},
        {"cut short", lineWith("[3,4]").substr(0, 30), false, 0},
        {"integer beyond 64 bits in a member no reader uses",
         "{\"type\":\"Point\",\"coordinates\":[1,2],\"x\":123456789012345678901234567890}", false, 0},
        {"an exponent past 64 bits is a number, passed over as no position", lineWith("[2e19,2]"), true, 1},
        {"unknown escape in a member no reader uses", "{\"type\":\"Point\",\"coordinates\":[1,2],\"x\":\"\\q\"}", false, 0},
        {"lone second half of a surrogate in a member no reader uses",
         "{\"type\":\"Point\",\"coordinates\":[1,2],\"x\":[\"a\\udc00\"]}", false, 0},
        {"first half of a surrogate followed by no second half",
         "{\"type\":\"Point\",\"coordinates\":[1,2],\"x\":\"\\ud83d\\u0041\"}", false, 0},
        {"short \\u escape in a key", "{\"type\":\"Point\",\"coordinates\":[1,2],\"\\u00e\":1}", false, 0},
        {"a second value after a document whose type comes last",
         "{\"coordinates\":[[1,2],[3,4]],\"type\":\"LineString\"} {}", false, 0},
        {"exponent overflow in a member read once its type is known",
         "{\"coordinates\":[[1,2],[1e400,4]],\"type\":\"LineString\"}", false, 0},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF" + lineWith("[3,4]"), true, 2},
        {"duplicate keys: the first wins", "{\"type\":\"LineString\",\"type\":\"Point\",\"coordinates\":[[1,2],[3,4]]}", true, 2},
        {"JSON that is no GeoJSON", "[1,2,3]", true, 0},
        {"a number alone", "42", true, 0},
        {"empty", "", false, 0},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Itinerary itinerary;
        takeFailureReason();
        const int32_t result = parseGeoJson(c.text, itinerary);
        EXPECT_EQ(result == 0, c.accepted);
        EXPECT_EQ(itinerary.count(), c.count);
        if (!c.accepted) {
            EXPECT_EQ(takeFailureReason().rfind("JSON: ", 0), 0u);
        }
    }
}

struct ShapeCase {
    const char* name;
    const char* text;
    std::vector<ExpectedPoint> points;
    const char* routeName;
};

TEST(GeoJsonRead, TakesTheLineAndNamesItsPointsFromThePoints) {
    const ShapeCase cases[] = {
        {"collection: line, then Points naming its vertices by position",
         R"({"type":"FeatureCollection","features":[
             {"type":"Feature","properties":{"name":"Loire"},"geometry":{"type":"LineString","coordinates":[[1,2,300],[3,4],[5,6]]}},
             {"type":"Feature","properties":{"name":"Tours"},"geometry":{"type":"Point","coordinates":[3,4]}},
             {"type":"Feature","properties":{"name":"Far"},"geometry":{"type":"Point","coordinates":[9,9]}}]})",
         {{1, 2, {}}, {3, 4, "Tours"}, {5, 6, {}}}, "Loire"},
        {"Points ahead of the line name it too; comment from desc, description, cmt in turn",
         R"({"type":"FeatureCollection","features":[
             {"type":"Feature","properties":{"desc":"d","cmt":"c"},"geometry":{"type":"Point","coordinates":[1,2]}},
             {"type":"Feature","properties":{"cmt":"c","name":""},"geometry":{"type":"Point","coordinates":[5,6]}},
             {"type":"Feature","properties":{"title":"T"},"geometry":{"type":"LineString","coordinates":[[1,2],[3,4],[5,6]]}}]})",
         {{1, 2, "d"}, {3, 4, {}}, {5, 6, "c"}}, "T"},
        {"a loop: two Points at the start name its two visits",
         R"({"type":"FeatureCollection","features":[
             {"type":"Feature","properties":{"name":"out"},"geometry":{"type":"Point","coordinates":[1,2]}},
             {"type":"Feature","properties":{"name":"back"},"geometry":{"type":"Point","coordinates":[1,2]}},
             {"type":"Feature","properties":null,"geometry":{"type":"LineString","coordinates":[[1,2],[3,4],[1,2]]}}]})",
         {{1, 2, "out"}, {3, 4, {}}, {1, 2, "back"}}, ""},
        {"every point of the line named, in its order",
         R"({"type":"FeatureCollection","features":[
             {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[1,2],[3,4],[1,2]]}},
             {"type":"Feature","properties":{"name":"a"},"geometry":{"type":"Point","coordinates":[1,2]}},
             {"type":"Feature","properties":{"name":"b"},"geometry":{"type":"Point","coordinates":[3,4]}},
             {"type":"Feature","properties":{"name":"c"},"geometry":{"type":"Point","coordinates":[1,2]}}]})",
         {{1, 2, "a"}, {3, 4, "b"}, {1, 2, "c"}}, ""},
        {"as many Points as line points, out of its order",
         R"({"type":"FeatureCollection","features":[
             {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[1,2],[3,4],[1,2]]}},
             {"type":"Feature","properties":{"name":"b"},"geometry":{"type":"Point","coordinates":[3,4]}},
             {"type":"Feature","properties":{"name":"a"},"geometry":{"type":"Point","coordinates":[1,2]}},
             {"type":"Feature","properties":{"name":"c"},"geometry":{"type":"Point","coordinates":[1,2]}}]})",
         {{1, 2, "a"}, {3, 4, "b"}, {1, 2, "c"}}, ""},
        {"as many Points as line points, one off the line",
         R"({"type":"FeatureCollection","features":[
             {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[1,2],[3,4],[1,2]]}},
             {"type":"Feature","properties":{"name":"a"},"geometry":{"type":"Point","coordinates":[1,2]}},
             {"type":"Feature","properties":{"name":"x"},"geometry":{"type":"Point","coordinates":[9,9]}},
             {"type":"Feature","properties":{"name":"c"},"geometry":{"type":"Point","coordinates":[1,2]}}]})",
         {{1, 2, "a"}, {3, 4, {}}, {1, 2, "c"}}, ""},
        {"a MultiLineString's lines and a later line: the route's parts in order",
         R"({"type":"FeatureCollection","features":[
             {"type":"Feature","properties":{},"geometry":{"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[[5,6],[7,8]]]}},
             {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[9,9],[9,8]]}}]})",
         {{1, 2, {}}, {3, 4, {}}, {5, 6, {}}, {7, 8, {}}, {9, 9, {}}, {9, 8, {}}}, ""},
        {"no line: the Points are the route in file order, MultiPoint and GeometryCollection included",
         R"({"type":"FeatureCollection","name":"Stops","features":[
             {"type":"Feature","properties":{"name":"B"},"geometry":{"type":"Point","coordinates":[3,4]}},
             {"type":"Feature","properties":{"name":"A"},"geometry":{"type":"MultiPoint","coordinates":[[1,2],[0.5,0.5]]}},
             {"type":"Feature","properties":{},"geometry":null},
             {"type":"Feature","properties":{},"geometry":{"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[7,8]}]}}]})",
         {{3, 4, "B"}, {1, 2, "A"}, {0.5, 0.5, "A"}, {7, 8, {}}}, "Stops"},
        {"a bare LineString",
         R"({"type":"LineString","coordinates":[[-1.5,47.25],[2.25,48.75]]})",
         {{-1.5, 47.25, {}}, {2.25, 48.75, {}}}, ""},
        {"a lone Feature; UTF-8 names kept as they are",
         "{\"type\":\"Feature\",\"properties\":{\"name\":\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\"},"
         "\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[1,2],[3,4]]}}",
         {{1, 2, {}}, {3, 4, {}}}, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        {"keys in sorted order: the type after the members it decides on",
         R"({"features":[
             {"geometry":{"coordinates":[[1,2],[3,4]],"type":"LineString"},"properties":{"name":"Sorted"},"type":"Feature"},
             {"geometry":{"coordinates":[3,4],"type":"Point"},"properties":{"name":"Stop"},"type":"Feature"}],
            "name":"Outer","type":"FeatureCollection"})",
         {{1, 2, {}}, {3, 4, "Stop"}}, "Sorted"},
        {"a Feature's own coordinates, met before its type, are not its geometry",
         R"({"coordinates":[[5,6],[7,8]],"geometry":{"type":"LineString","coordinates":[[1,2],[3,4]]},"type":"Feature"})",
         {{1, 2, {}}, {3, 4, {}}}, ""},
        {"coordinates before their type, each read as its geometry reads them, every line in turn",
         R"({"geometries":[
             {"coordinates":[[[1,2],[3,4]],[5,5],[[5,6],[7]]],"type":"MultiLineString"},
             {"coordinates":[[9,9],[8,8]],"type":"LineString"}],"type":"GeometryCollection"})",
         {{1, 2, {}}, {3, 4, {}}, {5, 6, {}}, {9, 9, {}}, {8, 8, {}}}, ""},
        {"coordinates before their type, as Points: a MultiPoint's then a Point's",
         R"({"geometries":[{"coordinates":[[7,8],[[1,2]],[9,10,11]],"type":"MultiPoint"},{"coordinates":[1,2,3],"type":"Point"},
             {"coordinates":[[1,2],[3,4]],"type":"Point"}],"type":"GeometryCollection"})",
         {{7, 8, {}}, {9, 10, {}}, {1, 2, {}}}, ""},
        {"members read before a type that wants none of them count for nothing, and take not the line's place",
         R"({"features":[{"type":"Feature","properties":{"name":"Not"},"geometry":{"type":"LineString","coordinates":[[9,9],[8,8]]}}],
             "geometries":[{"type":"Point","coordinates":[7,7]}],"coordinates":[[6,6],[5,5]],
             "properties":{"name":"Real"},"type":"Feature","geometry":{"type":"LineString","coordinates":[[1,2],[3,4]]}})",
         {{1, 2, {}}, {3, 4, {}}}, "Real"},
        {"an object without a type gives nothing of what it holds",
         R"({"type":"FeatureCollection","features":[
             {"geometry":{"type":"LineString","coordinates":[[9,9],[8,8]]},"properties":{"name":"Untyped"}},
             {"type":"Feature","properties":{"name":"Typed"},"geometry":{"type":"LineString","coordinates":[[1,2],[3,4]]}}]})",
         {{1, 2, {}}, {3, 4, {}}}, "Typed"},
        {"escaped names unescaped: accents, quotes, a character beyond the Basic Multilingual Plane",
         R"({"type":"Feature","properties":{"name":"caf\u00e9 \"A\"\/\ud83d\ude00"},"geometry":{"type":"Point","coordinates":[1,2]}})",
         {{1, 2, "caf\xC3\xA9 \"A\"/\xF0\x9F\x98\x80"}}, ""},
        {"more Points at a position than the line visits it: the extra one names nothing",
         R"({"type":"FeatureCollection","features":[
             {"type":"Feature","properties":{"name":"a"},"geometry":{"type":"Point","coordinates":[1,2]}},
             {"type":"Feature","properties":{"name":"b"},"geometry":{"type":"Point","coordinates":[1,2]}},
             {"type":"Feature","properties":{"name":"Line"},"geometry":{"type":"LineString","coordinates":[[3,4],[1,2]]}}]})",
         {{3, 4, {}}, {1, 2, "a"}}, "Line"},
        {"positions: too short, out of range or not numbers passed over; past the second element ignored",
         R"({"type":"LineString","coordinates":[[1],[200,1],[1,-91],["1","2"],[1,2,3,4],7,[3,4]]})",
         {{1, 2, {}}, {3, 4, {}}}, ""},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Itinerary itinerary;
        ASSERT_EQ(parseGeoJson(c.text, itinerary), 0);
        expectWaypoints(itinerary, c.points);
        uint32_t length = 0;
        const char* name = itinerary.getName(&length);
        EXPECT_EQ(std::string(name ? name : "", length), c.routeName);
    }
}

struct WholeLineCase {
    const char* name;
    const char* text;
    std::vector<int32_t> partStarts;
    std::vector<std::optional<std::string>> partNames;  // when there are several parts
    std::vector<double> heights;                         // NaN: none
    std::vector<int64_t> seconds;                        // since 2024-01-01T00:00:00Z, -1: none
    std::vector<CoursePointType> types;
    std::vector<Waypoint> sides;
};

// Heights (a position's third element), times as togeojson writes them, parts and the Points
// beside the route, whatever the order of the members.
TEST(GeoJsonRead, TakesHeightsTimesPartsAndThePointsBesideTheLine) {
    constexpr double none = NAN;
    constexpr int64_t epoch = 1704067200000;  // 2024-01-01T00:00:00Z
    const auto side = [](float longitude, float latitude, const char* comment, std::optional<double> height,
                         std::optional<int64_t> seconds, CoursePointType type) {
        Waypoint w;
        w.longitude = longitude;
        w.latitude = latitude;
        if (comment) w.comment = comment;
        w.height = height;
        if (seconds) w.time = epoch + *seconds * 1000;
        w.pointType = type;
        return w;
    };
    const auto generic = CoursePointType::generic;
    const WholeLineCase cases[] = {
        {"keys sorted: the times after the geometry; a position passed over keeps the others' times",
         R"({"geometry":{"coordinates":[[6,45,100.5],[200,1],[7,46,"high"]],"type":"LineString"},
             "properties":{"coordinateProperties":{"times":["2024-01-01T00:00:00Z","2024-01-01T00:00:05Z","2024-01-01T00:00:10Z"]},
             "name":"Ride"},"type":"Feature"})",
         {0}, {}, {100.5, none}, {0, 10}, {generic, generic}, {}},
        {"two Features, two named parts; a Point on the line types it, one off it is kept beside",
         R"({"type":"FeatureCollection","features":[
             {"type":"Feature","properties":{"name":"Refuge","type":"water","time":"2024-01-01T02:00:00Z"},
              "geometry":{"type":"Point","coordinates":[8,47,1500]}},
             {"type":"Feature","properties":{"name":"Day 1"},"geometry":{"type":"LineString","coordinates":[[6,45,10],[7,46,20]]}},
             {"type":"Feature","properties":{"title":"Day 2"},"geometry":{"type":"LineString","coordinates":[[7,46,30],[7.5,46.5,40]]}},
             {"type":"Feature","properties":{"type":"Summit"},"geometry":{"type":"Point","coordinates":[7.5,46.5]}}]})",
         {0, 2}, {"Day 1", "Day 2"}, {10, 20, 30, 40}, {-1, -1, -1, -1},
         {generic, generic, generic, CoursePointType::summit},
         {side(8, 47, "Refuge", 1500, 7200, CoursePointType::water)}},
        {"coordTimes, lists of lists, for a MultiLineString; coordinateProperties wins wherever it stands",
         R"({"type":"Feature","properties":{"coordTimes":[["2024-01-01T09:00:00Z"],["2024-01-01T09:00:00Z"]],
             "coordinateProperties":{"times":[["2024-01-01T00:00:01Z",7],["2024-01-01T00:00:03Z"]]}},
             "geometry":{"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[[5,6],[7,8]]]}})",
         {0, 2}, {std::nullopt, std::nullopt}, {none, none, none, none}, {1, -1, 3, -1},
         {generic, generic, generic, generic}, {}},
        {"a line met before a type that reads it not is no part; the Feature's own line is",
         R"({"features":[{"type":"Feature","geometry":{"type":"LineString","coordinates":[[9,9],[8,8]]}}],
             "properties":{"coordTimes":["2024-01-01T00:00:04Z"]},"type":"Feature",
             "geometry":{"type":"LineString","coordinates":[[1,2,3],[3,4]]}})",
         {0}, {}, {3, none}, {4, -1}, {generic, generic}, {}},
    };
    for (const WholeLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Itinerary itinerary;
        ASSERT_EQ(parseGeoJson(c.text, itinerary), 0);
        ASSERT_EQ(size_t(itinerary.count()), c.heights.size());
        ASSERT_EQ(size_t(itinerary.partCount()), c.partStarts.size());
        for (size_t p = 0; p < c.partStarts.size(); ++p) {
            EXPECT_EQ(itinerary.partStart(int32_t(p)), c.partStarts[p]);
            if (c.partStarts.size() > 1) {
                const std::optional<std::string_view> name = itinerary.partName(int32_t(p));
                EXPECT_EQ(name ? std::optional<std::string>(*name) : std::nullopt, c.partNames[p]);
            }
        }
        for (int32_t i = 0; i < itinerary.count(); ++i) {
            SCOPED_TRACE(i);
            const std::optional<double> height = itinerary.heightAt(i);
            if (std::isnan(c.heights[size_t(i)])) EXPECT_FALSE(height);
            else EXPECT_NEAR(height.value_or(-1e9), c.heights[size_t(i)], 0.01);
            const int64_t seconds = c.seconds[size_t(i)];
            EXPECT_EQ(itinerary.timeAt(i), seconds < 0 ? std::nullopt : std::optional<int64_t>(epoch + seconds * 1000));
            EXPECT_EQ(itinerary.pointTypeAt(i), c.types[size_t(i)]);
        }
        ASSERT_EQ(size_t(itinerary.sideWaypointCount()), c.sides.size());
        for (size_t k = 0; k < c.sides.size(); ++k) {
            const Waypoint& found = *itinerary.sideWaypointAt(int32_t(k));
            const Waypoint& expected = c.sides[k];
            EXPECT_EQ(found.longitude, expected.longitude);
            EXPECT_EQ(found.latitude, expected.latitude);
            EXPECT_EQ(found.comment, expected.comment);
            EXPECT_EQ(found.height, expected.height);
            EXPECT_EQ(found.time, expected.time);
            EXPECT_EQ(found.pointType, expected.pointType);
        }
    }
}

// Collections within collections, every type after its members, as deep as the parser goes:
// the line within them all is found.
TEST(GeoJsonRead, FindsTheLineWithinDeepCollectionsWhoseTypesComeLast) {
    constexpr int levels = 400;
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"geometries":[{"coordinates":[1,2],"type":"Point"},)";
    text += R"({"coordinates":[[1,2],[3,4]],"type":"LineString"})";
    for (int i = 0; i < levels; ++i) text += R"(],"type":"GeometryCollection"})";
    Itinerary itinerary;
    ASSERT_EQ(parseGeoJson(text, itinerary), 0);
    expectWaypoints(itinerary, {{1, 2, {}}, {3, 4, {}}});
}

// A name longer than the longest text kept is cut there, at a character boundary, whether the
// file writes it plainly or with escapes.
TEST(GeoJsonRead, CutsAHugeNameAtACharacterBoundary) {
    constexpr size_t accents = geojson::textLimit / 2 + 10;
    std::string plain = "a", escaped = "a";
    for (size_t i = 0; i < accents; ++i) {
        plain += "\xC3\xA9";
        escaped += "\\u00e9";
    }
    // The limit falls within an accent's two bytes: that accent is left out whole.
    std::string expected = "a";
    for (size_t i = 0; i + 1 < geojson::textLimit / 2; ++i) expected += "\xC3\xA9";
    for (const std::string* name : {&plain, &escaped}) {
        SCOPED_TRACE(name == &plain ? "plain" : "escaped");
        const std::string text = R"({"type":"Feature","properties":{"name":")" + *name +
                                 R"("},"geometry":{"type":"Point","coordinates":[1,2]}})";
        Itinerary itinerary;
        ASSERT_EQ(parseGeoJson(text, itinerary), 0);
        ASSERT_EQ(itinerary.count(), 1);
        ASSERT_EQ(itinerary.commentLengthAt(0), expected.size());
        EXPECT_TRUE(std::string(itinerary.commentAt(0)) == expected);
    }
}

// Without the module of the walk (a broken installation), a GeoJSON file is refused with the
// loader's reason, and read again once the module is back.
TEST(GeoJsonRead, WithoutTheModuleTheReadFailsWithTheReason) {
    static constexpr const char* absent = "mirovan-geojson-absent.so";
    const std::string text = lineWith("[3,4]");
    Itinerary itinerary;
    useGeoJsonModuleForTesting(absent);
    takeFailureReason();
    EXPECT_EQ(parseGeoJson(text, itinerary), 1);
    const std::string reason = takeFailureReason();
    useGeoJsonModuleForTesting(nullptr);
    EXPECT_EQ(reason.rfind(textWith(TextId::geoJsonModuleCannotBeLoaded, ""), 0), 0u) << reason;
    EXPECT_NE(reason.find(absent), std::string::npos) << reason;
    EXPECT_EQ(itinerary.count(), 0);
    ASSERT_EQ(parseGeoJson(text, itinerary), 0);
    EXPECT_EQ(itinerary.count(), 2);
}

TEST(GeoJsonWrite, WritesTheLineThenAPointPerNamedWaypoint) {
    Itinerary route;
    fillItinerary(route, {{2.3522f, 48.8566f, "Paris \"centre\"\\"}, {-0.5f, -5.5f, nullptr}, {0.0000001f, -70.25f, ""},
                          {-1.5536f, 47.2184f, "Nantes \xC3\xA9t\xC3\xA9\r\n\x01"}},
                  "Loire \xE2\x82\xAC");
    EXPECT_EQ(geoJsonText(route),
              "{\"type\":\"FeatureCollection\",\"features\":[\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"Loire \xE2\x82\xAC\"},\"geometry\":{\"type\":\"LineString\","
              "\"coordinates\":[[2.352200,48.856602],[-0.500000,-5.500000],[0.000000,-70.250000],[-1.553600,47.218399]]}},\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"Paris \\\"centre\\\"\\\\\",\"description\":\"Paris "
              "\\\"centre\\\"\\\\\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[2.352200,48.856602]}},\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"Nantes \xC3\xA9t\xC3\xA9\\r\\n\\u0001\",\"description\":"
              "\"Nantes \xC3\xA9t\xC3\xA9\\r\\n\\u0001\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[-1.553600,47.218399]}}\n"
              "]}\n");
}

// A LineString needs two positions: a route of one point is that Point alone, none is an
// empty collection; both read back as they were.
TEST(GeoJsonWrite, ShortRoutesReadBack) {
    for (const int32_t count : {0, 1}) {
        SCOPED_TRACE(count);
        Itinerary route, back;
        if (count == 1) fillItinerary(route, {{5.5f, 45.25f, nullptr}});
        const std::string text = geoJsonText(route);
        ASSERT_EQ(parseGeoJson(text, back), 0) << text;
        EXPECT_EQ(back.count(), count);
        if (count == 1) {
            EXPECT_EQ(back.longitudeAt(0), 5.5f);
        }
    }
}

TEST(GeoJsonWrite, WritesPointsWhateverTheLocale) {
    ScopedLocale french("fr_FR.UTF-8");
    if (!french.active()) GTEST_SKIP() << "fr_FR.UTF-8 is not installed";
    Itinerary route;
    fillItinerary(route, {{2.5f, 48.25f, nullptr}, {-1e-30f, 1e30f, nullptr}});
    const std::string text = geoJsonText(route);
    EXPECT_NE(text.find("[[2.500000,48.250000],[-0.000000,1000000015047466219876688855040.000000]]"), std::string::npos)
        << text;
}

TEST(GeoJsonWrite, WhatItWritesReadsBackThroughTheTable) {
    TemporaryFolder folder;
    Itinerary route, back;
    fillSampleRoute(route);
    for (const char* name : {"route.geojson", "route.json"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(name);
        ASSERT_EQ(writeGeoJson(path, route, 0), 0);
        const DispatchResult result = loadFile(path, back);
        ASSERT_EQ(result.result, 0) << result.reason;
        ASSERT_EQ(back.count(), route.count());
        for (int32_t i = 0; i < route.count(); ++i) {
            EXPECT_NEAR(back.longitudeAt(i), route.longitudeAt(i), 1e-6);
            EXPECT_NEAR(back.latitudeAt(i), route.latitudeAt(i), 1e-6);
            const WaypointView w = *route.waypointAt(i);
            EXPECT_EQ(std::string(back.commentAt(i) ? back.commentAt(i) : ""), std::string(w.comment.value_or("")));
        }
        EXPECT_STREQ(back.getName(), "Loire, tour");
        EXPECT_EQ(back.kindAt(0), kindDeparture);
    }
}

TEST(GeoJsonRead, ADamagedFileSaysWhy) {
    TemporaryFolder folder;
    const std::string path = folder.file("cut.json");
    writeBytes(path, "{\"type\":\"LineString\",\"coordinates\":[[1,2],[3");
    Itinerary itinerary;
    const DispatchResult result = loadFile(path, itinerary);
    EXPECT_EQ(result.result, 1);
    EXPECT_EQ(result.reason.rfind("JSON: ", 0), 0u) << result.reason;
}

class GeoJsonGpsbabel : public testing::Test {
protected:
    void SetUp() override {
        if (!hasGpsbabel()) GTEST_SKIP() << "gpsbabel is not installed";
    }
    TemporaryFolder folder;
};

struct ReferenceCase {
    const char* fixture;
    const char* gpsbabelKind;  // where GPSBabel puts what Mirovan takes as the route: -r or -w
    size_t firstRecord;        // the route's first record among GPSBabel's
    int32_t count;
    const char* routeName;
};

// GPSBabel's own reference files: the first part of Mirovan's route is what GPSBabel reads as
// the first line (after a Polygon, which Mirovan does not take) or, without a line, the
// route is the waypoints.
TEST_F(GeoJsonGpsbabel, ReadsGpsbabelReferenceFilesAsGpsbabelDoes) {
    const ReferenceCase cases[] = {
        {"text/gpsbabel-geojson.geojson", "-r", 4, 2, ""},  // after the Polygon's ring of 4
        {"text/gpsbabel-wptsequence-gpx.json", "-w", 0, 1, ""},
        {"text/gpsbabel-segmented_tracks-geojson.json", "-r", 0, 23, "No Times"},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        Itinerary route;
        ASSERT_EQ(parseGeoJson(readBytes(fixturePath(c.fixture)), route), 0);
        ASSERT_EQ(route.partEnd(0), c.count);
        const std::vector<Record> records =
            asGpsbabelReadsIt(c.gpsbabelKind, "geojson", fixturePath(c.fixture), folder.file("gpsbabel.csv"));
        ASSERT_GE(records.size(), c.firstRecord + size_t(c.count));
        for (int32_t i = 0; i < c.count; ++i) {
            const Record& record = records[c.firstRecord + size_t(i)];
            // A float holds about 7 digits: near 90 degrees its step is 7.6e-6.
            EXPECT_NEAR(route.longitudeAt(i), std::stod(record.at("Longitude")), 5e-6);
            EXPECT_NEAR(route.latitudeAt(i), std::stod(record.at("Latitude")), 5e-6);
            if (std::string(c.gpsbabelKind) == "-w") {
                EXPECT_EQ(route.commentAt(i), record.at("Name"));
            }
        }
        uint32_t length = 0;
        const char* name = route.getName(&length);
        EXPECT_EQ(std::string(name ? name : "", length), c.routeName);
    }
}

// GPSBabel's unicsv shows no description equal to the name, and turns line breaks into commas:
// the names here hold neither.
TEST_F(GeoJsonGpsbabel, GpsbabelReadsWhatMirovanWrites) {
    Itinerary route;
    fillItinerary(route, {{2.3522f, 48.8566f, "Paris, France"}, {-1.5536f, 47.2184f, "Nantes \xC3\xA9t\xC3\xA9 \"Loire\" \\"},
                          {-0.5f, -5.5f, nullptr}, {-70.25f, -33.4489f, "Santiago"}},
                  "Tour");
    const std::string path = folder.file("mirovan.geojson");
    ASSERT_EQ(writeGeoJson(path, route, 0), 0);
    const std::vector<Record> line = asGpsbabelReadsIt("-r", "geojson", path, folder.file("route.csv"));
    ASSERT_EQ(line.size(), size_t(route.count()));
    for (int32_t i = 0; i < route.count(); ++i) {
        EXPECT_NEAR(std::stod(line[size_t(i)].at("Longitude")), route.longitudeAt(i), 1e-6);
        EXPECT_NEAR(std::stod(line[size_t(i)].at("Latitude")), route.latitudeAt(i), 1e-6);
    }
    const std::vector<Record> points = asGpsbabelReadsIt("-w", "geojson", path, folder.file("points.csv"));
    std::vector<std::string> expectedNames;
    for (int32_t i = 0; i < route.count(); ++i)
        if (route.commentLengthAt(i) > 0) expectedNames.push_back(route.commentAt(i));
    ASSERT_EQ(points.size(), expectedNames.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].at("Name"), expectedNames[i]);
    }
}

}  // namespace
}  // namespace mirovan::test
