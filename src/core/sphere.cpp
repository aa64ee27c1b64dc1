/*
 * Turns degrees into unit vectors, builds the arcs that arcHaversine measures against, and
 * converts to and from Web Mercator. arcDistanceMetres runs the longest path: makeArc on the unit
 * vectors of the ends, arcHaversine for the third point, then angleOfHaversine times the Earth's
 * radius. Work in haversines puts off the arc sine until a distance in metres is wanted.
 */
#include "core/sphere.h"

#include <algorithm>

namespace mirovan {

Vector3 unitVector(LonLat position) {
    const double lon = finiteOrZero(position.longitude) * radiansPerDegree;
    const double lat = finiteOrZero(position.latitude) * radiansPerDegree;
    const double c = std::cos(lat);
    return {c * std::cos(lon), c * std::sin(lon), std::sin(lat)};
}

double haversineOfAngle(double angle) {
    const double half = std::sin(std::min(angle, std::numbers::pi) / 2.0);
    return half * half;
}

double angleOfHaversine(double haversine) { return 2.0 * std::asin(std::sqrt(std::clamp(haversine, 0.0, 1.0))); }

GreatCircleArc makeArc(Vector3 from, Vector3 to) {
    GreatCircleArc arc;
    arc.from = from;
    arc.to = to;
    const Vector3 n = cross(from, to);
    const double size = length(n);
    // The length of the cross product is the sine of the angle between the ends, near 0 for equal
    // and for opposite ends alike. Dividing by it would blow rounding noise up into an arbitrary
    // normal. The negated test catches a NaN as well.
    if (!(size > 1e-15)) {
        arc.degenerate = true;
        return arc;
    }
    arc.normal = n * (1.0 / size);
    arc.towardsTo = cross(arc.normal, from);
    arc.beyondTo = cross(arc.normal, to);
    return arc;
}

double greatCircleMetres(LonLat from, LonLat to) {
    return centralAngle(SphericalPosition(from), SphericalPosition(to)) * earthRadiusMetres;
}

double crossTrackMetres(LonLat from, LonLat to, LonLat point) {
    const GreatCircleArc arc = makeArc(unitVector(from), unitVector(to));
    const Vector3 p = unitVector(point);
    if (arc.degenerate) return angleBetween(p, arc.from) * earthRadiusMetres;
    // The dot product is the sine of the point's angle off the circle's plane; rounding can take
    // it a hair above 1, where asin gives NaN.
    return std::asin(std::min(1.0, std::fabs(dot(p, arc.normal)))) * earthRadiusMetres;
}

double arcDistanceMetres(LonLat from, LonLat to, LonLat point) {
    const GreatCircleArc arc = makeArc(unitVector(from), unitVector(to));
    return angleOfHaversine(arcHaversine(arc, unitVector(point))) * earthRadiusMetres;
}

WorldPoint webMercator(LonLat position) {
    double x = webMercatorX(finiteOrZero(position.longitude));
    x -= std::floor(x);
    if (!(x < 1.0)) x = 0.0;  // a longitude a hair below -180 wraps to 1 in doubles: that is 180 W
    const double y = webMercatorY(position.latitude);
    return {x, std::clamp(y, 0.0, std::nextafter(1.0, 0.0))};
}

LonLat fromWebMercator(WorldPoint point) {
    return {longitudeOfWebMercatorX(point.x), latitudeOfWebMercatorY(point.y)};
}

double webMercatorX(double longitude) { return (finiteOrZero(longitude) + 180.0) / 360.0; }

double webMercatorY(double latitude) {
    const double clamped = std::clamp(finiteOrZero(latitude), -webMercatorLatitudeLimit, webMercatorLatitudeLimit);
    return webMercatorY(SphericalPosition({0, clamped}));
}

double longitudeOfWebMercatorX(double x) { return finiteOrZero(x) * 360.0 - 180.0; }

double latitudeOfWebMercatorY(double y) {
    // y = 0.5 gives sinh(0) = 0, the equator; y = 0 gives atan(sinh(pi)), about 85.0511 degrees.
    const double latitude = std::atan(std::sinh(std::numbers::pi * (1 - 2 * finiteOrZero(y)))) / radiansPerDegree;
    return std::clamp(latitude, -webMercatorLatitudeLimit, webMercatorLatitudeLimit);
}

double webMercatorGroundMetres(double latitude) {
    return 2 * std::numbers::pi * earthRadiusMetres * std::cos(finiteOrZero(latitude) * radiansPerDegree);
}

}  // namespace mirovan
