// The format table: every file format the program knows, in the order readers are tried,
// filters are listed and the output-format list is filled. Rows of formats not built yet
// have no reader and no writer.
#include "core/format_registry.h"
#include "formats/text/tomtom.h"
#include "formats/xml/gpx.h"
#include "formats/xml/kml.h"
#include "formats/xml/rdn.h"

namespace mirovan {
namespace {

constexpr FormatEntry rows[] = {
    // extension, filter text, reader, writer, command-line key
    {"axe", 115, nullptr, nullptr, "autoroute"},      // 0  journey documents
    {"axg", 136, nullptr, nullptr, "autoroute-gb"},   // 1
    {"ptm", 137, nullptr, nullptr, "mappoint"},       // 2
    {"est", 138, nullptr, nullptr, "streets-trips"},  // 3
    {"gdb", 139, nullptr, nullptr, "mapsource"},      // 4  MapSource
    {"mps", 0, nullptr, nullptr, "mapsource-mps"},    // 5
    {"rte", 111, nullptr, nullptr, "pcx5"},           // 6  PCX5
    {"gpx", 107, readGpx, writeGpx, "gpx"},            // 7
    {"itn", 106, readTomTom, writeTomTom, "tomtom"},  // 8
    {"rte", 149, nullptr, nullptr, "ozi"},            // 9  OziExplorer
    {"rt2", 150, nullptr, nullptr, "ozice"},          // 10 OziExplorer CE
    {"rte", 152, nullptr, nullptr, "magellan-rte"},   // 11 Magellan, read
    {"upt", 0, nullptr, nullptr, "magellan-upt"},     // 12
    {"mag", 152, nullptr, nullptr, "magellan"},       // 13 Magellan, written
    {"rte", 131, nullptr, nullptr, "navigon"},        // 14 Navigon and Mio
    {"dat", 130, nullptr, nullptr, "destinator"},     // 15
    {"csv", 116, nullptr, nullptr, "csv"},            // 16
    {"kml", 117, readKml, writeKml, "kml"},            // 17
    {"bcr", 135, nullptr, nullptr, "bcr"},            // 18 Marco Polo and Falk
    {"rdn", 134, readRdn, writeRdn, "rdn"},            // 19 IGN Rando
};

}  // namespace

std::span<const FormatEntry> formatTable() { return rows; }

}  // namespace mirovan
