// The format table: every file format the program knows, in the order readers are tried,
// filters are listed and the output-format list is filled. A row without a reader or a
// writer cannot be read or written in that format.
#include "core/format_registry.h"
#include "formats/archive/kmz.h"
#include "formats/text/geojson.h"
#include "formats/journey/journey_reader.h"
#include "formats/journey/journey_writer.h"
#include "formats/text/csv.h"
#include "formats/text/navigon.h"
#include "formats/text/ozi.h"
#include "formats/text/ozi_ce.h"
#include "formats/text/tomtom.h"
#include "formats/text/bcr.h"
#include "formats/binary/destinator.h"
#include "formats/binary/fit.h"
#include "formats/text/magellan.h"
#include "formats/binary/mapsource.h"
#include "formats/text/pcx5.h"
#include "formats/xml/gpx.h"
#include "formats/xml/gpx11.h"
#include "formats/xml/kml.h"
#include "formats/xml/rdn.h"
#include "formats/xml/tcx.h"
#include "formats/text/line_text.h"

namespace mirovan {
namespace {

// A row without `carries` has a writer that keeps positions and names only: the dispatch
// reports the heights, times, parts and waypoints beside the route it leaves out.
constexpr FormatEntry rows[] = {
    // Journeys: the stops are normalised as they are read.
    {.extension = "axe", .filterTextId = TextId::autorouteFilter, .parse = parseJourney, .after = AfterParse::asParsed,
     .writer = writeJourney, .key = "autoroute", .usesTemplate = true},
    {.extension = "axg", .filterTextId = TextId::autorouteGbFilter, .parse = parseJourney, .after = AfterParse::asParsed,
     .key = "autoroute-gb"},
    {.extension = "ptm", .filterTextId = TextId::mappointFilter, .parse = parseJourney, .after = AfterParse::asParsed,
     .key = "mappoint"},
    {.extension = "est", .filterTextId = TextId::streetsTripsFilter, .parse = parseJourney, .after = AfterParse::asParsed,
     .key = "streets-trips"},
    // MapSource
    {.extension = "gdb", .filterTextId = TextId::mapsourceFilter, .parse = parseMapSource, .key = "mapsource"},
    {.extension = "mps", .parse = parseMapSource, .key = "mapsource-mps"},
    // PCX5: the parse normalises unless a grid ended the reading, and leaves the route unnamed.
    {.extension = "rte", .filterTextId = TextId::pcx5Filter, .parse = parsePcx5, .after = AfterParse::asParsed,
     .naming = RouteNaming::asParsed, .writer = writePcx5, .key = "pcx5"},
    {.extension = "gpx", .filterTextId = TextId::gpxFilter, .parse = parseGpx, .after = AfterParse::asParsed,
     .writer = writeGpx, .key = "gpx", .option = WriterOption::checkBox, .optionText = TextId::removeCommas,
     .carries = carriesEverything},
    // GPX 1.1, read by the row above.
    {.extension = "gpx", .filterTextId = TextId::gpx11Filter, .writer = writeGpx11, .key = "gpx11",
     .option = WriterOption::checkBox, .optionText = TextId::routeInsteadOfTrack, .carries = carriesEverything},
    // TomTom: the waypoints stay in file order, which has no departure or destination to settle.
    {.extension = "itn", .filterTextId = TextId::tomtomFilter, .parse = parseTomTom, .after = AfterParse::asParsed,
     .readLine = readTomTomLine, .writer = writeTomTom, .key = "tomtom", .option = WriterOption::splitCount,
     .outputPaths = tomTomOutputPaths},
    {.extension = "rte", .filterTextId = TextId::oziFilter, .parse = parseOzi, .writer = writeOzi, .key = "ozi"},
    {.extension = "rt2", .filterTextId = TextId::oziCeFilter, .parse = parseOziCe, .writer = writeOziCe, .key = "ozice"},
    // Magellan: read from rte and upt, written as mag.
    {.extension = "rte", .filterTextId = TextId::magellanFilter, .parse = parseMagellan, .key = "magellan-rte"},
    {.extension = "upt", .parse = parseMagellan, .key = "magellan-upt"},
    {.extension = "mag", .filterTextId = TextId::magellanFilter, .writer = writeMagellan, .key = "magellan",
     .option = WriterOption::checkBox, .optionText = TextId::explorist},
    // Navigon and Mio
    {.extension = "rte", .filterTextId = TextId::navigonFilter, .parse = parseNavigon, .readLine = readNavigonLine,
     .writer = writeNavigon, .key = "navigon"},
    {.extension = "dat", .filterTextId = TextId::destinatorFilter, .parse = parseDestinator, .writer = writeDestinator,
     .key = "destinator"},
    {.extension = "csv", .filterTextId = TextId::csvFilter, .parse = parseCsv, .readLine = readCsvLine, .writer = writeCsv,
     .key = "csv"},
    // Google Earth
    {.extension = "kml", .filterTextId = TextId::kmlFilter, .parse = parseKml, .after = AfterParse::asParsed,
     .writer = writeKml, .key = "kml", .option = WriterOption::checkBox, .optionText = TextId::removeAccents, .carries = carriesEverything},
    // Garmin Training Center courses
    {.extension = "tcx", .filterTextId = TextId::tcxFilter, .parse = parseTcx, .after = AfterParse::asParsed,
     .writer = writeTcx, .key = "tcx", .carries = carriesEverything},
    // Marco Polo and Falk
    {.extension = "bcr", .filterTextId = TextId::bcrFilter, .parse = parseBcr, .writer = writeBcr, .key = "bcr"},
    // IGN Rando
    {.extension = "rdn", .filterTextId = TextId::rdnFilter, .parse = parseRdn, .after = AfterParse::asParsed,
     .writer = writeRdn, .key = "rdn"},
    // Zipped KML
    {.extension = "kmz", .filterTextId = TextId::kmzFilter, .parse = parseKmz, .after = AfterParse::asParsed,
     .writer = writeKmz, .key = "kmz", .option = WriterOption::checkBox, .optionText = TextId::removeAccents, .carries = carriesEverything},
    {.extension = "geojson", .filterTextId = TextId::geojsonFilter, .parse = parseGeoJson,
     .parseWithRoom = parseGeoJsonWithRoom, .room = geoJsonRoom, .writer = writeGeoJson, .key = "geojson", .carries = carriesEverything},
    // GeoJSON's second extension, read only
    {.extension = "json", .parse = parseGeoJson, .parseWithRoom = parseGeoJsonWithRoom, .room = geoJsonRoom,
     .key = "geojson-json"},
    // Garmin FIT courses: a course is one route, so the dispatch says its parts are joined.
    {.extension = "fit", .filterTextId = TextId::fitFilter, .parse = parseFit, .writer = writeFit, .key = "fit",
     .carries = carriesHeights | carriesTimes | carriesSideWaypoints},
};

}  // namespace

std::span<const FormatEntry> formatTable() { return rows; }

int32_t readWithRow(const FormatEntry& row, const std::string& path, Itinerary& itinerary, size_t pieceSize) {
    if (row.readLine) return readLineFile(path, itinerary, row.readLine, row.parse, row.after, pieceSize);
    if (row.room > 0) return readFileWith(path, itinerary, row.parseWithRoom, row.after, row.naming, row.room);
    return readFileWith(path, itinerary, row.parse, row.after, row.naming);
}

}  // namespace mirovan
