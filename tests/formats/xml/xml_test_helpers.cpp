/*
 * Turns an itinerary into text that a test can compare in one assertion, and picks the chunked
 * parser of a format from its extension. It also reduces a unicsv text to three columns per point.
 */
#include "formats/xml/xml_test_helpers.h"

#include "core/numbers.h"
#include "formats/xml/gpx.h"
#include "formats/xml/kml.h"
#include "formats/xml/rdn.h"
#include "formats/xml/tcx.h"
#include "formats/gpsbabel_support.h"

namespace mirovan::test {

std::string describeItinerary(const Itinerary& itinerary) {
    std::string out = "name: ";
    const char* name = itinerary.getName();
    out += name ? name : "-";
    out += '\n';
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        const WaypointView w = *itinerary.waypointAt(i);
        appendFixed(out, w.longitude);
        out += ' ';
        appendFixed(out, w.latitude);
        out += ' ';
        appendInt(out, w.kind);
        // A null comment gives " -" and an empty one " []", so the two stay apart in a comparison.
        out += w.comment ? " [" + std::string(*w.comment) + "]\n" : std::string(" -\n");
    }
    return out;
}

int32_t parseAs(std::string_view extension, std::string_view document, Itinerary& itinerary, size_t chunkSize) {
    if (extension == "gpx") return parseGpxInChunks(document, itinerary, chunkSize);
    if (extension == "kml") return parseKmlInChunks(document, itinerary, chunkSize);
    if (extension == "tcx") return parseTcxInChunks(document, itinerary, chunkSize);
    // An extension other than the three above, a misspelt one included, ends up at the RDN parser.
    return parseRdnInChunks(document, itinerary, chunkSize);
}

std::vector<CsvPoint> readUnicsv(const std::string& text) {
    std::vector<CsvPoint> points;
    for (Record& record : parseUnicsv(text))
        points.push_back({std::move(record["Latitude"]), std::move(record["Longitude"]), std::move(record["Name"])});
    return points;
}

}  // namespace mirovan::test
