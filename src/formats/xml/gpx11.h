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

// Garmin handhelds and automotive units take routes of at most this many points.
inline constexpr int32_t gpxRoutePointLimit = 250;
// The warning for what writeGpx11 writes: a route longer than gpxRoutePointLimit; else none.
TextId gpx11Notice(const Itinerary& itinerary, int32_t option);

}  // namespace mirovan
