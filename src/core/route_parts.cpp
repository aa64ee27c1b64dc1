#include "core/route_parts.h"

#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

#include "core/sphere.h"

namespace mirovan {

std::vector<int32_t> nearestPartOfSideWaypoints(const Itinerary& route) {
    std::vector<int32_t> nearest(size_t(route.sideWaypointCount()), -1);
    for (size_t s = 0; s < nearest.size(); ++s) {
        const Waypoint& w = route.sideWaypoints()[s];
        // Degrees of latitude and of longitude shrunk by the latitude's cosine: near enough to
        // a distance for telling which part comes nearest.
        const double shrink = std::cos(finiteOrZero(w.latitude) * radiansPerDegree);
        double best = std::numeric_limits<double>::infinity();
        for (int32_t p = 0; p < route.partCount(); ++p) {
            for (int32_t i = route.partStart(p); i < route.partEnd(p); ++i) {
                const double dLatitude = double(route.latitudeAt(i)) - w.latitude;
                const double dLongitude = (double(route.longitudeAt(i)) - w.longitude) * shrink;
                const double squared = dLatitude * dLatitude + dLongitude * dLongitude;
                if (squared < best) {
                    best = squared;
                    nearest[s] = p;
                }
            }
        }
    }
    return nearest;
}

int copyPartAlone(const Itinerary& route, int32_t p, const std::vector<int32_t>& nearest, Itinerary& part) {
    part.clear();
    if (p < 0 || p >= route.partCount()) return 0;
    const int32_t start = route.partStart(p);
    if (!part.copyRange(route, start, route.partEnd(p) - start) || part.count() != route.partEnd(p) - start) return 0;
    part.clearParts();
    uint32_t length = 0;
    const char* routeName = route.getName(&length);
    const std::optional<std::string_view> name = route.partName(p);
    if (name)
        part.setName(name->data(), int32_t(name->size()));
    else if (routeName)
        part.setName(routeName, int32_t(length));
    for (size_t s = 0; s < nearest.size() && s < size_t(route.sideWaypointCount()); ++s)
        if (nearest[s] == p && part.addSideWaypoint(route.sideWaypoints()[s]) < 0) return 0;
    return 1;
}

}  // namespace mirovan
