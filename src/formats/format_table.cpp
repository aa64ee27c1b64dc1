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
    {"axe", 115, readJourney, writeJourney, "autoroute", WriterOption::none, TextId::none, true},  // journeys
    {"axg", 136, readJourney, nullptr, "autoroute-gb"},
    {"ptm", 137, readJourney, nullptr, "mappoint"},
    {"est", 138, readJourney, nullptr, "streets-trips"},
    {"gdb", 139, readMapSource, nullptr, "mapsource"},           // MapSource
    {"mps", 0, readMapSource, nullptr, "mapsource-mps"},
    {"rte", 111, readPcx5, writePcx5, "pcx5"},                   // PCX5
    {"gpx", 107, readGpx, writeGpx, "gpx", WriterOption::checkBox, TextId::removeCommas},
    {"itn", 106, readTomTom, writeTomTom, "tomtom", WriterOption::splitCount},
    {"rte", 149, readOzi, writeOzi, "ozi"},                      // OziExplorer
    {"rt2", 150, readOziCe, writeOziCe, "ozice"},                // OziExplorer CE
    {"rte", 152, readMagellan, nullptr, "magellan-rte"},         // Magellan, read
    {"upt", 0, readMagellan, nullptr, "magellan-upt"},
    {"mag", 152, nullptr, writeMagellan, "magellan", WriterOption::checkBox, TextId::explorist},  // Magellan, written
    {"rte", 131, readNavigon, writeNavigon, "navigon"},          // Navigon and Mio
    {"dat", 130, readDestinator, writeDestinator, "destinator"},
    {"csv", 116, readCsv, writeCsv, "csv"},
    {"kml", 117, readKml, writeKml, "kml", WriterOption::checkBox, TextId::removeAccents},  // Google Earth
    {"bcr", 135, readBcr, writeBcr, "bcr"},                      // Marco Polo and Falk
    {"rdn", 134, readRdn, writeRdn, "rdn"},                      // IGN Rando
};

}  // namespace

std::span<const FormatEntry> formatTable() { return rows; }

}  // namespace mirovan
