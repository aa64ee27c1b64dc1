// Fuzz target for every parse of the format table, in memory. The first input byte picks the
// row (its remainder by the row count) and, with the input's length, one writer (its quotient
// plus half the length: the quotient alone stays below 256 / rows, fewer than the writers); the
// rest is the file's bytes, handed to the row's parse. Whatever the parse produced is then
// written by that one writer through its text function, so that odd itineraries reach every
// writer over the run without any file being created. fuzz_files.cpp covers the file frame and the file writers.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/format_registry.h"
#include "core/itinerary.h"
#include "formats/content_marks.h"
#include "formats/archive/kmz.h"
#include "formats/binary/destinator.h"
#include "formats/binary/fit.h"
#include "formats/journey/journey_writer.h"
#include "formats/text/bcr.h"
#include "formats/text/csv.h"
#include "formats/text/geojson.h"
#include "formats/text/magellan.h"
#include "formats/text/navigon.h"
#include "formats/text/ozi.h"
#include "formats/text/ozi_ce.h"
#include "formats/text/pcx5.h"
#include "formats/text/tomtom.h"
#include "formats/xml/gpx.h"
#include "formats/xml/gpx11.h"
#include "formats/xml/kml.h"
#include "formats/xml/rdn.h"
#include "formats/xml/tcx.h"

namespace {

using namespace mirovan;

// A fixed moment, so that a finding replays byte for byte.
std::tm fixedTime() {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mday = 22;
    return time;
}

// The header of a journey stream and nothing behind it: the least a template gives.
std::vector<uint8_t> templateStream() { return std::vector<uint8_t>(32, 0); }

// Every writer, by its text: the same bytes its file variant writes.
using WriteText = size_t (*)(const Itinerary&, int32_t option);
constexpr WriteText writers[] = {
    [](const Itinerary& it, int32_t) { return csvText(it).size(); },
    [](const Itinerary& it, int32_t) { return tomTomText(it).size(); },
    [](const Itinerary& it, int32_t) { return oziText(it).size(); },
    [](const Itinerary& it, int32_t) { return oziCeText(it).size(); },
    [](const Itinerary& it, int32_t) { return navigonText(it).size(); },
    [](const Itinerary& it, int32_t) { return pcx5Text(it, fixedTime()).size(); },
    [](const Itinerary& it, int32_t option) { return magellanText(it, "Route, *name*", option != 0).size(); },
    [](const Itinerary& it, int32_t) { return bcrText(it).size(); },
    [](const Itinerary& it, int32_t) { return destinatorBytes(it).size(); },
    [](const Itinerary& it, int32_t) { return fitBytes(it, 1766707200).size(); },
    [](const Itinerary& it, int32_t option) { return gpxText(it, option, fixedTime()).size(); },
    [](const Itinerary& it, int32_t option) { return kmlText(it, option).size(); },
    [](const Itinerary& it, int32_t) { return rdnText(it, fixedTime()).size(); },
    [](const Itinerary& it, int32_t option) { return gpx11Text(it, option, fixedTime()).size(); },
    [](const Itinerary& it, int32_t) { return tcxText(it, 1766707200).size(); },
    [](const Itinerary& it, int32_t option) {
        return buildJourneyStream(templateStream(), it, option ? 14u : 12u).size();
    },
    [](const Itinerary& it, int32_t option) { return kmzBytes(it, option).size(); },
    [](const Itinerary& it, int32_t) { return geoJsonText(it).size(); },
};

}  // namespace

// libgsf-1 leaks the directory entries it has read when it gives up on some damaged compound
// files (about a hundred bytes a file): the system library's fault, not a reader's. Its GLib
// allocations are the only ones here, and GLib's frames hide libgsf's from the fast unwinder.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgsf-1.so\nleak:libglib-2.0.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto table = formatTable();
    const FormatEntry& row = table[data[0] % table.size()];
    if (!row.parse) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // What standard input must show before this row's reader may take it.
    hasContentMarks(row.key, bytes.substr(0, contentMarksSpan));
    Itinerary itinerary;
    if (row.parse(bytes, itinerary) != 0) return 0;
    itinerary.normalise(false);
    const size_t writer = (data[0] / table.size() + (size >> 1)) % std::size(writers);
    writers[writer](itinerary, int32_t(size & 1));
    return 0;
}
