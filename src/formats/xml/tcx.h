// Garmin Training Center Database (.tcx), v2 and v1 alike, for courses. Read: the first Course
// (its Name the route's, its Trackpoints that have a Position the waypoints), each CoursePoint
// naming the trackpoint at its position, else at its time, else the nearest one; a file
// without a Course gives the track of its first Activity. Written in UTF-8 as one Course: a
// Name of at most 15 characters, one Lap with the totals, one Track whose times ascend at a
// nominal pace with the cumulative distance, and a CoursePoint (at most 10 characters, type
// Generic) per named waypoint; a name cut to fit is kept whole in the Notes beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

int32_t parseTcx(std::string_view bytes, Itinerary& itinerary);
// The same, with the document handed to the parser `chunkSize` bytes at a time.
int32_t parseTcxInChunks(std::string_view bytes, Itinerary& itinerary, size_t chunkSize);
// The option is not used.
int32_t writeTcx(const std::string& path, const Itinerary& itinerary, int32_t option);
// The document writeTcx writes, its first trackpoint at `start`.
std::string tcxText(const Itinerary& itinerary, std::time_t start);

// The schema's limits on the Course and CoursePoint names, in characters.
inline constexpr size_t tcxCourseNameLimit = 15;
inline constexpr size_t tcxCoursePointNameLimit = 10;
// The pace of the made-up times, in metres a second (18 km/h).
inline constexpr double tcxNominalSpeed = 5.0;

// The text as an xsd:token of at most `limit` characters: white space and control characters
// collapsed into single blanks, none at either end, cut to the limit. Windows-1252 in and out.
std::string tcxToken(std::string_view text, size_t limit);


}  // namespace mirovan
