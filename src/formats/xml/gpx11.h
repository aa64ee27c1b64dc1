// GPX 1.1 (.gpx) as today's devices and services import it, in UTF-8: the route as one track
// of one segment (what Garmin Connect, Komoot, Strava, Wahoo and the watches take) with the
// named waypoints also as wpt, or as one rte (Garmin handhelds and automotive units, TomTom
// MyDrive). Never both for one route. Read by the GPX reader.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "core/itinerary.h"
#include "core/texts.h"

namespace mirovan {

// option 0: a track; non-zero: a route.
int32_t writeGpx11(const std::string& path, const Itinerary& itinerary, int32_t option);
// The document writeGpx11 writes, stamped with the given UTC time.
std::string gpx11Text(const Itinerary& itinerary, int32_t option, const std::tm& utc);

// Garmin handhelds and automotive units take routes of at most this many points: the points of
// a longer route are reported as beyond the limit (loss_report.h).
inline constexpr int32_t gpxRoutePointLimit = 250;

}  // namespace mirovan
