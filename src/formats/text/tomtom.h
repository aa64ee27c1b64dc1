// TomTom itinerary (.itn): one waypoint a line, "lon|lat|comment|kind|" with coordinates in
// whole 0.00001 degrees, lines ended by a line feed alone. No header, no route name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/itinerary.h"

namespace mirovan {

// One line of the file (a ReadLine): the frame reads the file in pieces through it.
bool readTomTomLine(std::string_view line, bool terminated, Itinerary& itinerary);
// The file's bytes (Windows-1252, or UTF-8 which is converted) into an empty itinerary.
int32_t parseTomTom(std::string_view bytes, Itinerary& itinerary);
// option: the split count; 0 (or a count of at least the route's length) writes one file,
// otherwise parts Trip_1.itn, Trip_2.itn ... overlapping by one waypoint.
int32_t writeTomTom(const std::string& path, const Itinerary& itinerary, int32_t option);
int32_t writeTomTomFile(const std::string& path, const Itinerary& itinerary);

// The bytes of the single-file form.
std::string tomTomText(const Itinerary& itinerary);
// How many parts writeTomTom writes for a route of `waypoints` with split count `option`: 0
// when it writes the one file of `path` itself (a count of 0 or 1, negative, or of at least the
// route's length), else the number of parts, each after the first bringing `option - 1` new
// waypoints.
int32_t tomTomPartCount(int32_t waypoints, int32_t option);
// The path of split part `part` (from 1): "_<part>" before the path's last dot.
std::string tomTomPartPath(const std::string& path, int part);
// Every file writeTomTom creates: the parts, else the path alone.
std::vector<std::string> tomTomOutputPaths(const std::string& path, int32_t waypoints, int32_t option);

}  // namespace mirovan
