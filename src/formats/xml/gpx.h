// GPS eXchange (.gpx): read from the route points, else the track points, else the waypoints
// of the file; a point is named by its name, else its comment, else its description. Written
// as GPX 1.0 with a single route, in ISO-8859-1 with CR LF line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// The points of the file's bytes: route points, track points and waypoints are gathered in one
// pass, and the first kind that has any is kept.
int32_t parseGpx(std::string_view bytes, Itinerary& itinerary);
// The same, with the document handed to the parser `chunkSize` bytes at a time.
int32_t parseGpxInChunks(std::string_view bytes, Itinerary& itinerary, size_t chunkSize);
// option non-zero: commas are removed from the waypoint names (not from the route name).
int32_t writeGpx(const std::string& path, const Itinerary& itinerary, int32_t option);
// The document writeGpx writes, stamped with the given UTC time.
std::string gpxText(const Itinerary& itinerary, int32_t option, const std::tm& utc);

// Shared by the GPX 1.0 and 1.1 writers. The name of part p's rte or trk: its own, else the
// route's when the route is one part (or none), else none.
std::optional<std::string_view> gpxPartName(const Itinerary& itinerary, int32_t p);
// A point's <ele> (the shortest text of the stored height) and <time> (UTC, with milliseconds
// when it has them), where it has them.
void appendGpxHeightAndTime(std::string& out, const WaypointView& w);

}  // namespace mirovan
