// Fitting a route to a device: reduces an itinerary to a waypoint budget, or to the fewest
// waypoints that keep its shape within a tolerance, keeping the named stops where they fit.
#pragma once

#include <cstdint>
#include <vector>

#include "core/itinerary.h"

namespace mirovan {

struct SimplifyLimits {
    int32_t maxWaypoints = 0;     // at most this many waypoints; 0: no budget
    double toleranceMetres = 0;   // keep no more than this error needs; 0: no tolerance
};

struct SimplifyOutcome {
    std::vector<int32_t> kept;        // indices of the kept waypoints, in route order
    double largestErrorMetres = 0;    // the largest cross-track error of a dropped waypoint
    bool namedWaypointsDropped = false;  // the named stops alone exceeded the budget
};

// Chooses the waypoints to keep; the itinerary is not changed. The first and the last are
// always kept (so a budget below 2 still keeps both); with no limit (both 0) every waypoint
// is. Waypoints with a non-empty comment are kept while they fit in the budget.
SimplifyOutcome chooseWaypoints(const Itinerary& itinerary, const SimplifyLimits& limits);

// Keeps only the waypoints of `outcome.kept` (order, kinds and comments kept). 1, or 0 when
// memory is exhausted or `kept` is not a strictly increasing list of indices (the itinerary
// is then unchanged).
int keepWaypoints(Itinerary& itinerary, const SimplifyOutcome& outcome);

// The shape error, in metres, of waypoint `point` dropped between the kept waypoints `from`
// and `to`: its distance to the great-circle arc from `from` to `to` (the cross-track distance
// where the point lies beside the arc, else the distance to the nearer end).
double shapeErrorMetres(const WaypointView& from, const WaypointView& to, const WaypointView& point);

// The great-circle distance between two waypoints, in metres (a coordinate that is not a
// number counts as 0).
double distanceMetres(const WaypointView& from, const WaypointView& to);

// The largest shape error of the waypoints dropped between consecutive entries of `kept`
// (strictly increasing indices into `itinerary`); 0 when nothing lies between them.
double largestShapeErrorMetres(const Itinerary& itinerary, const std::vector<int32_t>& kept);

}  // namespace mirovan
