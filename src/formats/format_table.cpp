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

namespace mirovan {
namespace {

constexpr FormatEntry rows[] = {
    // extension, filter text, reader, its parse, writer, command-line key, writer's option, its
    // text, template, the files the writer creates (none: the path alone), what the writer keeps
    // besides positions and names (none: the dispatch reports heights, times, parts and the
    // waypoints beside the route as left out)
    {"axe", TextId::autorouteFilter, readJourney, parseJourney, writeJourney, "autoroute", WriterOption::none, TextId::none, true},  // journeys
    {"axg", TextId::autorouteGbFilter, readJourney, parseJourney, nullptr, "autoroute-gb"},
    {"ptm", TextId::mappointFilter, readJourney, parseJourney, nullptr, "mappoint"},
    {"est", TextId::streetsTripsFilter, readJourney, parseJourney, nullptr, "streets-trips"},
    {"gdb", TextId::mapsourceFilter, readMapSource, parseMapSource, nullptr, "mapsource"},  // MapSource
    {"mps", TextId::none, readMapSource, parseMapSource, nullptr, "mapsource-mps"},
    {"rte", TextId::pcx5Filter, readPcx5, parsePcx5, writePcx5, "pcx5"},  // PCX5
    {"gpx", TextId::gpxFilter, readGpx, parseGpx, writeGpx, "gpx", WriterOption::checkBox, TextId::removeCommas, false, nullptr,
     carriesEverything},
    {"gpx", TextId::gpx11Filter, nullptr, nullptr, writeGpx11, "gpx11", WriterOption::checkBox, TextId::routeInsteadOfTrack, false,
     nullptr, carriesEverything},  // read by the row above
    {"itn", TextId::tomtomFilter, readTomTom, parseTomTom, writeTomTom, "tomtom", WriterOption::splitCount, TextId::none, false,
     tomTomOutputPaths},
    {"rte", TextId::oziFilter, readOzi, parseOzi, writeOzi, "ozi"},  // OziExplorer
    {"rt2", TextId::oziCeFilter, readOziCe, parseOziCe, writeOziCe, "ozice"},  // OziExplorer CE
    {"rte", TextId::magellanFilter, readMagellan, parseMagellan, nullptr, "magellan-rte"},  // Magellan, read
    {"upt", TextId::none, readMagellan, parseMagellan, nullptr, "magellan-upt"},
    {"mag", TextId::magellanFilter, nullptr, nullptr, writeMagellan, "magellan", WriterOption::checkBox, TextId::explorist},  // Magellan, written
    {"rte", TextId::navigonFilter, readNavigon, parseNavigon, writeNavigon, "navigon"},  // Navigon and Mio
    {"dat", TextId::destinatorFilter, readDestinator, parseDestinator, writeDestinator, "destinator"},
    {"csv", TextId::csvFilter, readCsv, parseCsv, writeCsv, "csv"},
    {"kml", TextId::kmlFilter, readKml, parseKml, writeKml, "kml", WriterOption::checkBox, TextId::removeAccents},  // Google Earth
    {"tcx", TextId::tcxFilter, readTcx, parseTcx, writeTcx, "tcx"},  // Garmin Training Center courses
    {"bcr", TextId::bcrFilter, readBcr, parseBcr, writeBcr, "bcr"},  // Marco Polo and Falk
    {"rdn", TextId::rdnFilter, readRdn, parseRdn, writeRdn, "rdn"},  // IGN Rando
    {"kmz", TextId::kmzFilter, readKmz, parseKmz, writeKmz, "kmz", WriterOption::checkBox, TextId::removeAccents},  // zipped KML
    {"geojson", TextId::geojsonFilter, readGeoJson, parseGeoJson, writeGeoJson, "geojson"},  // GeoJSON
    {"json", TextId::none, readGeoJson, parseGeoJson, nullptr, "geojson-json"},  // GeoJSON's second extension, read only
    {"fit", TextId::fitFilter, readFit, parseFit, writeFit, "fit"},  // Garmin FIT courses
};

}  // namespace

std::span<const FormatEntry> formatTable() { return rows; }

}  // namespace mirovan
