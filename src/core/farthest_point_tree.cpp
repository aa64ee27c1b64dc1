#include "core/farthest_point_tree.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mirovan {
namespace {

constexpr int32_t leafSize = 32;        // waypoints under one leaf cap
constexpr int32_t shortSegment = 256;   // shorter segments are scanned directly
constexpr int32_t polytopeLeaves = 16;  // nodes over this many leaves get a polytope
constexpr double capSlack = 1e-7;       // radians added to each cap for float rounding
constexpr double polytopeSlack = 1e-9;  // added to each support for rounding

}  // namespace

FarthestPointTree::FarthestPointTree(const Itinerary& itinerary) : count_(itinerary.count()) {
    for (int32_t k = 0; k < directionCount; ++k) {
        const double angle = 2 * std::numbers::pi * double(k) / directionCount;
        directions_[k] = {std::cos(angle), std::sin(angle), 0};
    }
    points_.resize(size_t(count_));
    for (int32_t i = 0; i < count_; ++i) {
        const Vector3 v = unitVector({double(itinerary.longitudeAt(i)), double(itinerary.latitudeAt(i))});
        points_[size_t(i)] = {float(v.x), float(v.y), float(v.z)};
    }
    const int32_t leaves = (count_ + leafSize - 1) / leafSize;
    leafBase_ = 1;
    while (leafBase_ < leaves) leafBase_ *= 2;
    caps_.resize(size_t(2 * leafBase_));
    for (int32_t leaf = 0; leaf < leaves; ++leaf) caps_[size_t(leafBase_ + leaf)] = leafCap(leaf);
    for (int32_t node = leafBase_ - 1; node >= 1; --node) caps_[size_t(node)] = parentCap(node);
    buildPolytopes();
}

Vector3 FarthestPointTree::point(int32_t i) const {
    const FloatVector& v = points_[size_t(i)];
    return {double(v.x), double(v.y), double(v.z)};
}

FarthestWaypoint FarthestPointTree::farthest(const GreatCircleArc& arc, int32_t first, int32_t last) const {
    FarthestWaypoint best;
    if (last - first <= shortSegment) {
        scan(arc, first + 1, last, best);
    } else {
        const PolytopeQuery query = polytopeQuery(arc);
        search(arc, query, 1, 0, leafBase_ * leafSize, first + 1, last, nodeBound(arc, query, 1), best);
    }
    return best;
}

FarthestPointTree::Cap FarthestPointTree::leafCap(int32_t leaf) const {
    const int32_t begin = leaf * leafSize;
    const int32_t end = std::min(count_, begin + leafSize);
    Vector3 sum;
    for (int32_t i = begin; i < end; ++i) sum = sum + point(i);
    return capAround(sum, [&](Vector3 centre) {
        double chord2 = 0;
        for (int32_t i = begin; i < end; ++i) {
            const Vector3 d = point(i) - centre;
            chord2 = std::max(chord2, dot(d, d));
        }
        return 2.0 * std::asin(std::min(1.0, std::sqrt(chord2) / 2.0));
    });
}

FarthestPointTree::Cap FarthestPointTree::parentCap(int32_t node) const {
    const Cap& left = caps_[size_t(2 * node)];
    const Cap& right = caps_[size_t(2 * node + 1)];
    if (right.radius < 0) return left;
    if (left.radius < 0) return right;
    return capAround(centre(left) + centre(right), [&](Vector3 c) {
        return std::max(angleBetween(c, centre(left)) + double(left.radius),
                        angleBetween(c, centre(right)) + double(right.radius));
    });
}

// A cap centred on the direction of `sum`, stored in floats; `radiusFor` measures the radius
// from the stored centre, so the rounding of the centre is inside the radius.
template <typename RadiusFor>
FarthestPointTree::Cap FarthestPointTree::capAround(Vector3 sum, RadiusFor radiusFor) {
    const double size = length(sum);
    Cap cap;
    if (!(size > 1e-9)) {
        cap.radius = float(std::numbers::pi);
        return cap;
    }
    const Vector3 c = sum * (1.0 / size);
    cap.x = float(c.x);
    cap.y = float(c.y);
    cap.z = float(c.z);
    cap.radius = float(std::min(std::numbers::pi, radiusFor(centre(cap)) + capSlack));
    return cap;
}

void FarthestPointTree::scan(const GreatCircleArc& arc, int32_t begin, int32_t end, FarthestWaypoint& best) const {
    work_ += std::max(0, end - begin);
    for (int32_t i = begin; i < end; ++i) {
        const double haversine = arcHaversine(arc, point(i));
        if (haversine > best.haversine) best = {haversine, i};
    }
}

// Best first: of the two children, the one that may hold the farther point goes first, and
// a subtree whose bound does not beat the best found so far is skipped.
void FarthestPointTree::search(const GreatCircleArc& arc, const PolytopeQuery& query, int32_t node, int32_t nodeBegin,
                               int32_t nodeEnd, int32_t begin, int32_t end, double bound, FarthestWaypoint& best) const {
    if (bound <= best.haversine) return;
    if (node >= leafBase_) {
        scan(arc, std::max(begin, nodeBegin), std::min({end, nodeEnd, count_}), best);
        return;
    }
    const int32_t middle = nodeBegin + (nodeEnd - nodeBegin) / 2;
    const bool leftUseful = begin < middle && caps_[size_t(2 * node)].radius >= 0;
    const bool rightUseful = end > middle && caps_[size_t(2 * node + 1)].radius >= 0;
    const double leftBound = leftUseful ? nodeBound(arc, query, 2 * node) : -1;
    const double rightBound = rightUseful ? nodeBound(arc, query, 2 * node + 1) : -1;
    if (leftBound >= rightBound) {
        if (leftUseful) search(arc, query, 2 * node, nodeBegin, middle, begin, end, leftBound, best);
        if (rightUseful) search(arc, query, 2 * node + 1, middle, nodeEnd, begin, end, rightBound, best);
    } else {
        search(arc, query, 2 * node + 1, middle, nodeEnd, begin, end, rightBound, best);
        if (leftUseful) search(arc, query, 2 * node, nodeBegin, middle, begin, end, leftBound, best);
    }
}

// An upper bound of arcHaversine over a node's waypoints: its cap's, tightened by its polytope.
double FarthestPointTree::nodeBound(const GreatCircleArc& arc, const PolytopeQuery& query, int32_t node) const {
    work_ += 4;
    const Cap& cap = caps_[size_t(node)];
    const double r = double(cap.radius);
    const Vector3 c = centre(cap);
    const bool wide = r >= std::numbers::pi / 2;
    const double sr = std::sin(std::min(r, std::numbers::pi / 2));
    const double cr = std::cos(std::min(r, std::numbers::pi / 2));
    double crossBound = 0;
    if (!arc.degenerate) {
        const double s = std::min(1.0, std::fabs(dot(c, arc.normal)));
        const double cs = std::sqrt(1.0 - s * s);
        // sin(angle to the circle + r), or 1 once that passes a right angle.
        const double sine = wide || cs * cr - s * sr <= 0 ? 1.0 : s * cr + cs * sr;
        crossBound = haversineOfSine(std::min(sine, polytopeSine(query, node)));
        if (!wide && dot(c, arc.towardsTo) >= sr && dot(c, arc.beyondTo) <= -sr) return crossBound;
    }
    double toEnd = wide ? 1.0 : haversineOfAngle(std::min(angleBetween(c, arc.from), angleBetween(c, arc.to)) + r);
    if (query.endsUsable && node < polytopeCount_)
        toEnd = std::min(toEnd, std::min(polytopeEndHaversine(query.from, node), polytopeEndHaversine(query.to, node)));
    return std::max(crossBound, toEnd);
}

// An upper bound of the haversine, a quarter of the squared chord, from a point (in the route's
// frame) to a node's waypoints: the farthest corner of the polytope's outline, and the farther
// end of its range along the axis.
double FarthestPointTree::polytopeEndHaversine(Vector3 end, int32_t node) const {
    const Polytope& p = polytopes_[size_t(node)];
    if (p.highest < p.lowest) return 0;
    const double inverse = 1.0 / std::sin(2 * std::numbers::pi / directionCount);
    double farthest = 0;
    for (int32_t k = 0; k < directionCount; ++k) {
        const Vector3 a = direction(k), b = direction(k + 1);
        const double ha = double(p.support[k]), hb = double(p.support[(k + 1) % directionCount]);
        const double x = (ha * b.y - hb * a.y) * inverse - end.x;
        const double y = (hb * a.x - ha * b.x) * inverse - end.y;
        farthest = std::max(farthest, x * x + y * y);
    }
    const double z = std::max(std::fabs(double(p.lowest) - end.z), std::fabs(double(p.highest) - end.z));
    return std::min(1.0, (farthest + z * z) / 4);
}

void FarthestPointTree::buildPolytopes() {
    Vector3 sum;
    for (int32_t i = 0; i < count_; ++i) sum = sum + point(i);
    axis_ = length(sum) > 1e-9 ? sum * (1.0 / length(sum)) : Vector3{0, 0, 1};
    Vector3 east = cross({0, 0, 1}, axis_);
    if (!(length(east) > 1e-9)) east = {1, 0, 0};
    east_ = east * (1.0 / length(east));
    north_ = cross(axis_, east_);
    polytopeCount_ = leafBase_ / polytopeLeaves * 2;
    if (polytopeCount_ == 0) return;
    polytopes_.assign(size_t(polytopeCount_), Polytope{});
    for (Polytope& p : polytopes_) std::fill(std::begin(p.support), std::end(p.support), -2.0f);
    for (int32_t node = polytopeCount_ - 1; node >= 1; --node) {
        Polytope& polytope = polytopes_[size_t(node)];
        if (node >= polytopeCount_ / 2) {
            // The lowest level: from the waypoints, rounded outwards.
            const int32_t span = leafBase_ / (polytopeCount_ / 2) * leafSize;
            const int32_t begin = (node - polytopeCount_ / 2) * span;
            const int32_t end = std::min(count_, begin + span);
            double support[directionCount];
            std::fill(std::begin(support), std::end(support), -2.0);
            double lowest = 2, highest = -2;
            for (int32_t i = begin; i < end; ++i) {
                const Vector3 v = point(i);
                const double x = dot(v, east_), y = dot(v, north_), z = dot(v, axis_);
                lowest = std::min(lowest, z);
                highest = std::max(highest, z);
                for (int32_t k = 0; k < directionCount; ++k)
                    support[k] = std::max(support[k], x * directions_[k].x + y * directions_[k].y);
            }
            if (begin >= end) continue;
            for (int32_t k = 0; k < directionCount; ++k) polytope.support[k] = float(support[k] + polytopeSlack);
            polytope.lowest = float(lowest - polytopeSlack);
            polytope.highest = float(highest + polytopeSlack);
        } else {
            const Polytope& left = polytopes_[size_t(2 * node)];
            const Polytope& right = polytopes_[size_t(2 * node + 1)];
            for (int32_t k = 0; k < directionCount; ++k)
                polytope.support[k] = std::max(left.support[k], right.support[k]);
            polytope.lowest = std::min(left.lowest, right.lowest);
            polytope.highest = std::max(left.highest, right.highest);
        }
    }
}

FarthestPointTree::PolytopeQuery FarthestPointTree::polytopeQuery(const GreatCircleArc& arc) const {
    PolytopeQuery query;
    if (polytopeCount_ == 0) return query;
    query.endsUsable = true;
    query.from = {dot(arc.from, east_), dot(arc.from, north_), dot(arc.from, axis_)};
    query.to = {dot(arc.to, east_), dot(arc.to, north_), dot(arc.to, axis_)};
    if (arc.degenerate) return query;
    query.usable = true;
    query.along = dot(arc.normal, axis_);
    const double ux = dot(arc.normal, east_), uy = dot(arc.normal, north_);
    double angle = std::atan2(uy, ux);
    if (angle < 0) angle += 2 * std::numbers::pi;
    const double step = 2 * std::numbers::pi / directionCount;
    query.sector = std::clamp(int32_t(angle / step), 0, directionCount - 1);
    const Vector3 a = direction(query.sector), b = direction(query.sector + 1);
    const double sine = std::sin(step);
    query.first = std::max(0.0, (ux * b.y - uy * b.x) / sine);
    query.second = std::max(0.0, (a.x * uy - a.y * ux) / sine);
    return query;
}

// An upper bound of |p . normal| over a node's waypoints, or 2 when the node has no
// polytope: p . n = z (n . c) + (x, y) . u, and u is a positive sum of two directions.
double FarthestPointTree::polytopeSine(const PolytopeQuery& query, int32_t node) const {
    if (!query.usable || node >= polytopeCount_) return 2.0;
    const Polytope& p = polytopes_[size_t(node)];
    auto support = [&](int32_t k) { return double(p.support[k % directionCount]); };
    const double low = double(p.lowest) * query.along, high = double(p.highest) * query.along;
    const int32_t s = query.sector, opposite = query.sector + directionCount / 2;
    const double plus = std::max(low, high) + query.first * support(s) + query.second * support(s + 1);
    const double minus =
        std::max(-low, -high) + query.first * support(opposite) + query.second * support(opposite + 1);
    return std::max(plus, minus);
}

}  // namespace mirovan
