// OziExplorer route (.rte): a four-line header, "R," route lines and "W," point lines, fields
// ended by commas. Only the first route of a file is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// Refuses (1) a file without the header line, before adding anything.
// The file's bytes (Windows-1252, or UTF-8 which is converted) into an empty itinerary.
int32_t parseOzi(std::string_view bytes, Itinerary& itinerary);
// The option is not used.
int32_t writeOzi(const std::string& path, const Itinerary& itinerary, int32_t option);

std::string oziText(const Itinerary& itinerary);

// The "name,latitude,longitude," fields that both OziExplorer route forms put in their point
// lines. Reading sets what has its closing comma (false when memory runs out); writing drops
// the commas of the name and gives seven decimals.
bool readOziPointFields(std::string_view& fields, Itinerary& itinerary, int32_t index);
void appendOziPointFields(std::string& out, const WaypointView& waypoint);

}  // namespace mirovan
