#include "core/simplify.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

// How the waypoints are chosen
//
// Top-down Douglas-Peucker (Douglas and Peucker, 1973) in its "greedy by error" form: the
// segments between kept waypoints wait in a priority queue ordered by the error of their
// farthest waypoint, and the worst segment is split at that waypoint until the budget is spent
// or the worst error is within the tolerance. Split by split this keeps the largest remaining
// error as small as a greedy choice can, which is what a budget asks for; a bottom-up removal
// (Visvalingam-Whyatt, or removing the point of smallest error to its current neighbours) only
// looks at neighbours and lets the error of points dropped earlier grow unseen.
//
// Plain Douglas-Peucker scans every waypoint of a segment to find its farthest one, so a shape
// whose splits peel off a few points at a time (a spiral: each split cuts off one turn) costs
// O(n) per split, O(n * budget) in all. Here the farthest waypoint is found through a tree
// over the route order, searched best first: a subtree that cannot hold a point farther than
// the best found so far is skipped. Each node bounds its waypoints twice: by a spherical cap
// (tight for a short stretch of road) and, for nodes of 512 waypoints and more, by a discrete
// oriented polytope in the route's tangent frame (the support of the waypoints in 32
// directions and their range along the axis). The cap alone cannot tell the turns of a spiral
// apart, which all lie about as far from a chord through its centre; the polytope follows the
// outline, so the inner turns are skipped whole. A search then visits about the depth of the
// tree times the few nodes near the farthest point, not the length of the segment: on a
// million points, a spiral of 3,000 turns costs what a recorded road does (bench/).
//
// Memory beyond the itinerary: 12 bytes a waypoint for the unit vectors (floats, within about
// 0.4 m on the Earth, the resolution of the float coordinates themselves), at most 2 bytes a
// waypoint for the caps and about 0.3 for the polytopes, plus 24 bytes a segment waiting in
// the queue. The vectors steer the search only: every error that is reported, or compared
// with the tolerance, is computed again in double from the coordinates.
//
// The error is measured on the sphere (mean Earth radius) as sin^2(d / 2) of the angle d
// between the point and the arc: it grows with d over [0, pi] and keeps its precision for the
// small angles that matter (a metre is 1.6e-7 rad).

namespace mirovan {
namespace {

constexpr double earthRadiusMetres = 6371008.8;  // mean radius of the WGS 84 ellipsoid
constexpr int32_t leafSize = 32;                 // waypoints under one leaf cap
constexpr int32_t shortSegment = 256;            // shorter segments are scanned directly
constexpr double capSlack = 1e-7;                // radians added to each cap for float rounding
constexpr double polytopeSlack = 1e-9;           // added to each support for rounding

struct Vector {
    double x = 0, y = 0, z = 0;
};

Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector operator*(Vector a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector cross(Vector a, Vector b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vector a) { return std::sqrt(dot(a, a)); }

// Non-finite coordinates count as 0, so that a broken waypoint cannot poison the search.
Vector unitVector(float longitude, float latitude) {
    constexpr double radians = std::numbers::pi / 180.0;
    const double lon = std::isfinite(longitude) ? double(longitude) * radians : 0.0;
    const double lat = std::isfinite(latitude) ? double(latitude) * radians : 0.0;
    const double c = std::cos(lat);
    return {c * std::cos(lon), c * std::sin(lon), std::sin(lat)};
}

Vector unitVector(const WaypointView& w) { return unitVector(w.longitude, w.latitude); }

// The arc between two kept waypoints, with the planes that bound the lune beside it.
struct Arc {
    Vector from, to;
    Vector normal;     // of the great circle through both ends
    Vector towardsTo;  // tangent at `from`, pointing along the arc
    Vector beyondTo;   // tangent at `to`, pointing away from the arc
    bool degenerate = false;  // the ends coincide (a loop) or are antipodal: no single circle
};

Arc makeArc(Vector from, Vector to) {
    Arc arc;
    arc.from = from;
    arc.to = to;
    const Vector n = cross(from, to);
    const double size = length(n);
    if (!(size > 1e-15)) {
        arc.degenerate = true;
        return arc;
    }
    arc.normal = n * (1.0 / size);
    arc.towardsTo = cross(arc.normal, from);
    arc.beyondTo = cross(arc.normal, to);
    return arc;
}

// sin^2(d/2) from sin(d), for d in [0, pi/2].
double scoreFromSine(double sine) {
    const double s2 = std::min(1.0, sine * sine);
    return s2 / (2.0 * (1.0 + std::sqrt(1.0 - s2)));
}

// sin^2(d/2) from an angle in [0, pi] (beyond pi: pi).
double scoreFromAngle(double angle) {
    const double half = std::sin(std::min(angle, std::numbers::pi) / 2.0);
    return half * half;
}

double angleFromScore(double score) { return 2.0 * std::asin(std::sqrt(std::clamp(score, 0.0, 1.0))); }

// Angle between two unit vectors, through their chord (precise for small angles).
double angleBetween(Vector a, Vector b) { return 2.0 * std::asin(std::min(1.0, length(a - b) / 2.0)); }

// sin^2(d/2) of the distance from the unit vector p to the arc.
double arcScore(const Arc& arc, Vector p) {
    if (!arc.degenerate && dot(p, arc.towardsTo) >= 0 && dot(p, arc.beyondTo) <= 0)
        return scoreFromSine(std::fabs(dot(p, arc.normal)));
    // Beside an end: sin^2(d/2) is a quarter of the squared chord.
    const Vector a = p - arc.from;
    const Vector b = p - arc.to;
    return std::min(dot(a, a), dot(b, b)) / 4.0;
}

struct FloatVector {
    float x, y, z;
};

Vector widen(FloatVector v) { return {double(v.x), double(v.y), double(v.z)}; }

// A spherical cap: centre (unit vector) and angular radius; radius < 0 for an empty node.
struct Cap {
    float x = 1, y = 0, z = 0;
    float radius = -1;
};

// A node's waypoints seen from the route's own frame (axis c, tangents e1 and e2): the range
// of p . c and the support of (p . e1, p . e2) in `directions` evenly spread directions.
constexpr int32_t directions = 32;
constexpr int32_t polytopeLeaves = 16;  // nodes over this many leaves get a polytope

struct Polytope {
    float support[directions];
    float lowest = 2, highest = -2;
};

// What a query arc needs to bound a node through its polytope: the normal's component along
// the axis, and its tangent component as a positive sum of two neighbouring directions.
struct PolytopeQuery {
    bool usable = false;
    bool endsUsable = false;
    Vector from, to;  // the arc's ends in the route's frame (x, y along the tangents, z the axis)
    double along = 0;
    int32_t sector = 0;
    double first = 0, second = 0;
};

struct Farthest {
    double score = -1;
    int32_t index = -1;
};

// The waypoints as unit vectors and the tree of caps and polytopes over them, in route order.
class Route {
public:
    explicit Route(const Itinerary& itinerary) : count_(itinerary.count()) {
        points_.resize(size_t(count_));
        for (int32_t i = 0; i < count_; ++i) {
            const Vector v = unitVector(*itinerary.waypointAt(i));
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

    Vector point(int32_t i) const { return widen(points_[size_t(i)]); }
    // Waypoints and nodes looked at so far, to bound the work of the refinement.
    int64_t work() const { return work_; }

    // The waypoint strictly between `first` and `last` farthest from the arc between them.
    Farthest farthest(const Arc& arc, int32_t first, int32_t last) const {
        Farthest best;
        if (last - first <= shortSegment) {
            scan(arc, first + 1, last, best);
        } else {
            const PolytopeQuery query = polytopeQuery(arc);
            search(arc, query, 1, 0, leafBase_ * leafSize, first + 1, last, nodeBound(arc, query, 1), best);
        }
        return best;
    }

private:
    Cap leafCap(int32_t leaf) const {
        const int32_t begin = leaf * leafSize;
        const int32_t end = std::min(count_, begin + leafSize);
        Vector sum;
        for (int32_t i = begin; i < end; ++i) sum = sum + point(i);
        return capAround(sum, [&](Vector centre) {
            double chord2 = 0;
            for (int32_t i = begin; i < end; ++i) {
                const Vector d = point(i) - centre;
                chord2 = std::max(chord2, dot(d, d));
            }
            return 2.0 * std::asin(std::min(1.0, std::sqrt(chord2) / 2.0));
        });
    }

    Cap parentCap(int32_t node) const {
        const Cap& left = caps_[size_t(2 * node)];
        const Cap& right = caps_[size_t(2 * node + 1)];
        if (right.radius < 0) return left;
        if (left.radius < 0) return right;
        return capAround(centre(left) + centre(right), [&](Vector c) {
            return std::max(angleBetween(c, centre(left)) + double(left.radius),
                            angleBetween(c, centre(right)) + double(right.radius));
        });
    }

    // A cap centred on the direction of `sum`, stored in floats; `radiusFor` measures the radius
    // from the stored centre, so the rounding of the centre is inside the radius.
    template <typename RadiusFor>
    static Cap capAround(Vector sum, RadiusFor radiusFor) {
        const double size = length(sum);
        Cap cap;
        if (!(size > 1e-9)) {
            cap.radius = float(std::numbers::pi);
            return cap;
        }
        const Vector c = sum * (1.0 / size);
        cap.x = float(c.x);
        cap.y = float(c.y);
        cap.z = float(c.z);
        cap.radius = float(std::min(std::numbers::pi, radiusFor(centre(cap)) + capSlack));
        return cap;
    }

    static Vector centre(const Cap& cap) { return {double(cap.x), double(cap.y), double(cap.z)}; }

    void scan(const Arc& arc, int32_t begin, int32_t end, Farthest& best) const {
        work_ += std::max(0, end - begin);
        for (int32_t i = begin; i < end; ++i) {
            const double score = arcScore(arc, point(i));
            if (score > best.score) best = {score, i};
        }
    }

    // Best first: of the two children, the one that may hold the farther point goes first, and
    // a subtree whose bound does not beat the best found so far is skipped.
    void search(const Arc& arc, const PolytopeQuery& query, int32_t node, int32_t nodeBegin, int32_t nodeEnd,
                int32_t begin, int32_t end, double bound, Farthest& best) const {
        if (bound <= best.score) return;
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

    // An upper bound of arcScore over a node's waypoints: its cap's, tightened by its polytope.
    double nodeBound(const Arc& arc, const PolytopeQuery& query, int32_t node) const {
        work_ += 4;
        const Cap& cap = caps_[size_t(node)];
        const double r = double(cap.radius);
        const Vector c = centre(cap);
        const bool wide = r >= std::numbers::pi / 2;
        const double sr = std::sin(std::min(r, std::numbers::pi / 2));
        const double cr = std::cos(std::min(r, std::numbers::pi / 2));
        double crossBound = 0;
        if (!arc.degenerate) {
            const double s = std::min(1.0, std::fabs(dot(c, arc.normal)));
            const double cs = std::sqrt(1.0 - s * s);
            // sin(angle to the circle + r), or 1 once that passes a right angle.
            const double sine = wide || cs * cr - s * sr <= 0 ? 1.0 : s * cr + cs * sr;
            crossBound = scoreFromSine(std::min(sine, polytopeSine(query, node)));
            if (!wide && dot(c, arc.towardsTo) >= sr && dot(c, arc.beyondTo) <= -sr) return crossBound;
        }
        double toEnd = wide ? 1.0 : scoreFromAngle(std::min(angleBetween(c, arc.from), angleBetween(c, arc.to)) + r);
        if (query.endsUsable && node < polytopeCount_)
            toEnd = std::min(toEnd, std::min(polytopeEndScore(query.from, node), polytopeEndScore(query.to, node)));
        return std::max(crossBound, toEnd);
    }

    // An upper bound of sin^2(d/2), a quarter of the squared chord, from a point (in the route's
    // frame) to a node's waypoints: the farthest corner of the polytope's outline, and the
    // farther end of its range along the axis.
    double polytopeEndScore(Vector end, int32_t node) const {
        const Polytope& p = polytopes_[size_t(node)];
        if (p.highest < p.lowest) return 0;
        const double inverse = 1.0 / std::sin(2 * std::numbers::pi / directions);
        double farthest = 0;
        for (int32_t k = 0; k < directions; ++k) {
            const Vector a = unit_[k], b = unit_[(k + 1) % directions];
            const double ha = double(p.support[k]), hb = double(p.support[(k + 1) % directions]);
            const double x = (ha * b.y - hb * a.y) * inverse - end.x;
            const double y = (hb * a.x - ha * b.x) * inverse - end.y;
            farthest = std::max(farthest, x * x + y * y);
        }
        const double z = std::max(std::fabs(double(p.lowest) - end.z), std::fabs(double(p.highest) - end.z));
        return std::min(1.0, (farthest + z * z) / 4);
    }

    void buildPolytopes() {
        Vector sum;
        for (int32_t i = 0; i < count_; ++i) sum = sum + point(i);
        axis_ = length(sum) > 1e-9 ? sum * (1.0 / length(sum)) : Vector{0, 0, 1};
        Vector east = cross({0, 0, 1}, axis_);
        if (!(length(east) > 1e-9)) east = {1, 0, 0};
        east_ = east * (1.0 / length(east));
        north_ = cross(axis_, east_);
        for (int32_t k = 0; k < directions; ++k) unit_[k] = direction(k);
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
                double support[directions];
                std::fill(std::begin(support), std::end(support), -2.0);
                double lowest = 2, highest = -2;
                Vector unit[directions];
                for (int32_t k = 0; k < directions; ++k) unit[k] = direction(k);
                for (int32_t i = begin; i < end; ++i) {
                    const Vector v = point(i);
                    const double x = dot(v, east_), y = dot(v, north_), z = dot(v, axis_);
                    lowest = std::min(lowest, z);
                    highest = std::max(highest, z);
                    for (int32_t k = 0; k < directions; ++k)
                        support[k] = std::max(support[k], x * unit[k].x + y * unit[k].y);
                }
                if (begin >= end) continue;
                for (int32_t k = 0; k < directions; ++k) polytope.support[k] = float(support[k] + polytopeSlack);
                polytope.lowest = float(lowest - polytopeSlack);
                polytope.highest = float(highest + polytopeSlack);
            } else {
                const Polytope& left = polytopes_[size_t(2 * node)];
                const Polytope& right = polytopes_[size_t(2 * node + 1)];
                for (int32_t k = 0; k < directions; ++k) polytope.support[k] = std::max(left.support[k], right.support[k]);
                polytope.lowest = std::min(left.lowest, right.lowest);
                polytope.highest = std::max(left.highest, right.highest);
            }
        }
    }

    static Vector direction(int32_t k) {
        const double angle = 2 * std::numbers::pi * double(k % directions) / directions;
        return {std::cos(angle), std::sin(angle), 0};
    }

    PolytopeQuery polytopeQuery(const Arc& arc) const {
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
        const double step = 2 * std::numbers::pi / directions;
        query.sector = std::clamp(int32_t(angle / step), 0, directions - 1);
        const Vector a = direction(query.sector), b = direction(query.sector + 1);
        const double sine = std::sin(step);
        query.first = std::max(0.0, (ux * b.y - uy * b.x) / sine);
        query.second = std::max(0.0, (a.x * uy - a.y * ux) / sine);
        return query;
    }

    // An upper bound of |p . normal| over a node's waypoints, or 2 when the node has no
    // polytope: p . n = z (n . c) + (x, y) . u, and u is a positive sum of two directions.
    double polytopeSine(const PolytopeQuery& query, int32_t node) const {
        if (!query.usable || node >= polytopeCount_) return 2.0;
        const Polytope& p = polytopes_[size_t(node)];
        auto support = [&](int32_t k) { return double(p.support[k % directions]); };
        const double low = double(p.lowest) * query.along, high = double(p.highest) * query.along;
        const int32_t s = query.sector, opposite = query.sector + directions / 2;
        const double plus = std::max(low, high) + query.first * support(s) + query.second * support(s + 1);
        const double minus = std::max(-low, -high) + query.first * support(opposite) + query.second * support(opposite + 1);
        return std::max(plus, minus);
    }

    int32_t count_;
    mutable int64_t work_ = 0;
    Vector axis_, east_, north_;
    Vector unit_[directions];
    int32_t polytopeCount_ = 0;  // nodes 1 .. polytopeCount_ - 1 have a polytope
    std::vector<Polytope> polytopes_;
    int32_t leafBase_ = 1;  // index of the first leaf; node k has children 2k and 2k + 1
    std::vector<FloatVector> points_;
    std::vector<Cap> caps_;
};

bool isNamed(const Itinerary& itinerary, int32_t i) { return itinerary.commentLengthAt(i) > 0; }

struct Segment {
    double errorMetres;
    int32_t first, last, farthest;
};

bool lessUrgent(const Segment& a, const Segment& b) { return a.errorMetres < b.errorMetres; }

// The greedy splits are final, and the farthest waypoint of a segment is not always the split
// that leaves the smallest errors on both sides (a zig-zag, a spiral with few points). So,
// once the budget is spent, the kept waypoints on either side of the worst segment are moved
// along the route, each to where its two segments' errors meet (a binary search: the error
// of the segment before it grows as it moves on, the one after shrinks), while that lowers
// the worst error; fixed waypoints (the ends, the named stops) stay. Returns the new largest
// error.
double refine(const Itinerary& itinerary, const Route& route, std::vector<int32_t>& kept,
              const std::vector<bool>& fixed) {
    auto errorOf = [&](int32_t first, int32_t last) {
        if (last - first < 2) return 0.0;
        const Farthest far = route.farthest(makeArc(route.point(first), route.point(last)), first, last);
        return shapeErrorMetres(*itinerary.waypointAt(first), *itinerary.waypointAt(last), *itinerary.waypointAt(far.index));
    };
    const size_t segments = kept.size() - 1;
    std::vector<double> error(segments);
    std::vector<std::pair<double, size_t>> worst;  // a max-heap; entries whose error changed since are skipped
    for (size_t s = 0; s < segments; ++s) {
        error[s] = errorOf(kept[s], kept[s + 1]);
        worst.emplace_back(error[s], s);
    }
    // Balancing sweeps: every free waypoint moves to where its two errors meet. This spreads
    // the error along the route; the best set seen is kept. The sweeps stop when nothing moves,
    // after ten, or after a fixed amount of work (waypoints and nodes looked at: 6 a waypoint of
    // the route and 3 million more, about a tenth of a second here), so that small routes get
    // every sweep and a million waypoints stay within the time of the greedy splits.
    const int64_t n = itinerary.count();
    const int64_t sweepLimit = route.work() + 6 * n + 3000000;
    auto balancePoint = [&](int32_t before, int32_t after) {
        int32_t lo = before + 1, hi = after - 1;
        while (lo < hi) {
            const int32_t middle = lo + (hi - lo) / 2;
            if (errorOf(before, middle) < errorOf(middle, after))
                lo = middle + 1;
            else
                hi = middle;
        }
        const double atLo = std::max(errorOf(before, lo), errorOf(lo, after));
        const double belowLo = lo - 1 > before ? std::max(errorOf(before, lo - 1), errorOf(lo - 1, after)) : atLo + 1;
        return belowLo < atLo ? lo - 1 : lo;
    };
    {
        std::vector<int32_t> trial = kept;
        std::vector<double> trialError = error;
        double bestLargest = *std::max_element(error.begin(), error.end());
        bool moving = true;
        for (int sweep = 0; sweep < 10 && moving && route.work() < sweepLimit; ++sweep) {
            moving = false;
            for (size_t v = 1; v < segments && route.work() < sweepLimit; ++v) {
                if (fixed[v]) continue;
                const int32_t place = balancePoint(trial[v - 1], trial[v + 1]);
                moving = moving || place != trial[v];
                trial[v] = place;
                trialError[v - 1] = errorOf(trial[v - 1], trial[v]);
                trialError[v] = errorOf(trial[v], trial[v + 1]);
            }
            const double largest = *std::max_element(trialError.begin(), trialError.end());
            if (largest < bestLargest) {
                bestLargest = largest;
                kept = trial;
                error = trialError;
            }
        }
        worst.clear();
        for (size_t s = 0; s < segments; ++s) worst.emplace_back(error[s], s);
    }
    std::make_heap(worst.begin(), worst.end());
    const int64_t roundLimit = route.work() + 2 * n + 1000000;
    for (size_t round = 0; round < 2 * segments && !worst.empty() && route.work() < roundLimit;) {
        std::pop_heap(worst.begin(), worst.end());
        const auto [largest, s] = worst.back();
        worst.pop_back();
        if (largest != error[s]) continue;
        ++round;
        bool moved = false;
        for (size_t v : {s, s + 1}) {
            if (v == 0 || v == segments || fixed[v]) continue;
            const int32_t before = kept[v - 1], after = kept[v + 1];
            const int32_t place = balancePoint(before, after);
            if (place == kept[v]) continue;
            const double left = errorOf(before, place), right = errorOf(place, after);
            if (std::max(left, right) >= largest) continue;
            kept[v] = place;
            error[v - 1] = left;
            error[v] = right;
            worst.emplace_back(left, v - 1);
            std::push_heap(worst.begin(), worst.end());
            worst.emplace_back(right, v);
            std::push_heap(worst.begin(), worst.end());
            moved = true;
            break;
        }
        if (!moved) break;  // the worst segment stays as it is, and with it the largest error
    }
    return *std::max_element(error.begin(), error.end());
}

SimplifyOutcome chooseAmong(const Itinerary& itinerary, int32_t budget, double tolerance) {
    SimplifyOutcome outcome;
    const int32_t n = itinerary.count();
    int32_t named = 0;
    for (int32_t i = 1; i < n - 1; ++i) named += isNamed(itinerary, i) ? 1 : 0;
    const bool keepNamed = budget == 0 || named <= budget - 2;
    outcome.namedWaypointsDropped = !keepNamed && named > 0;

    const Route route(itinerary);
    std::vector<Segment> queue;
    double settledError = 0;  // the largest error of the segments that need no split
    auto addSegment = [&](int32_t first, int32_t last) {
        if (last - first < 2) return;
        const Arc arc = makeArc(route.point(first), route.point(last));
        const Farthest far = route.farthest(arc, first, last);
        const WaypointView point = *itinerary.waypointAt(far.index);
        const double error = shapeErrorMetres(*itinerary.waypointAt(first), *itinerary.waypointAt(last), point);
        if (error <= tolerance) {
            settledError = std::max(settledError, error);
            return;
        }
        queue.push_back({error, first, last, far.index});
        std::push_heap(queue.begin(), queue.end(), lessUrgent);
    };

    outcome.kept.push_back(0);
    if (keepNamed) {
        for (int32_t i = 1; i < n - 1; ++i) {
            if (!isNamed(itinerary, i)) continue;
            addSegment(outcome.kept.back(), i);
            outcome.kept.push_back(i);
        }
    }
    addSegment(outcome.kept.back(), n - 1);
    outcome.kept.push_back(n - 1);

    while (!queue.empty() && (budget == 0 || int32_t(outcome.kept.size()) < budget)) {
        std::pop_heap(queue.begin(), queue.end(), lessUrgent);
        const Segment worst = queue.back();
        queue.pop_back();
        outcome.kept.push_back(worst.farthest);
        addSegment(worst.first, worst.farthest);
        addSegment(worst.farthest, worst.last);
    }
    outcome.largestErrorMetres = queue.empty() ? settledError : std::max(settledError, queue.front().errorMetres);
    std::sort(outcome.kept.begin(), outcome.kept.end());
    if (!queue.empty()) {
        std::vector<bool> fixed(outcome.kept.size());
        for (size_t k = 0; k < fixed.size(); ++k) {
            const int32_t i = outcome.kept[k];
            fixed[k] = i == 0 || i == n - 1 || (keepNamed && isNamed(itinerary, i));
        }
        outcome.largestErrorMetres = refine(itinerary, route, outcome.kept, fixed);
    }
    return outcome;
}

}  // namespace

double shapeErrorMetres(const WaypointView& from, const WaypointView& to, const WaypointView& point) {
    const Arc arc = makeArc(unitVector(from), unitVector(to));
    return angleFromScore(arcScore(arc, unitVector(point))) * earthRadiusMetres;
}

double distanceMetres(const WaypointView& from, const WaypointView& to) {
    return angleBetween(unitVector(from), unitVector(to)) * earthRadiusMetres;
}

double largestShapeErrorMetres(const Itinerary& itinerary, const std::vector<int32_t>& kept) {
    double largest = 0;
    for (size_t k = 1; k < kept.size(); ++k) {
        const std::optional<WaypointView> from = itinerary.waypointAt(kept[k - 1]);
        const std::optional<WaypointView> to = itinerary.waypointAt(kept[k]);
        if (!from || !to) continue;
        const Arc arc = makeArc(unitVector(*from), unitVector(*to));
        double score = 0;
        for (int32_t i = kept[k - 1] + 1; i < kept[k]; ++i)
            score = std::max(score, arcScore(arc, unitVector(*itinerary.waypointAt(i))));
        largest = std::max(largest, angleFromScore(score) * earthRadiusMetres);
    }
    return largest;
}

SimplifyOutcome chooseWaypoints(const Itinerary& itinerary, const SimplifyLimits& limits) {
    const int32_t n = itinerary.count();
    const int32_t budget = limits.maxWaypoints > 0 ? std::max(2, limits.maxWaypoints) : 0;
    const double tolerance =
        std::isfinite(limits.toleranceMetres) && limits.toleranceMetres > 0 ? limits.toleranceMetres : 0.0;
    SimplifyOutcome outcome;
    try {
        const bool everything = n <= 2 || (budget == 0 && tolerance == 0) || (budget >= n && tolerance == 0);
        if (!everything) return chooseAmong(itinerary, budget, tolerance);
        outcome.kept.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) outcome.kept.push_back(i);
    } catch (const std::bad_alloc&) {
        outcome = SimplifyOutcome{};  // an empty choice, which keepWaypoints refuses
    }
    return outcome;
}

int keepWaypoints(Itinerary& itinerary, const SimplifyOutcome& outcome) {
    if (outcome.kept.empty()) return itinerary.isEmpty();
    return itinerary.keepOnly(outcome.kept);
}

}  // namespace mirovan
