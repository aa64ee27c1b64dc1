// Comma-separated values (.csv): "longitude,latitude,comment" a line. The comment runs to the
// end of the line, commas included, and may be wrapped in double quotes (never escaped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// One line of the file (a ReadLine): the frame reads the file in pieces through it.
bool readCsvLine(std::string_view line, bool terminated, Itinerary& itinerary);
// The file's bytes (Windows-1252, or UTF-8 which is converted) into an empty itinerary.
int32_t parseCsv(std::string_view bytes, Itinerary& itinerary);
// The option is not used.
int32_t writeCsv(const std::string& path, const Itinerary& itinerary, int32_t option);

// The bytes the writer writes.
std::string csvText(const Itinerary& itinerary);

}  // namespace mirovan
