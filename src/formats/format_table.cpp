// The format table: every file format the program knows, in the order readers are tried,
// filters are listed and the output-format list is filled. A row without a reader or a
// writer cannot be read or written in that format.
#include "core/format_registry.h"
#include "formats/journey/journey_reader.h"
#include "formats/journey/journey_writer.h"
#include "formats/text/csv.h"
#include "formats/text/navigon.h"
#include "formats/text/ozi.h"
#include "formats/text/ozi_ce.h"
#include "formats/text/tomtom.h"
#include "formats/text/bcr.h"
#include "formats/binary/destinator.h"
#include "formats/text/magellan.h"
#include "formats/binary/mapsource.h"
#include "formats/text/pcx5.h"
#include "formats/xml/gpx.h"
#include "formats/xml/kml.h"
#include "formats/xml/rdn.h"

namespace mirovan {
namespace {

constexpr FormatEntry rows[] = {
    // extension, filter text, reader, writer, command-line key, writer's option, its text, template
    {"axe", TextId::autorouteFilter, readJourney, writeJourney, "autoroute", WriterOption::none, TextId::none, true},  // journeys
    {"axg", TextId::autorouteGbFilter, readJourney, nullptr, "autoroute-gb"},
    {"ptm", TextId::mappointFilter, readJourney, nullptr, "mappoint"},
    {"est", TextId::streetsTripsFilter, readJourney, nullptr, "streets-trips"},
    {"gdb", TextId::mapsourceFilter, readMapSource, nullptr, "mapsource"},           // MapSource
    {"mps", TextId::none, readMapSource, nullptr, "mapsource-mps"},
    {"rte", TextId::pcx5Filter, readPcx5, writePcx5, "pcx5"},                   // PCX5
    {"gpx", TextId::gpxFilter, readGpx, writeGpx, "gpx", WriterOption::checkBox, TextId::removeCommas},
    {"itn", TextId::tomtomFilter, readTomTom, writeTomTom, "tomtom", WriterOption::splitCount},
    {"rte", TextId::oziFilter, readOzi, writeOzi, "ozi"},                      // OziExplorer
    {"rt2", TextId::oziCeFilter, readOziCe, writeOziCe, "ozice"},                // OziExplorer CE
    {"rte", TextId::magellanFilter, readMagellan, nullptr, "magellan-rte"},         // Magellan, read
    {"upt", TextId::none, readMagellan, nullptr, "magellan-upt"},
    {"mag", TextId::magellanFilter, nullptr, writeMagellan, "magellan", WriterOption::checkBox, TextId::explorist},  // Magellan, written
    {"rte", TextId::navigonFilter, readNavigon, writeNavigon, "navigon"},          // Navigon and Mio
    {"dat", TextId::destinatorFilter, readDestinator, writeDestinator, "destinator"},
    {"csv", TextId::csvFilter, readCsv, writeCsv, "csv"},
    {"kml", TextId::kmlFilter, readKml, writeKml, "kml", WriterOption::checkBox, TextId::removeAccents},  // Google Earth
    {"bcr", TextId::bcrFilter, readBcr, writeBcr, "bcr"},                      // Marco Polo and Falk
    {"rdn", TextId::rdnFilter, readRdn, writeRdn, "rdn"},                      // IGN Rando
};

}  // namespace

std::span<const FormatEntry> formatTable() { return rows; }

}  // namespace mirovan
