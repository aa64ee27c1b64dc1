// OziExplorer CE route (.rt2): a header line and a datum line, "H3," route-name lines and
// short "W,name,lat,lon," point lines, fields ended by commas. The last route name wins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// Refuses (1) a file without the header line, before adding anything.
// The file's bytes (Windows-1252, or UTF-8 which is converted) into an empty itinerary.
int32_t parseOziCe(std::string_view bytes, Itinerary& itinerary);
// The option is not used.
int32_t writeOziCe(const std::string& path, const Itinerary& itinerary, int32_t option);

std::string oziCeText(const Itinerary& itinerary);

}  // namespace mirovan
