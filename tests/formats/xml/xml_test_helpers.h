// Helpers of the XML format tests: an itinerary as comparable text, and the frame run on a
// document of a given format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/itinerary.h"
#include "formats/xml/sax_frame.h"

namespace mirovan::test {

// "name: <name or ->" then a line "longitude latitude kind comment" per waypoint (six
// decimals; "-" for an absent comment, the comment's bytes in brackets otherwise).
std::string describeItinerary(const Itinerary& itinerary);

// Parses `document` as the format named by `extension` (gpx, kml, rdn, tcx), fed `chunkSize` bytes
// at a time; no file, so no file-title fallback.
int32_t parseAs(std::string_view extension, std::string_view document, Itinerary& itinerary,
                size_t chunkSize = xmlChunkSize);

// A point of GPSBabel's unicsv output (plain comma-separated UTF-8), as written.
struct CsvPoint {
    std::string latitude, longitude, name;  // decimal text, UTF-8
};
// The points of a unicsv text, by the names of its header's columns.
std::vector<CsvPoint> readUnicsv(const std::string& text);

}  // namespace mirovan::test
