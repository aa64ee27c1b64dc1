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
#include "formats/vendor/bcr.h"
#include "formats/vendor/destinator.h"
#include "formats/vendor/magellan.h"
#include "formats/vendor/mapsource.h"
#include "formats/vendor/pcx5.h"
#include "formats/xml/gpx.h"
#include "formats/xml/kml.h"
#include "formats/xml/rdn.h"

namespace mirovan {
namespace {

constexpr FormatEntry rows[] = {
    // extension, filter text, reader, writer, command-line key
    {"axe", 115, readJourney, writeJourney, "autoroute"},        // 0  journey documents
    {"axg", 136, readJourney, nullptr, "autoroute-gb"},          // 1
    {"ptm", 137, readJourney, nullptr, "mappoint"},              // 2
    {"est", 138, readJourney, nullptr, "streets-trips"},         // 3
    {"gdb", 139, readMapSource, nullptr, "mapsource"},           // 4  MapSource
    {"mps", 0, readMapSource, nullptr, "mapsource-mps"},         // 5
    {"rte", 111, readPcx5, writePcx5, "pcx5"},                   // 6  PCX5
    {"gpx", 107, readGpx, writeGpx, "gpx"},                      // 7
    {"itn", 106, readTomTom, writeTomTom, "tomtom"},             // 8
    {"rte", 149, readOzi, writeOzi, "ozi"},                      // 9  OziExplorer
    {"rt2", 150, readOziCe, writeOziCe, "ozice"},                // 10 OziExplorer CE
    {"rte", 152, readMagellan, nullptr, "magellan-rte"},         // 11 Magellan, read
    {"upt", 0, readMagellan, nullptr, "magellan-upt"},           // 12
    {"mag", 152, nullptr, writeMagellan, "magellan"},            // 13 Magellan, written
    {"rte", 131, readNavigon, writeNavigon, "navigon"},          // 14 Navigon and Mio
    {"dat", 130, readDestinator, writeDestinator, "destinator"}, // 15
    {"csv", 116, readCsv, writeCsv, "csv"},                      // 16
    {"kml", 117, readKml, writeKml, "kml"},                      // 17 Google Earth
    {"bcr", 135, readBcr, writeBcr, "bcr"},                      // 18 Marco Polo and Falk
    {"rdn", 134, readRdn, writeRdn, "rdn"},                      // 19 IGN Rando
};

}  // namespace

std::span<const FormatEntry> formatTable() { return rows; }

}  // namespace mirovan
