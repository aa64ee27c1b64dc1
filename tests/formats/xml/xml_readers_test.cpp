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
    const char* label;
    const char* file;
    FormatReader reader;
    const char* expected;  // describeItinerary of what the reader gives
};

const FixtureCase fixtureCases[] = {
    // The route wins over the track; the waypoint before the route names it.
    {"route_and_track_gpx", "route-and-track.gpx", readGpx,
     "name: Parking\n"
     "6.200000 45.200001 4 [Col]\n"
     "6.300000 45.299999 1 -\n"
     "6.400000 45.400002 3 -\n"},
    // No route: the track, both segments; the metadata name, whole across its entity and line
    // break; names joined across entities, CDATA and character references.
    {"track_and_waypoints_gpx", "track-and-waypoints.gpx", readGpx,
     "name: Fish & Chips\n ride\n"
     "-0.100000 51.500000 4 [Fish & Chips]\n"
     "-0.200000 51.599998 1 [A <b> \x80 5]\n"
     "-0.300000 51.700001 3 [Caf\xe9\nterrace]\n"},
    // No route, no track: the waypoints; prefixed and upper-case names, LAT and Lon, a decimal comma
    // read as 48, missing or unreadable coordinates left at 0.
    {"waypoints_only_gpx", "waypoints-only.gpx", readGpx,
     "name: Tour Eiffel\n"
     "2.294500 48.858299 4 [Tour Eiffel]\n"
     "2.500000 48.000000 1 [Decimal comma]\n"
     "3.250000 0.000000 1 [No latitude]\n"
     "1.500000 0.000000 3 -\n"},
    // Placemarks with a Point only (the LineString one, the one without geometry and the one at
    // 0,0 dropped); a Point inside MultiGeometry; a second coordinates element not read.
    {"placemarks_kml", "placemarks.kml", readKml,
     "name: placemarks\n"
     "2.352200 48.856602 4 [Gare & Buffet]\n"
     "-3.703800 40.416801 1 [Multi]\n"
     "12.496400 41.902802 1 [Prefixed &eacute;]\n"
     "0.000000 51.477901 3 -\n"},
    // windows-1252 bytes; latitude first; POSITION and DESCRIPTION_ETAPE outside a stage ignored.
    {"hike_rdn", "hike.rdn", readRdn,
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

INSTANTIATE_TEST_SUITE_P(Fixtures, XmlFixtureTest, testing::ValuesIn(fixtureCases), caseLabel);

// Documents as today's programs write them, and the corners of each reader, given inline.
struct InlineCase {
    const char* label;
    const char* extension;
    const char* document;
    const char* expected;  // describeItinerary of what the parse gives
};

const InlineCase inlineCases[] = {
    {"GpxKindsAreSetOnlyAtTheGpxEndTag", "gpx", "<route><rtept lat='1' lon='2'/><rtept lat='3' lon='4'/></route>",
     "name: -\n2.000000 1.000000 1 -\n4.000000 3.000000 1 -\n"},
    {"GpxARouteNameBeforeThePointsIsNotReplaced", "gpx",
     "<gpx><metadata><name>Meta</name></metadata><rte><name>Route</name>"
     "<rtept lat='1' lon='2'><name>P</name></rtept></rte></gpx>",
     "name: Meta\n2.000000 1.000000 4 [P]\n"},
    {"GpxOutOfRangeCoordinatesBecomeInfinities", "gpx", "<gpx><wpt lat='1e300' lon='-1e999'/></gpx>",
     "name: -\n-inf inf 4 -\n"},
    // The route wins wherever it stands; the track's name, first outside a route point, names it.
    {"GpxRouteAfterTheTrackStillWins", "gpx",
     "<gpx><trk><name>T</name><trkseg><trkpt lat='1' lon='1'><name>t</name></trkpt></trkseg></trk>"
     "<rte><rtept lat='2' lon='2'><name>r</name></rtept><rtept lat='3' lon='3'/></rte></gpx>",
     "name: T\n2.000000 2.000000 4 [r]\n3.000000 3.000000 3 -\n"},
    // A prefixed route point escapes the quick count of marks; it wins all the same.
    {"GpxPrefixedRoutePointsWinOverCountedTrackPoints", "gpx",
     "<gpx xmlns:g='urn:g'><trk><trkseg><trkpt lat='1' lon='1'/><trkpt lat='5' lon='5'/></trkseg></trk>"
     "<rte><g:rtept lat='2' lon='2'/></rte></gpx>",
     "name: -\n2.000000 2.000000 4 -\n"},
    // Without a name, the comment, else the description; a name wins wherever it stands.
    {"GpxCommentThenDescriptionStandInForAName", "gpx",
     "<gpx><wpt lat='1' lon='1'><cmt>C1</cmt><desc>D1</desc></wpt><wpt lat='2' lon='2'><desc>D2</desc></wpt>"
     "<wpt lat='3' lon='3'><desc>D3</desc><cmt>C3</cmt><name>N3</name></wpt><wpt lat='4' lon='4'/></gpx>",
     "name: N3\n1.000000 1.000000 4 [C1]\n2.000000 2.000000 1 [D2]\n3.000000 3.000000 1 [N3]\n"
     "4.000000 4.000000 3 -\n"},
    // GPX 1.1 as recording apps write it: the author's name is not the track's.
    {"GpxTheAuthorDoesNotNameTheTrack", "gpx",
     "<?xml version='1.0' encoding='UTF-8'?>\n"
     "<gpx version='1.1' creator='Recorder' xmlns='http://www.topografix.com/GPX/1/1'>\n"
     "<metadata><author><name>Jane Doe</name><email id='jane' domain='example.org'/>"
     "<link href='https://example.org'><text>Jane</text></link></author>"
     "<copyright author='Jane Doe'><year>2024</year></copyright><time>2024-05-01T08:00:00Z</time></metadata>\n"
     "<trk><name>Morning ride</name><desc>Along the river</desc><trkseg>\n"
     "<trkpt lat='45.1' lon='5.7'><ele>210</ele><time>2024-05-01T08:00:00Z</time></trkpt>\n"
     "<trkpt lat='45.2' lon='5.8'><ele>215</ele><cmt>Bridge</cmt></trkpt>\n"
     "</trkseg></trk></gpx>\n",
     "name: Morning ride\n5.700000 45.099998 4 -\n5.800000 45.200001 3 [Bridge]\n"},
    {"GpxNamesOfPeopleLinksAndRightsNameNothing", "gpx",
     "<gpx><person><name>P</name></person><copyright><name>C</name></copyright><email><name>E</name></email>"
     "<link><name>L</name></link><wpt lat='1' lon='2'><link href='x'><name>Site</name></link><cmt>Fountain</cmt>"
     "</wpt></gpx>",
     "name: -\n2.000000 1.000000 4 [Fountain]\n"},
    {"KmlCoordinatesThatAreNoNumbersLeaveThePlacemarkAtZeroAndDropped", "kml",
     "<kml><Placemark><Point><coordinates>east,north</coordinates></Point></Placemark>"
     "<Placemark><Point><coordinates>5</coordinates></Point></Placemark></kml>",
     "name: -\n5.000000 0.000000 4 -\n"},
    // A route drawn in My Maps: KML 2.2, one LineString, tuples on lines of their own.
    {"KmlALineIsTheRouteOfAFileWithoutPins", "kml",
     "<?xml version='1.0' encoding='UTF-8'?>\n"
     "<kml xmlns='http://www.opengis.net/kml/2.2'><Document><name>Week-end</name>\n"
     "<Style id='line-1267FF-5000'><LineStyle><color>ffff6712</color><width>5</width></LineStyle></Style>\n"
     "<Folder><name>Day one</name><Placemark><name>Grenoble &#8211; Chamb\xC3\xA9ry</name>"
     "<styleUrl>#line-1267FF-5000</styleUrl>\n"
     "<LineString><tessellate>1</tessellate><coordinates>\n"
     "          5.7245,45.1885,0\n          5.8,45.3\n          5.9178,45.5646,0\n"
     "        </coordinates></LineString></Placemark></Folder></Document></kml>\n",
     "name: Grenoble \x96 Chamb\xE9ry\n5.724500 45.188499 4 -\n5.800000 45.299999 1 -\n5.917800 45.564602 3 -\n"},
    // Google Earth: the gx: extensions, a MultiGeometry of two lines, an empty line before them
    // and a second line Placemark after them.
    {"KmlTheFirstPlacemarkWithLinePointsGivesTheRoute", "kml",
     "<kml xmlns='http://www.opengis.net/kml/2.2' xmlns:gx='http://www.google.com/kml/ext/2.2'><Document>"
     "<Placemark><name>Empty</name><LineString><coordinates> </coordinates></LineString></Placemark>"
     "<Placemark><name>Tour</name><gx:balloonVisibility>1</gx:balloonVisibility><MultiGeometry>"
     "<LineString><gx:altitudeMode>clampToSeaFloor</gx:altitudeMode><coordinates>1,2\t3,4,0\r\n5,6</coordinates>"
     "</LineString><LineString><coordinates>7,8 nonsense</coordinates></LineString></MultiGeometry></Placemark>"
     "<Placemark><name>Later</name><LineString><coordinates>9,9</coordinates></LineString></Placemark>"
     "</Document></kml>",
     "name: Tour\n1.000000 2.000000 4 -\n3.000000 4.000000 1 -\n5.000000 6.000000 1 -\n7.000000 8.000000 3 -\n"},
    {"KmlPinsWinOverALine", "kml",
     "<kml><Placemark><name>Line</name><LineString><coordinates>1,1 2,2</coordinates></LineString></Placemark>"
     "<Placemark><name>Pin</name><Point><coordinates>3,4</coordinates></Point></Placemark></kml>",
     "name: -\n3.000000 4.000000 4 [Pin]\n"},
    {"RdnKindsAreSetOnlyAtTheRandonneeEndTag", "rdn",
     "<HIKE><ETAPE><POSITION>1,2</POSITION></ETAPE><ETAPE/></HIKE>",
     "name: -\n2.000000 1.000000 1 -\n0.000000 0.000000 1 -\n"},
};

class XmlInlineTest : public testing::TestWithParam<InlineCase> {};

TEST_P(XmlInlineTest, ReadsTheExpectedItineraryWholeAndInChunks) {
    for (size_t chunk : {size_t(1) << 24, size_t(1), size_t(3), size_t(7)}) {
        Itinerary itinerary;
        EXPECT_EQ(parseAs(GetParam().extension, GetParam().document, itinerary, chunk), 0) << "chunks of " << chunk;
        EXPECT_EQ(describeItinerary(itinerary), GetParam().expected) << "chunks of " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, XmlInlineTest, testing::ValuesIn(inlineCases),
                         caseLabel);

}  // namespace
}  // namespace mirovan::test
