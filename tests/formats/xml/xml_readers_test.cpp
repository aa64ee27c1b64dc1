// The GPX, KML and IGN Rando readers on small fixtures: what each file yields, and the same
// itinerary whether the parser gets the document whole or in small chunks.
#include <gtest/gtest.h>

#include "core/format_registry.h"
#include "formats/xml/gpx.h"
#include "formats/xml/kml.h"
#include "formats/xml/rdn.h"
#include "formats/xml/xml_test_helpers.h"
#include "support/test_support.h"

namespace mirovan::test {
namespace {

struct FixtureCase {
    const char* file;
    FormatReader reader;
    const char* expected;  // describeItinerary of what the reader gives
};

const FixtureCase fixtureCases[] = {
    // The route wins over the track; the waypoint before the route names it.
    {"route-and-track.gpx", readGpx,
     "name: Parking\n"
     "6.200000 45.200001 4 [Col]\n"
     "6.300000 45.299999 1 -\n"
     "6.400000 45.400002 3 -\n"},
    // No route: the track, both segments; the metadata name, whole across its entity and line
    // break; names joined across entities, CDATA and character references.
    {"track-and-waypoints.gpx", readGpx,
     "name: Fish & Chips\n ride\n"
     "-0.100000 51.500000 4 [Fish & Chips]\n"
     "-0.200000 51.599998 1 [A <b> \x80 5]\n"
     "-0.300000 51.700001 3 [Caf\xe9\nterrace]\n"},
    // Waypoints after three passes; prefixed and upper-case names, LAT and Lon, a decimal comma
    // read as 48, missing or unreadable coordinates left at 0.
    {"waypoints-only.gpx", readGpx,
     "name: Tour Eiffel\n"
     "2.294500 48.858299 4 [Tour Eiffel]\n"
     "2.500000 48.000000 1 [Decimal comma]\n"
     "3.250000 0.000000 1 [No latitude]\n"
     "1.500000 0.000000 3 -\n"},
    // Placemarks with a Point only (the LineString one, the one without geometry and the one at
    // 0,0 dropped); a Point inside MultiGeometry; a second coordinates element not read.
    {"placemarks.kml", readKml,
     "name: placemarks\n"
     "2.352200 48.856602 4 [Gare & Buffet]\n"
     "-3.703800 40.416801 1 [Multi]\n"
     "12.496400 41.902802 1 [Prefixed &eacute;]\n"
     "0.000000 51.477901 3 -\n"},
    // windows-1252 bytes; latitude first; POSITION and DESCRIPTION_ETAPE outside a stage ignored.
    {"hike.rdn", readRdn,
     "name: hike\n"
     "2.350000 48.849998 4 [Ch\xe2teau & \x80 5]\n"
     "2.400000 48.900002 1 -\n"
     "2.500000 49.000000 3 [Fin]\n"},
};

class XmlFixtureTest : public testing::TestWithParam<FixtureCase> {};

TEST_P(XmlFixtureTest, ReadsTheExpectedItinerary) {
    Itinerary itinerary;
    EXPECT_EQ(GetParam().reader(fixturePath(std::string("xml/") + GetParam().file), itinerary), 0);
    EXPECT_EQ(describeItinerary(itinerary), GetParam().expected);
}

TEST_P(XmlFixtureTest, SmallChunksGiveTheSameItinerary) {
    const std::string file = GetParam().file;
    const std::string document = readBytes(fixturePath("xml/" + file));
    const std::string extension = file.substr(file.rfind('.') + 1);
    Itinerary whole;
    ASSERT_EQ(parseAs(extension, document, whole), 0);
    for (size_t chunk : {1, 2, 3, 7, 64}) {
        Itinerary pieces;
        EXPECT_EQ(parseAs(extension, document, pieces, chunk), 0) << "chunks of " << chunk;
        EXPECT_EQ(describeItinerary(pieces), describeItinerary(whole)) << "chunks of " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XmlFixtureTest, testing::ValuesIn(fixtureCases),
                         [](const testing::TestParamInfo<FixtureCase>& parameter) { return parameterName(parameter.param.file); });

TEST(GpxReaderTest, KindsAreSetOnlyAtTheGpxEndTag) {
    Itinerary itinerary;
    EXPECT_EQ(parseAs("gpx", "<route><rtept lat='1' lon='2'/><rtept lat='3' lon='4'/></route>", itinerary), 0);
    EXPECT_EQ(describeItinerary(itinerary), "name: -\n2.000000 1.000000 1 -\n4.000000 3.000000 1 -\n");
}

TEST(GpxReaderTest, ARouteNameBeforeThePointsIsNotReplaced) {
    Itinerary itinerary;
    EXPECT_EQ(parseAs("gpx",
                      "<gpx><metadata><name>Meta</name></metadata><rte><name>Route</name>"
                      "<rtept lat='1' lon='2'><name>P</name></rtept></rte></gpx>",
                      itinerary),
              0);
    EXPECT_EQ(describeItinerary(itinerary), "name: Meta\n2.000000 1.000000 4 [P]\n");
}

TEST(GpxReaderTest, OutOfRangeCoordinatesBecomeInfinities) {
    Itinerary itinerary;
    EXPECT_EQ(parseAs("gpx", "<gpx><wpt lat='1e300' lon='-1e999'/></gpx>", itinerary), 0);
    EXPECT_EQ(describeItinerary(itinerary), "name: -\n-inf inf 4 -\n");
}

TEST(RdnReaderTest, KindsAreSetOnlyAtTheRandonneeEndTag) {
    Itinerary itinerary;
    EXPECT_EQ(parseAs("rdn", "<HIKE><ETAPE><POSITION>1,2</POSITION></ETAPE><ETAPE/></HIKE>", itinerary), 0);
    EXPECT_EQ(describeItinerary(itinerary), "name: -\n2.000000 1.000000 1 -\n0.000000 0.000000 1 -\n");
}

TEST(KmlReaderTest, CoordinatesThatAreNoNumbersLeaveThePlacemarkAtZeroAndDropped) {
    Itinerary itinerary;
    EXPECT_EQ(parseAs("kml",
                      "<kml><Placemark><Point><coordinates>east,north</coordinates></Point></Placemark>"
                      "<Placemark><Point><coordinates>5</coordinates></Point></Placemark></kml>",
                      itinerary),
              0);
    EXPECT_EQ(describeItinerary(itinerary), "name: -\n5.000000 0.000000 4 -\n");
}

}  // namespace
}  // namespace mirovan::test
