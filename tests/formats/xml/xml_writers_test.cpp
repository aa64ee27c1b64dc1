// The GPX, KML and IGN Rando writers byte for byte, and what their documents read back as.
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <string>

#include "core/format_registry.h"
#include "formats/xml/gpx.h"
#include "formats/xml/gpx11.h"
#include "formats/xml/kml.h"
#include "formats/xml/rdn.h"
#include "formats/xml/tcx.h"
#include "formats/xml/xml_test_helpers.h"
#include "support/test_support.h"

namespace mirovan::test {
namespace {

// 2024-03-05 07:08:09: every field of the date needs its padding.
std::tm fixedTime() {
    std::tm time{};
    time.tm_year = 124;
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 7;
    time.tm_min = 8;
    time.tm_sec = 9;
    return time;
}

// Markup, commas, line breaks, a control byte, the bytes 0x80 to 0x9F, 0xA0 and 0xFE (which
// the character table leaves alone), an intermediate point without comment.
void fillSample(Itinerary& itinerary) {
    fillItinerary(itinerary,
                  {{2.2945f, 48.8583f, "Tour Eiffel, Paris", 4},
                   {2.3376f, 48.8606f, "Louvre\r\nmus\xC3\xA9" "e \x01", 1},
                   {7.262f, 43.7102f, nullptr, 1},
                   {-0.5792f, 44.8378f, "Bordeaux \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x93 \xC3\xBE \xC2\xA0 a]]>b & c", 3}},
                  "Tour & <D\xC3\xA9tours>, \xE2\x82\xAC");
}

struct WriterCase {
    const char* label;
    const char* golden;
    std::string (*text)(const Itinerary&, int32_t option);
    int32_t option;
    int waypoints;  // the first n of the sample; -1 for all of them
};

std::string gpxAtFixedTime(const Itinerary& itinerary, int32_t option) { return gpxText(itinerary, option, fixedTime()); }
std::string rdnAtFixedTime(const Itinerary& itinerary, int32_t) { return rdnText(itinerary, fixedTime()); }
std::string gpx11AtFixedTime(const Itinerary& itinerary, int32_t option) { return gpx11Text(itinerary, option, fixedTime()); }
std::string tcxAtFixedTime(const Itinerary& itinerary, int32_t) {
    std::tm start = fixedTime();
    return tcxText(itinerary, timegm(&start));
}

const WriterCase writerCases[] = {
    {"sample_gpx_gpx", "sample~gpx.gpx", gpxAtFixedTime, 0, -1},
    {"sample_remove_commas_gpx_gpx", "sample-remove-commas~gpx.gpx", gpxAtFixedTime, 1, -1},
    {"empty_gpx_gpx", "empty~gpx.gpx", gpxAtFixedTime, 0, 0},
    {"sample_kml_kml", "sample~kml.kml", kmlText, 0, -1},
    {"sample_remove_accents_kml_kml", "sample-remove-accents~kml.kml", kmlText, 1, -1},
    {"one_kml_kml", "one~kml.kml", kmlText, 0, 1},
    {"two_kml_kml", "two~kml.kml", kmlText, 0, 2},
    {"empty_kml_kml", "empty~kml.kml", kmlText, 0, 0},
    {"sample_rdn_rdn", "sample~rdn.rdn", rdnAtFixedTime, 0, -1},
    {"empty_rdn_rdn", "empty~rdn.rdn", rdnAtFixedTime, 0, 0},
    {"sample_track_gpx11_gpx", "sample-track~gpx11.gpx", gpx11AtFixedTime, 0, -1},
    {"sample_route_gpx11_gpx", "sample-route~gpx11.gpx", gpx11AtFixedTime, 1, -1},
    {"empty_gpx11_gpx", "empty~gpx11.gpx", gpx11AtFixedTime, 0, 0},
    {"sample_tcx_tcx", "sample~tcx.tcx", tcxAtFixedTime, 0, -1},
    {"empty_tcx_tcx", "empty~tcx.tcx", tcxAtFixedTime, 0, 0},
};

class XmlWriterTest : public testing::TestWithParam<WriterCase> {
protected:
    void SetUp() override {
        fillSample(itinerary);
        while (GetParam().waypoints >= 0 && itinerary.count() > GetParam().waypoints) itinerary.removeAt(itinerary.lastIndex());
    }
    Itinerary itinerary;
};

TEST_P(XmlWriterTest, WritesTheGoldenDocument) {
    expectMatchesGolden(std::string("xml/golden/") + GetParam().golden, GetParam().text(itinerary, GetParam().option));
}

TEST_P(XmlWriterTest, NumbersIgnoreACommaDecimalLocale) {
    const std::string expected = GetParam().text(itinerary, GetParam().option);
    ScopedLocale french("fr_FR.UTF-8");
    if (!french.active()) GTEST_SKIP() << "no French locale installed";
    EXPECT_EQ(describeDifference(expected, GetParam().text(itinerary, GetParam().option)), "");
}

// Each document is well-formed in the encoding it declares: it parses, and gives its points back.
TEST_P(XmlWriterTest, TheDocumentParses) {
    const std::string golden = GetParam().golden;
    Itinerary back;
    EXPECT_EQ(parseAs(golden.substr(golden.rfind('.') + 1), GetParam().text(itinerary, GetParam().option), back), 0);
    EXPECT_EQ(back.count(), itinerary.count());
}

INSTANTIATE_TEST_SUITE_P(Documents, XmlWriterTest, testing::ValuesIn(writerCases), caseLabel);

struct RoundTripCase {
    const char* label;
    const char* extension;
    test::RowReader reader;
    FormatWriter writer;
    int32_t option;
    const char* expected;  // describeItinerary of what the written file reads back as
};

const RoundTripCase roundTripCases[] = {
    // The bytes 0x80 to 0x9F come back through their character references.
    {"gpx_option0", "gpx", test::RowReader{"gpx"}, writeGpx, 0,
     "name: Tour & <D\xC3\xA9tours>, \xE2\x82\xAC\n"
     "2.294500 48.858299 4 [Tour Eiffel, Paris]\n"
     "2.337600 48.860600 1 [Louvre  mus\xC3\xA9" "e  ]\n"
     "7.262000 43.710201 1 -\n"
     "-0.579200 44.837799 3 [Bordeaux \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x93 \xC3\xBE \xC2\xA0 a]]>b & c]\n"},
    {"gpx_option1", "gpx", test::RowReader{"gpx"}, writeGpx, 1,
     "name: Tour & <D\xC3\xA9tours>, \xE2\x82\xAC\n"
     "2.294500 48.858299 4 [Tour Eiffel Paris]\n"
     "2.337600 48.860600 1 [Louvre  mus\xC3\xA9" "e  ]\n"
     "7.262000 43.710201 1 -\n"
     "-0.579200 44.837799 3 [Bordeaux \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x93 \xC3\xBE \xC2\xA0 a]]>b & c]\n"},
    // Names come back as they were (CDATA holds them as they are, a "]]>" split over two
    // sections); the route line is dropped; the route name is the file title.
    {"kml_option0", "kml", test::RowReader{"kml"}, writeKml, 0,
     "name: trip\n"
     "2.294500 48.858299 4 [Tour Eiffel, Paris]\n"
     "2.337600 48.860600 1 [Louvre  mus\xC3\xA9" "e  ]\n"
     "7.262000 43.710201 1 -\n"
     "-0.579200 44.837799 3 [Bordeaux \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x93 \xC3\xBE \xC2\xA0 a]]>b & c]\n"},
    {"kml_option1", "kml", test::RowReader{"kml"}, writeKml, 1,
     "name: trip\n"
     "2.294500 48.858299 4 [Tour Eiffel, Paris]\n"
     "2.337600 48.860600 1 [Louvre  musee  ]\n"
     "7.262000 43.710201 1 -\n"
     "-0.579200 44.837799 3 [Bordeaux \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x93 \xC3\xBE \xC2\xA0 a]]b  c]\n"},
    {"rdn_option0", "rdn", test::RowReader{"rdn"}, writeRdn, 0,
     "name: trip\n"
     "2.294500 48.858299 4 [Tour Eiffel, Paris]\n"
     "2.337600 48.860600 1 [Louvre  mus\xC3\xA9" "e  ]\n"
     "7.262000 43.710201 1 -\n"
     "-0.579200 44.837799 3 [Bordeaux \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x93 \xC3\xBE \xC2\xA0 a]]>b & c]\n"},
    // UTF-8, so the bytes 0x80 to 0x9F come back as the characters they stand for; the track
    // and the route alike carry the names.
    {"gpx11_option0", "gpx", test::RowReader{"gpx"}, writeGpx11, 0,
     "name: Tour & <D\xC3\xA9tours>, \xE2\x82\xAC\n"
     "2.294500 48.858299 4 [Tour Eiffel, Paris]\n"
     "2.337600 48.860600 1 [Louvre  mus\xC3\xA9" "e  ]\n"
     "7.262000 43.710201 1 -\n"
     "-0.579200 44.837799 3 [Bordeaux \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x93 \xC3\xBE \xC2\xA0 a]]>b & c]\n"},
    {"gpx11_option1", "gpx", test::RowReader{"gpx"}, writeGpx11, 1,
     "name: Tour & <D\xC3\xA9tours>, \xE2\x82\xAC\n"
     "2.294500 48.858299 4 [Tour Eiffel, Paris]\n"
     "2.337600 48.860600 1 [Louvre  mus\xC3\xA9" "e  ]\n"
     "7.262000 43.710201 1 -\n"
     "-0.579200 44.837799 3 [Bordeaux \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x93 \xC3\xBE \xC2\xA0 a]]>b & c]\n"},
    // Names cut to the schema's limits come back whole from the Notes, with their blanks collapsed.
    {"tcx_option0", "tcx", test::RowReader{"tcx"}, writeTcx, 0,
     "name: Tour & <D\xC3\xA9tours>, \xE2\x82\xAC\n"
     "2.294500 48.858299 4 [Tour Eiffel, Paris]\n"
     "2.337600 48.860600 1 [Louvre mus\xC3\xA9" "e]\n"
     "7.262000 43.710201 1 -\n"
     "-0.579200 44.837799 3 [Bordeaux \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x93 \xC3\xBE \xC2\xA0 a]]>b & c]\n"},
};

class XmlRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(XmlRoundTripTest, ReadsBackWhatWasWritten) {
    Itinerary itinerary;
    fillSample(itinerary);
    TemporaryFolder folder;
    const std::string path = folder.file(std::string("trip.") + GetParam().extension);
    ASSERT_EQ(GetParam().writer(path, itinerary, GetParam().option), 0);
    Itinerary back;
    EXPECT_EQ(GetParam().reader(path, back), 0);
    EXPECT_EQ(describeItinerary(back), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, XmlRoundTripTest, testing::ValuesIn(roundTripCases), caseLabel);

TEST(XmlWriterFailureTest, AFileThatCannotBeCreatedIsReported) {
    Itinerary itinerary;
    fillSample(itinerary);
    const std::string path = "/nonexistent-folder/trip";
    EXPECT_NE(writeGpx(path + ".gpx", itinerary, 0), 0);
    EXPECT_EQ(writeKml(path + ".kml", itinerary, 0), ENOENT);
    EXPECT_NE(writeRdn(path + ".rdn", itinerary, 0), 0);
    EXPECT_NE(writeGpx11(path + ".gpx", itinerary, 0), 0);
    EXPECT_NE(writeTcx(path + ".tcx", itinerary, 0), 0);
}

// Coordinates that no file should hold are still written without undefined behaviour, as the
// C library prints them.
TEST(XmlWriterFailureTest, NonFiniteCoordinatesAreWrittenAsTheCLibraryPrintsThem) {
    Itinerary itinerary;
    fillItinerary(itinerary, {{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), "x"},
                              {3.0e38f, -std::numeric_limits<float>::infinity(), "y"}});
    const std::string gpx = gpxText(itinerary, 0, fixedTime());
    EXPECT_NE(gpx.find("<rtept lat=\"inf\" lon=\"nan\">"), std::string::npos) << gpx;
    EXPECT_NE(gpx.find("<bounds minlat=\"-inf\" minlon=\"nan\" maxlat=\"inf\" maxlon=\"nan\"/>"), std::string::npos) << gpx;
    EXPECT_NE(kmlText(itinerary, 0).find("<coordinates>300000000549775575777803994281145270272.000000,-inf,0</coordinates>"),
              std::string::npos);
    EXPECT_NE(rdnText(itinerary, fixedTime()).find("<POSITION>inf,nan</POSITION>"), std::string::npos);
}

// The writers reached through the executable take "now" from SOURCE_DATE_EPOCH, in the local
// time zone for IGN Rando (Central European, spelled out so that no time-zone data is needed).
TEST(XmlBatchTest, ConversionsAreReproducibleWithSourceDateEpoch) {
    TemporaryFolder folder;
    writeBytes(folder.file("hike.rdn"), readBytes(fixturePath("xml/hike.rdn")));
    writeBytes(folder.file("route.gpx"), readBytes(fixturePath("xml/route-and-track.gpx")));
    const std::vector<std::string> environment = {"SOURCE_DATE_EPOCH=1709622489", "TZ=CET-1CEST,M3.5.0,M10.5.0/3"};
    struct Conversion {
        const char* input;
        const char* extension;
        const char* output;
        const char* golden;
    };
    for (const Conversion& c : {Conversion{"hike.rdn", "gpx", "hike.gpx", "hike~gpx.gpx"},
                                Conversion{"route.gpx", "rdn", "route.rdn", "route~rdn.rdn"},
                                Conversion{"route.gpx", "kml", "route.kml", "route~kml.kml"}}) {
        ProcessResult run = runProgram(MIROVAN_EXECUTABLE, {folder.file(c.input), c.extension}, environment);
        EXPECT_EQ(run.status, 0) << run.errors;
        expectMatchesGolden(std::string("xml/golden/") + c.golden, readBytes(folder.file(c.output)));
    }
}

}  // namespace
}  // namespace mirovan::test
