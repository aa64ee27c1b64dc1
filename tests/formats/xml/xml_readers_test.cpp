// The GPX, KML and IGN Rando readers on small fixtures: what each file yields, and the same
// itinerary whether the parser gets the document whole or in small chunks.
#include <gtest/gtest.h>

#include "core/format_registry.h"
#include "formats/xml/gpx.h"
#include "formats/xml/kml.h"
#include "formats/xml/rdn.h"
#include "formats/xml/tcx.h"
#include "formats/xml/xml_test_helpers.h"
#include "support/test_support.h"

namespace mirovan::test {
namespace {

struct FixtureCase {
    const char* label;
    const char* file;
    test::RowReader reader;
    const char* expected;  // describeItinerary of what the reader gives
};

const FixtureCase fixtureCases[] = {
    // The route wins over the track, and its name names it, not the waypoint before it.
    {"route_and_track_gpx", "route-and-track.gpx", test::RowReader{"gpx"},
     "name: Tour\n"
     "6.200000 45.200001 4 [Col]\n"
     "6.300000 45.299999 1 -\n"
     "6.400000 45.400002 3 -\n"},
    // No route: the track, both segments; the metadata name, whole across its entity and line
    // break; names joined across entities, CDATA and character references.
    {"track_and_waypoints_gpx", "track-and-waypoints.gpx", test::RowReader{"gpx"},
     "name: Fish & Chips\n ride\n"
     "-0.100000 51.500000 4 [Fish & Chips]\n"
     "-0.200000 51.599998 1 [A <b> \xE2\x82\xAC 5]\n"
     "-0.300000 51.700001 3 [Caf\xC3\xA9\nterrace]\n"},
    // No route, no track: the waypoints; prefixed and upper-case names, LAT and Lon, a decimal comma
    // read as 48, missing or unreadable coordinates left at 0.
    {"waypoints_only_gpx", "waypoints-only.gpx", test::RowReader{"gpx"},
     "name: Tour Eiffel\n"
     "2.294500 48.858299 4 [Tour Eiffel]\n"
     "2.500000 48.000000 1 [Decimal comma]\n"
     "3.250000 0.000000 1 [No latitude]\n"
     "1.500000 0.000000 3 -\n"},
    // The lines (a LineString, one inside a MultiGeometry) are the route, the pins beside it
    // (see KmlReading in course_formats_test.cpp).
    {"placemarks_kml", "placemarks.kml", test::RowReader{"kml"},
     "name: placemarks\n"
     "1.000000 2.000000 4 -\n"
     "3.000000 4.000000 1 -\n"
     "9.000000 9.000000 1 -\n"
     "8.000000 8.000000 3 -\n"},
    // A recorder's gx:MultiTrack (GPSBabel's reference/track/opentracks.kml): the empty
    // gx:coord of its first and last moment passed over, the Placemark's name.
    {"opentracks_kml", "opentracks.kml", test::RowReader{"kml"},
     "name: Wurmlinger Kapelle\n"
     "8.970803 48.503536 4 -\n"
     "8.970829 48.503624 3 -\n"},
    // KML 2.3's Track, without a name: the file title.
    {"Placemark_Track_1_kml", "Placemark-Track-1.kml", test::RowReader{"kml"},
     "name: Placemark-Track-1\n"
     "-122.207878 37.371914 4 -\n"
     "-122.205711 37.373287 1 -\n"
     "-122.204681 37.373940 1 -\n"
     "-122.203575 37.374630 1 -\n"
     "-122.203453 37.374706 1 -\n"
     "-122.203331 37.374779 1 -\n"
     "-122.203209 37.374859 3 -\n"},
    // A Garmin Training Center course whose CoursePoints, one of each type, sit at trackpoints
    // (GPSBabel's reference/track/gtrnctr-readcp.tcx): their Names, not their Notes.
    {"gtrnctr_readcp_tcx", "gtrnctr-readcp.tcx", test::RowReader{"tcx"},
     "name: Test CP Reading\n"
     "-16.581524 28.389956 4 [Tp Gen]\n"
     "-16.581551 28.389950 1 -\n"
     "-16.581539 28.389900 1 -\n"
     "-16.581369 28.389919 1 [Tp Sum]\n"
     "-16.581287 28.390003 1 [Tp Val]\n"
     "-16.581202 28.389984 1 [Tp Wat]\n"
     "-16.581104 28.390003 1 [Tp Foo]\n"
     "-16.581018 28.389994 1 [Tp Dan]\n"
     "-16.581051 28.389900 1 [Tp Lef]\n"
     "-16.581190 28.389910 1 [Tp Rig]\n"
     "-16.581308 28.389891 1 [Tp Str]\n"
     "-16.581438 28.389872 1 [Tp Fir]\n"
     "-16.581663 28.389881 1 [Tp 4th]\n"
     "-16.581814 28.389853 1 [Tp 3th]\n"
     "-16.581985 28.389814 1 [Tp 2nd]\n"
     "-16.582155 28.389833 1 [Tp 1st]\n"
     "-16.582199 28.389769 1 [Tp Hor]\n"
     "-16.582048 28.389776 3 [Tp Spr]\n"},
    // An activity (GPSBabel's reference/track/tcxdata.tcx): its track, named after the file.
    {"tcxdata_tcx", "tcxdata.tcx", test::RowReader{"tcx"},
     "name: tcxdata\n"
     "-105.000000 40.000000 4 -\n"
     "-105.000008 40.000099 1 -\n"
     "-105.000023 40.000198 1 -\n"
     "-105.000031 40.000301 3 -\n"},
    // windows-1252 bytes; latitude first; POSITION and DESCRIPTION_ETAPE outside a stage ignored.
    {"hike_rdn", "hike.rdn", test::RowReader{"rdn"},
     "name: hike\n"
     "2.350000 48.849998 4 [Ch\xC3\xA2teau & \xE2\x82\xAC 5]\n"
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
    // KML as the files of the field write it: a Placemark is a waypoint only where its first Point
    // holds two numbers.
    {"KmlCoordinatesWithFewerThanTwoNumbersAreNoPosition", "kml",
     "<kml><Placemark><Point><coordinates>east,north</coordinates></Point></Placemark>"
     "<Placemark><name>Longitude only</name><Point><coordinates>-122.0841</coordinates></Point></Placemark>"
     "<Placemark><Point><coordinates>5</coordinates></Point></Placemark>"
     "<Placemark><name>Pin</name><Point><coordinates>-122.0841,37.4219,0</coordinates></Point></Placemark></kml>",
     "name: -\n-122.084099 37.421902 4 [Pin]\n"},
    {"KmlANameOnlyPlacemarkWithoutAKmlRootIsNoWaypoint", "kml",
     "<Document><name>Trip</name><Placemark><name>Only a name</name></Placemark>"
     "<Placemark><name>Pin</name><Point><coordinates>3,4</coordinates></Point></Placemark>"
     "<Placemark><name>Empty point</name><Point/></Placemark>"
     "<Placemark><name>Last</name><Point><coordinates>5,6</coordinates></Point></Placemark></Document>",
     "name: -\n3.000000 4.000000 4 [Pin]\n5.000000 6.000000 3 [Last]\n"},
    {"KmlAMultiGeometryOfTwoPointsGivesTheFirst", "kml",
     "<kml><Placemark><name>Two</name><MultiGeometry><Point><coordinates>1,2</coordinates></Point>"
     "<Point><coordinates>3,4</coordinates></Point></MultiGeometry></Placemark>"
     "<Placemark><MultiGeometry><Point><coordinates>7</coordinates></Point><Point><coordinates>8,9</coordinates>"
     "</Point></MultiGeometry><name>Named after</name></Placemark></kml>",
     "name: -\n1.000000 2.000000 4 [Two]\n8.000000 9.000000 3 [Named after]\n"},
    // Location History: a day without a fix is a Placemark with an empty Track (and sometimes an
    // empty Point); the next Placemark's track is the route.
    {"KmlLocationHistorySkipsAnEmptyTrackForTheNext", "kml",
     "<?xml version='1.0' encoding='UTF-8'?>\n"
     "<kml xmlns='http://www.opengis.net/kml/2.2' xmlns:gx='http://www.google.com/kml/ext/2.2'><Document>"
     "<name>Location history</name><Placemark><name>Day one</name><Point><coordinates></coordinates></Point>"
     "<gx:Track><altitudeMode>clampToGround</altitudeMode></gx:Track></Placemark>"
     "<Placemark><name>Day two</name><gx:Track><gx:coord/></gx:Track></Placemark>"
     "<Placemark><name>Day three</name><gx:Track><altitudeMode>clampToGround</altitudeMode>"
     "<when>2024-05-01T10:00:00Z</when><gx:coord>2.35 48.85 0</gx:coord>"
     "<when>2024-05-01T10:01:00Z</when><gx:coord>2.36 48.86 0</gx:coord></gx:Track></Placemark>"
     "</Document></kml>",
     "name: Day three\n2.350000 48.849998 4 -\n2.360000 48.860001 3 -\n"},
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
     "name: Grenoble \xE2\x80\x93 Chamb\xC3\xA9ry\n5.724500 45.188499 4 -\n5.800000 45.299999 1 -\n5.917800 45.564602 3 -\n"},
    // Google Earth: the gx: extensions, a MultiGeometry of two lines, an empty line before them
    // and a second line Placemark after them.
    // Every line with points is a part of the route, in file order.
    {"KmlEveryLineWithPointsIsAPartOfTheRoute", "kml",
     "<kml xmlns='http://www.opengis.net/kml/2.2' xmlns:gx='http://www.google.com/kml/ext/2.2'><Document>"
     "<Placemark><name>Empty</name><LineString><coordinates> </coordinates></LineString></Placemark>"
     "<Placemark><name>Tour</name><gx:balloonVisibility>1</gx:balloonVisibility><MultiGeometry>"
     "<LineString><gx:altitudeMode>clampToSeaFloor</gx:altitudeMode><coordinates>1,2\t3,4,0\r\n5,6</coordinates>"
     "</LineString><LineString><coordinates>7,8 nonsense</coordinates></LineString></MultiGeometry></Placemark>"
     "<Placemark><name>Later</name><LineString><coordinates>9,9</coordinates></LineString></Placemark>"
     "</Document></kml>",
     "name: Tour\n1.000000 2.000000 4 -\n3.000000 4.000000 1 -\n5.000000 6.000000 1 -\n7.000000 8.000000 1 -\n"
     "9.000000 9.000000 3 -\n"},
    // A pin off the line is a waypoint beside the route, not the route.
    {"KmlPinsBesideALineAreBesideTheRoute", "kml",
     "<kml><Placemark><name>Line</name><LineString><coordinates>1,1 2,2</coordinates></LineString></Placemark>"
     "<Placemark><name>Pin</name><Point><coordinates>3,4</coordinates></Point></Placemark></kml>",
     "name: -\n1.000000 1.000000 4 -\n2.000000 2.000000 3 -\n"},
    // Google Earth tracks: the tracks of a MultiTrack joined, a coord without two numbers or
    // with a comma passed over, the Track's extended data ignored.
    {"KmlTheTracksOfAMultiTrackAreJoined", "kml",
     "<kml xmlns='http://www.opengis.net/kml/2.2' xmlns:gx='http://www.google.com/kml/ext/2.2'><Placemark>"
     "<name>Ride</name><gx:MultiTrack><gx:Track><when>2024-01-01T00:00:00Z</when><gx:coord>1 2 3</gx:coord>"
     "<gx:coord>\n 3\t4 </gx:coord><gx:coord>5</gx:coord><gx:coord>5,6</gx:coord><ExtendedData><SchemaData>"
     "<gx:SimpleArrayData name='hr'><gx:value>120</gx:value></gx:SimpleArrayData></SchemaData></ExtendedData>"
     "</gx:Track><gx:Track><gx:coord>7 8</gx:coord></gx:Track></gx:MultiTrack></Placemark></kml>",
     "name: Ride\n1.000000 2.000000 4 -\n3.000000 4.000000 1 -\n7.000000 8.000000 3 -\n"},
    {"KmlALineAndALaterTrackAreTwoParts", "kml",
     "<kml><Placemark><name>Line</name><LineString><coordinates>1,1 2,2</coordinates></LineString></Placemark>"
     "<Placemark><name>Track</name><Track><coord>3 3</coord></Track></Placemark></kml>",
     "name: Line\n1.000000 1.000000 4 -\n2.000000 2.000000 1 -\n3.000000 3.000000 3 -\n"},
    {"KmlPinsBesideATrackAreBesideTheRoute", "kml",
     "<kml><Placemark><gx:Track><gx:coord>3 3</gx:coord></gx:Track></Placemark>"
     "<Placemark><name>Pin</name><Point><coordinates>5,6</coordinates></Point></Placemark></kml>",
     "name: -\n3.000000 3.000000 4 -\n"},
    // TCX: a course after an activity wins; the folders' course references, the creator's and
    // the author's names and the laps' positions are not the route's.
    {"TcxTheCourseWinsOverAnActivity", "tcx",
     "<TrainingCenterDatabase xmlns='http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2'>"
     "<Folders><Courses><CourseFolder Name='C'><CourseNameRef><Id>Ref</Id></CourseNameRef></CourseFolder></Courses></Folders>"
     "<Activities><Activity Sport='Biking'><Id>2024-01-01T00:00:00Z</Id><Lap><Track><Trackpoint>"
     "<Time>2024-01-01T00:00:00Z</Time><Position><LatitudeDegrees>9</LatitudeDegrees><LongitudeDegrees>9</LongitudeDegrees>"
     "</Position></Trackpoint></Track></Lap><Creator><Name>Edge</Name></Creator></Activity></Activities>"
     "<Courses><Course><Name>Loop</Name><Lap><BeginPosition><LatitudeDegrees>7</LatitudeDegrees>"
     "<LongitudeDegrees>7</LongitudeDegrees></BeginPosition></Lap><Track>"
     "<Trackpoint><Time>2024-01-01T00:00:00Z</Time><Position><LatitudeDegrees>1</LatitudeDegrees>"
     "<LongitudeDegrees>2</LongitudeDegrees></Position></Trackpoint>"
     "<Trackpoint><Time>2024-01-01T00:00:05Z</Time><AltitudeMeters>5</AltitudeMeters></Trackpoint>"
     "<Trackpoint><Time>2024-01-01T00:00:09Z</Time><Position><LatitudeDegrees>3</LatitudeDegrees>"
     "<LongitudeDegrees>4</LongitudeDegrees></Position></Trackpoint></Track>"
     "<Creator><Name>Planner</Name></Creator></Course></Courses><Author><Name>Someone</Name></Author>"
     "</TrainingCenterDatabase>",
     "name: Loop\n2.000000 1.000000 4 -\n4.000000 3.000000 3 -\n"},
    // Course points: at their position; else at their time (a zone offset and fractions of a
    // second); one far from the track ("Near", 1.3 km off) is beside the route; two at one
    // trackpoint keep both names; Notes stand in for a missing Name and hold the whole of one cut
    // to its limit; a second course is the route's second part.
    {"TcxCoursePointsNameTheirTrackpoints", "tcx",
     "<TrainingCenterDatabase xmlns='http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v1'><Courses><Course>"
     "<Name>Col de la Croix</Name><Track>"
     "<Trackpoint><Time>2024-01-01T00:00:00Z</Time><Position><LatitudeDegrees>45</LatitudeDegrees>"
     "<LongitudeDegrees>6</LongitudeDegrees></Position></Trackpoint>"
     "<Trackpoint><Time>2024-01-01T00:01:00.5Z</Time><Position><LatitudeDegrees>45.1</LatitudeDegrees>"
     "<LongitudeDegrees>6.1</LongitudeDegrees></Position></Trackpoint>"
     "<Trackpoint><Time>2024-01-01T00:02:00Z</Time><Position><LatitudeDegrees>45.2</LatitudeDegrees>"
     "<LongitudeDegrees>6.2</LongitudeDegrees></Position></Trackpoint></Track>"
     "<Notes>Col de la Croix de Fer</Notes>"
     "<CoursePoint><Name>Start</Name><Time>2024-01-01T00:00:00Z</Time><Position><LatitudeDegrees>45</LatitudeDegrees>"
     "<LongitudeDegrees>6</LongitudeDegrees></Position><PointType>Generic</PointType></CoursePoint>"
     "<CoursePoint><Name>By time</Name><Time>2024-01-01T01:01:00.5+01:00</Time><Position><LatitudeDegrees>0</LatitudeDegrees>"
     "<LongitudeDegrees>0</LongitudeDegrees></Position><PointType>Food</PointType></CoursePoint>"
     "<CoursePoint><Name>Near</Name><Time>2025-01-01T00:00:00Z</Time><Position><LatitudeDegrees>45.19</LatitudeDegrees>"
     "<LongitudeDegrees>6.21</LongitudeDegrees></Position><PointType>Summit</PointType><Notes>A view</Notes></CoursePoint>"
     "<CoursePoint><Name>Col   de la</Name><Time>2025-01-01T00:00:00Z</Time><Position><LatitudeDegrees>45.2</LatitudeDegrees>"
     "<LongitudeDegrees>6.2</LongitudeDegrees></Position><PointType>Summit</PointType>"
     "<Notes>Col de la  Croix</Notes></CoursePoint>"
     "<CoursePoint><Name> </Name><Time>x</Time><Position><LatitudeDegrees>45.1</LatitudeDegrees>"
     "<LongitudeDegrees>6.1</LongitudeDegrees></Position><PointType>Water</PointType><Notes>Fountain</Notes></CoursePoint>"
     "</Course><Course><Name>Other</Name><Track><Trackpoint><Time>2024-01-01T00:00:00Z</Time><Position>"
     "<LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>1</LongitudeDegrees></Position></Trackpoint></Track>"
     "</Course></Courses></TrainingCenterDatabase>",
     "name: Col de la Croix de Fer\n6.000000 45.000000 4 [Start]\n6.100000 45.099998 1 [By time / Fountain]\n"
     "6.200000 45.200001 1 [Col de la Croix]\n1.000000 1.000000 3 -\n"},
    // Course points without a track are the route, in file order; one without a position is not.
    {"TcxCoursePointsWithoutATrackAreTheRoute", "tcx",
     "<TrainingCenterDatabase><Courses><Course><Name>Pins</Name>"
     "<CoursePoint><Name>A</Name><Position><LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>2</LongitudeDegrees>"
     "</Position></CoursePoint><CoursePoint><Name>No fix</Name></CoursePoint>"
     "<CoursePoint><Name>B</Name><Position><LatitudeDegrees>3</LatitudeDegrees><LongitudeDegrees>4</LongitudeDegrees>"
     "</Position></CoursePoint></Course></Courses></TrainingCenterDatabase>",
     "name: Pins\n2.000000 1.000000 4 [A]\n4.000000 3.000000 3 [B]\n"},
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
