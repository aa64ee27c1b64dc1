// Interoperability with GPSBabel, both ways: it reads the GPX and KML documents written here,
// and the readers here read what it writes. Its unicsv format, plain comma-separated text in
// UTF-8, is the neutral side of each conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/character_table.h"
#include "core/code_page.h"
#include "core/format_registry.h"
#include "core/numbers.h"
#include "formats/xml/gpx.h"
#include "formats/xml/kml.h"
#include "formats/xml/xml_test_helpers.h"
#include "support/test_support.h"

namespace mirovan::test {
namespace {


// Accented letters, an ampersand, the euro sign (0x80, outside ISO-8859-1), both hemispheres.
void fillRoute(Itinerary& itinerary) {
    fillItinerary(itinerary,
                  {{6.92765f, 45.93038f, "Les Praz", 4},
                   {-1.89472f, 45.95861f, "La Fl\xC3\xA9g\xC3\xA8re & co", 1},
                   {151.25f, -33.5f, "Caf\xC3\xA9 \xE2\x82\xAC 5", 3}},
                  "Randonn\xC3\xA9" "e");
}

class GpsbabelTest : public testing::Test {
protected:
    void SetUp() override {
        if (!hasGpsbabel()) GTEST_SKIP() << "gpsbabel is not installed";
    }
    ProcessResult convert(const std::vector<std::string>& arguments) {
        ProcessResult run = runProgram(gpsbabelPath(), arguments);
        EXPECT_EQ(run.status, 0) << run.errors;
        return run;
    }
    TemporaryFolder folder;
};

struct WrittenCase {
    const char* label;
    const char* extension;
    FormatWriter writer;
    int32_t option;
    bool asRoute;  // gpsbabel reads a route (-r), else waypoints
    std::string (*expectedName)(const std::string& comment);  // what gpsbabel reads as the name
};

std::string asWritten(const std::string& comment) { return comment; }
std::string inPlainForm(const std::string& comment) { return replaceCharactersCopy(comment, 1); }

const WrittenCase writtenCases[] = {
    {"gpx_option0", "gpx", writeGpx, 0, true, asWritten},
    {"kml_option0", "kml", writeKml, 0, false, asWritten},
    {"kml_option1", "kml", writeKml, 1, false, inPlainForm},
};

class GpsbabelReadsTest : public GpsbabelTest, public testing::WithParamInterface<WrittenCase> {};

TEST_P(GpsbabelReadsTest, ThePointsAndNamesWrittenHere) {
    Itinerary route;
    fillRoute(route);
    const std::string ours = folder.file(std::string("route.") + GetParam().extension);
    ASSERT_EQ(GetParam().writer(ours, route, GetParam().option), 0);
    std::vector<std::string> arguments = {"-i", GetParam().extension, "-f", ours, "-o", "unicsv", "-F", "-"};
    if (GetParam().asRoute) arguments.insert(arguments.begin(), "-r");
    std::vector<CsvPoint> points = readUnicsv(convert(arguments).out);
    ASSERT_EQ(points.size(), size_t(route.count()));
    for (int32_t i = 0; i < route.count(); ++i) {
        EXPECT_EQ(points[i].latitude, formatFixed(route.latitudeAt(i))) << i;
        EXPECT_EQ(points[i].longitude, formatFixed(route.longitudeAt(i))) << i;
        EXPECT_EQ(points[i].name, GetParam().expectedName(route.commentAt(i))) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, GpsbabelReadsTest, testing::ValuesIn(writtenCases),
                         caseLabel);

struct ReadCase {
    const char* label;
    const char* extension;
    test::RowReader reader;
    const char* routeName;  // gpx: the first name outside a route point, the first waypoint's; kml: the file title
};

const ReadCase readCases[] = {
    {"gpx", "gpx", test::RowReader{"gpx"}, "Les Praz"},
    {"kml", "kml", test::RowReader{"kml"}, "theirs"},
};

class ReadsGpsbabelTest : public GpsbabelTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadsGpsbabelTest, ThePointsAndNamesItWrites) {
    const std::string source =
        "No,Latitude,Longitude,Name\n"
        "1,45.930380,6.927650,\"Les Praz\"\n"
        "2,45.958610,-1.894720,\"La Fl\xC3\xA9g\xC3\xA8re & co\"\n"
        "3,-33.500000,151.250000,\"Caf\xC3\xA9 \xE2\x82\xAC 5\"\n";
    writeBytes(folder.file("source.csv"), source);
    const std::string theirs = folder.file(std::string("theirs.") + GetParam().extension);
    convert({"-i", "unicsv", "-f", folder.file("source.csv"), "-o", GetParam().extension, "-F", theirs});

    Itinerary itinerary;
    ASSERT_EQ(GetParam().reader(theirs, itinerary), 0);
    std::vector<CsvPoint> expected = readUnicsv(source);
    ASSERT_EQ(itinerary.count(), int32_t(expected.size()));
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        EXPECT_EQ(formatFixed(itinerary.latitudeAt(i)), formatFixed(float(readDouble(expected[i].latitude)))) << i;
        EXPECT_EQ(formatFixed(itinerary.longitudeAt(i)), formatFixed(float(readDouble(expected[i].longitude)))) << i;
        EXPECT_STREQ(itinerary.commentAt(i), std::string(expected[i].name).c_str()) << i;
    }
    EXPECT_STREQ(itinerary.getName(), GetParam().routeName);
}

INSTANTIATE_TEST_SUITE_P(Formats, ReadsGpsbabelTest, testing::ValuesIn(readCases), caseLabel);

}  // namespace
}  // namespace mirovan::test
