// Geodesy on a sphere of the Earth's mean radius: unit vectors, great-circle distances, the
// distance from a point to a great circle and to an arc of it, and Web Mercator both ways.
// Positions are in degrees. A non-finite coordinate counts as 0 everywhere here, so that a
// damaged waypoint lands where the writers place it and cannot poison a sum or a search.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mirovan {

inline constexpr double earthRadiusMetres = 6371008.8;  // the mean radius of the WGS 84 ellipsoid
inline constexpr double radiansPerDegree = std::numbers::pi / 180.0;

// A non-finite coordinate counts as 0.
inline double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

// A position in degrees, longitude east and latitude north.
struct LonLat {
    double longitude = 0;
    double latitude = 0;
};

struct Vector3 {
    double x = 0, y = 0, z = 0;
};

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(Vector3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vector3 a) { return std::sqrt(dot(a, a)); }

// The unit vector of a position: x towards (0, 0), y towards (90, 0), z towards the north pole.
Vector3 unitVector(LonLat position);
// The angle between two unit vectors, in radians, through their chord (precise when small).
inline double angleBetween(Vector3 a, Vector3 b) { return 2.0 * std::asin(std::min(1.0, length(a - b) / 2.0)); }

// The haversine of an angle, hav(d) = sin^2(d / 2), is how distances are compared here: it grows
// with d over [0, pi] and keeps its precision for the small angles that matter (a metre is
// 1.6e-7 rad), where a cosine has none left. A quarter of the squared chord is also hav(d).
double haversineOfAngle(double angle);  // an angle beyond pi counts as pi
// hav(d) from sin(d), for d in [0, pi/2]: sin^2 d / (2 (1 + cos d)), without the cancellation
// of (1 - cos d) / 2.
inline double haversineOfSine(double sine) {
    const double s2 = std::min(1.0, sine * sine);
    return s2 / (2.0 * (1.0 + std::sqrt(1.0 - s2)));
}
double angleOfHaversine(double haversine);

// The great-circle arc between two unit vectors, with the planes that bound the lune beside it.
struct GreatCircleArc {
    Vector3 from, to;
    Vector3 normal;     // of the great circle through both ends
    Vector3 towardsTo;  // tangent at `from`, pointing along the arc
    Vector3 beyondTo;   // tangent at `to`, pointing away from the arc
    bool degenerate = false;  // the ends coincide or are antipodal: no single circle joins them
};

GreatCircleArc makeArc(Vector3 from, Vector3 to);
// The haversine of the distance from the unit vector `p` to the arc: the cross-track distance
// where p lies beside the arc, else the distance to the nearer end (always so when degenerate).
// Inline, as the simplifier's searches call it once a waypoint looked at.
inline double arcHaversine(const GreatCircleArc& arc, Vector3 p) {
    if (!arc.degenerate && dot(p, arc.towardsTo) >= 0 && dot(p, arc.beyondTo) <= 0)
        return haversineOfSine(std::fabs(dot(p, arc.normal)));
    const Vector3 a = p - arc.from;
    const Vector3 b = p - arc.to;
    return std::min(dot(a, a), dot(b, b)) / 4.0;  // beside an end: a quarter of the squared chord
}

// Distances in metres on the sphere.
double greatCircleMetres(LonLat from, LonLat to);
// From `point` to the whole great circle through `from` and `to` (to `from` when no single
// circle joins them).
double crossTrackMetres(LonLat from, LonLat to, LonLat point);
// From `point` to the arc between `from` and `to`, as arcHaversine measures it.
double arcDistanceMetres(LonLat from, LonLat to, LonLat point);

// A position with the sine and cosine of its latitude, which a route's legs and its projection
// share: computed once a waypoint, they serve both (inline, as a route computes one a waypoint).
struct SphericalPosition {
    explicit SphericalPosition(LonLat position)
        : longitude(finiteOrZero(position.longitude)), latitude(finiteOrZero(position.latitude)),
          phi(latitude * radiansPerDegree), sinPhi(std::sin(phi)), cosPhi(std::cos(phi)) {}
    double longitude;  // degrees
    double latitude;   // degrees
    double phi;        // the latitude in radians
    double sinPhi;
    double cosPhi;
};

// The central angle between two positions, in radians (haversine formula, exact for the short
// legs of a dense route).
inline double centralAngle(const SphericalPosition& from, const SphericalPosition& to) {
    const double sinHalfPhi = std::sin((to.phi - from.phi) / 2);
    const double sinHalfLambda = std::sin((to.longitude - from.longitude) * radiansPerDegree / 2);
    const double h = sinHalfPhi * sinHalfPhi + from.cosPhi * to.cosPhi * sinHalfLambda * sinHalfLambda;
    return 2 * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

// Web Mercator (the projection of web map tiles) on the unit square: x eastwards from 180 W,
// y southwards from 85.0511 N, the latitude at which the world is as tall as it is wide. Tile
// (zoom, column, row) covers [column, column + 1) x [row, row + 1) / 2^zoom of the square.
inline constexpr double webMercatorLatitudeLimit = 85.0511287798066;

struct WorldPoint {
    double x = 0;
    double y = 0;
};

// A position on the square: x in [0, 1) (the longitude wrapped, 180 E is 180 W), y in [0, 1)
// (the latitude clamped to the limit; the southern edge is kept just below 1, in the last row).
WorldPoint webMercator(LonLat position);
// The position of a point of the square: the longitude in [-180, 180) for x in [0, 1), the
// latitude clamped to the limit for any y.
LonLat fromWebMercator(WorldPoint point);

// The axes alone, for a route whose unwrapped longitudes run on beyond the square:
// x = (longitude + 180) / 360 unwrapped, and y for a latitude clamped to the limit (0 to 1).
double webMercatorX(double longitude);
double webMercatorY(double latitude);
// Through the sine already computed: y = 1/2 - ln(tan(pi/4 + phi/2)) / 2pi = 1/2 - artanh(sin phi) / 2pi.
inline double webMercatorY(const SphericalPosition& position) {
    if (std::fabs(position.latitude) <= webMercatorLatitudeLimit)
        return 0.5 - std::atanh(position.sinPhi) / (2 * std::numbers::pi);
    return webMercatorY(position.latitude);
}
double longitudeOfWebMercatorX(double x);
double latitudeOfWebMercatorY(double y);  // clamped to the limit
// The ground distance, in metres, that the square's whole width spans at `latitude`:
// 2 pi R cos(latitude). Divided by a view's pixels per width, the metres a pixel spans there.
double webMercatorGroundMetres(double latitude);

}  // namespace mirovan
