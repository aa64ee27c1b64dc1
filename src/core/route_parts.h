// A route's parts taken one at a time: the batch's --route N and --parts, and whatever else
// wants one day of a hike alone.
#pragma once

#include <cstdint>
#include <vector>

#include "core/itinerary.h"

namespace mirovan {

// For each waypoint beside the route, the part whose waypoints come nearest to it (-1 when the
// route is empty). One pass over the route a waypoint beside it.
std::vector<int32_t> nearestPartOfSideWaypoints(const Itinerary& route);

// Makes `part` part p of `route` alone: its waypoints with their columns, normalised, named
// after the part (else after the route), with the waypoints beside the route whose nearest part
// it is (`nearest`, as nearestPartOfSideWaypoints gives it). 1, or 0 when p is out of range or
// memory is exhausted.
int copyPartAlone(const Itinerary& route, int32_t p, const std::vector<int32_t>& nearest, Itinerary& part);

}  // namespace mirovan
