// What the course formats (FIT, TCX) and the formats that keep times share about a route's
// times, its waypoints beside the route and its heights: the times a course gives its points
// (the route's own, made up only where it has none, never going backwards), the route point
// nearest to a waypoint beside it, and the UTC time as xsd:dateTime text.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/itinerary.h"

namespace mirovan {

inline constexpr int64_t noCourseTime = std::numeric_limits<int64_t>::min();

// A waypoint beside the route goes into a course as a course point at its nearest route point
// when it lies within this many metres of it; further, it is left out.
inline constexpr double coursePointReachMetres = 50.0;
// A course point read within this many metres of its nearest route point names that point;
// further, it is a waypoint beside the route.
inline constexpr double onRouteMetres = 25.0;

// The time of each point of a route that has times (UTC milliseconds), for a course whose
// times must ascend: the route's own time where the point has one (raised to the time before
// when it would go back), else made up from the nearest timed point before it at `speed`
// metres a second along `metres` (each point's cumulative distance), at least a second after
// it; the points before the first time count back from it the same way. A time outside
// `earliest` .. `latest` (what the format can hold) counts as none.
std::vector<int64_t> courseTimes(const Itinerary& itinerary, const std::vector<double>& metres, double speed,
                                 int64_t earliest = std::numeric_limits<int64_t>::min() + 1,
                                 int64_t latest = std::numeric_limits<int64_t>::max());

// The index of the route point nearest to `waypoint` (on the sphere), and its distance in
// metres; -1 for an empty route. Linear: for the few waypoints beside a route.
struct NearestPoint {
    int32_t index = -1;
    double metres = 0.0;
};
NearestPoint nearestRoutePoint(const Itinerary& itinerary, const Waypoint& waypoint);

// For each waypoint beside the route, in order, the route point whose course point it becomes
// (within coursePointReachMetres), or -1; the ones left out are reported (sideWaypointsLeftOut).
std::vector<int32_t> placeSideWaypoints(const Itinerary& itinerary);

// A file's points and its line, for the formats that draw a route as lines beside points (KML,
// GeoJSON): each Point names a point of the line at its very position and gives it its type
// (within one position, the k-th Point the k-th point there); the Points at no such point are
// given back, in file order, to be kept beside the route.
std::vector<Waypoint> nameLinePoints(Itinerary& line, std::vector<Waypoint> points);

// "2026-07-01T08:30:00Z", with ".250" before the Z when the milliseconds are not zero.
void appendUtcDateTime(std::string& out, int64_t utcMilliseconds);

}  // namespace mirovan
