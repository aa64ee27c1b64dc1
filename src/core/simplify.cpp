#include "core/simplify.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/farthest_point_tree.h"
#include "core/sphere.h"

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
// The farthest waypoint of a segment comes from a tree over the route order
// (core/farthest_point_tree.h), so that a shape whose splits peel off a few points at a time
// (a spiral) costs what a recorded road does. Memory beyond the tree: 24 bytes a segment
// waiting in the queue. Every error that is reported, or compared with the tolerance, is
// computed again in double from the coordinates.
//
// The error is measured on the sphere (core/sphere.h): the distance from a dropped waypoint to
// the great-circle arc between the kept waypoints around it.

namespace mirovan {
namespace {

bool isNamed(const Itinerary& itinerary, int32_t i) { return itinerary.commentLengthAt(i) > 0; }

LonLat positionOf(const WaypointView& w) { return {double(w.longitude), double(w.latitude)}; }

// What the refinement may look at (waypoints and nodes of the tree, FarthestPointTree::work):
// so much a waypoint of the route and so much more, so that small routes get every step and a
// million waypoints stay within the time of the greedy splits.
struct WorkBudget {
    int64_t perWaypoint;
    int64_t fixed;
    int64_t limitFrom(int64_t workSoFar, int64_t waypoints) const { return workSoFar + perWaypoint * waypoints + fixed; }
};
// The balancing sweeps, about a tenth of a second here for a million waypoints.
constexpr WorkBudget sweepBudget{6, 3000000};
// The rounds that then move the waypoints around the worst segment alone.
constexpr WorkBudget roundBudget{2, 1000000};

struct Segment {
    double errorMetres;
    int32_t first, last, farthest;
};

bool lessUrgent(const Segment& a, const Segment& b) { return a.errorMetres < b.errorMetres; }

// What refine works with: the route, its tree and the waypoints that may not move.
struct Refinement {
    const Itinerary& itinerary;
    const FarthestPointTree& tree;
    const std::vector<bool>& fixed;

    // The error of the segment from `first` to `last`.
    double errorOf(int32_t first, int32_t last) const {
        if (last - first < 2) return 0.0;
        const FarthestWaypoint far = tree.farthest(makeArc(tree.point(first), tree.point(last)), first, last);
        return shapeErrorMetres(*itinerary.waypointAt(first), *itinerary.waypointAt(last), *itinerary.waypointAt(far.index));
    }
    // Where a waypoint between `before` and `after` makes its two segments' errors meet.
    int32_t balancePoint(int32_t before, int32_t after) const {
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
    }
};

// Balancing sweeps: every free waypoint moves to where its two errors meet. This spreads the
// error along the route; the best set seen is kept. The sweeps stop when nothing moves, after
// ten, or when their work budget is spent.
void balanceSweeps(const Refinement& r, std::vector<int32_t>& kept, std::vector<double>& error) {
    const size_t segments = kept.size() - 1;
    const int64_t sweepLimit = sweepBudget.limitFrom(r.tree.work(), r.itinerary.count());
    std::vector<int32_t> trial = kept;
    std::vector<double> trialError = error;
    double bestLargest = *std::max_element(error.begin(), error.end());
    bool moving = true;
    for (int sweep = 0; sweep < 10 && moving && r.tree.work() < sweepLimit; ++sweep) {
        moving = false;
        for (size_t v = 1; v < segments && r.tree.work() < sweepLimit; ++v) {
            if (r.fixed[v]) continue;
            const int32_t place = r.balancePoint(trial[v - 1], trial[v + 1]);
            moving = moving || place != trial[v];
            trial[v] = place;
            trialError[v - 1] = r.errorOf(trial[v - 1], trial[v]);
            trialError[v] = r.errorOf(trial[v], trial[v + 1]);
        }
        const double largest = *std::max_element(trialError.begin(), trialError.end());
        if (largest < bestLargest) {
            bestLargest = largest;
            kept = trial;
            error = trialError;
        }
    }
}

// Then the worst segment, again and again: a kept waypoint at either end moves to its balance
// point when that lowers the worst error, until neither can, or the work budget is spent.
void moveAtTheWorstSegments(const Refinement& r, std::vector<int32_t>& kept, std::vector<double>& error) {
    const size_t segments = kept.size() - 1;
    std::vector<std::pair<double, size_t>> worst;  // a max-heap; entries whose error changed since are skipped
    for (size_t s = 0; s < segments; ++s) worst.emplace_back(error[s], s);
    std::make_heap(worst.begin(), worst.end());
    const int64_t roundLimit = roundBudget.limitFrom(r.tree.work(), r.itinerary.count());
    for (size_t round = 0; round < 2 * segments && !worst.empty() && r.tree.work() < roundLimit;) {
        std::pop_heap(worst.begin(), worst.end());
        const auto [largest, s] = worst.back();
        worst.pop_back();
        if (largest != error[s]) continue;
        ++round;
        bool moved = false;
        for (size_t v : {s, s + 1}) {
            if (v == 0 || v == segments || r.fixed[v]) continue;
            const int32_t before = kept[v - 1], after = kept[v + 1];
            const int32_t place = r.balancePoint(before, after);
            if (place == kept[v]) continue;
            const double left = r.errorOf(before, place), right = r.errorOf(place, after);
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
}

// The greedy splits are final, and the farthest waypoint of a segment is not always the split
// that leaves the smallest errors on both sides (a zig-zag, a spiral with few points). So,
// once the budget is spent, the kept waypoints on either side of the worst segment are moved
// along the route, each to where its two segments' errors meet (a binary search: the error
// of the segment before it grows as it moves on, the one after shrinks), while that lowers
// the worst error; fixed waypoints (the ends, the named stops) stay. Returns the new largest
// error.
double refine(const Itinerary& itinerary, const FarthestPointTree& tree, std::vector<int32_t>& kept,
              const std::vector<bool>& fixed) {
    const Refinement r{itinerary, tree, fixed};
    std::vector<double> error(kept.size() - 1);
    for (size_t s = 0; s + 1 < kept.size(); ++s) error[s] = r.errorOf(kept[s], kept[s + 1]);
    balanceSweeps(r, kept, error);
    moveAtTheWorstSegments(r, kept, error);
    return *std::max_element(error.begin(), error.end());
}

SimplifyOutcome chooseAmong(const Itinerary& itinerary, int32_t budget, double tolerance) {
    SimplifyOutcome outcome;
    const int32_t n = itinerary.count();
    int32_t named = 0;
    for (int32_t i = 1; i < n - 1; ++i) named += isNamed(itinerary, i) ? 1 : 0;
    const bool keepNamed = budget == 0 || named <= budget - 2;
    outcome.namedWaypointsDropped = !keepNamed && named > 0;

    const FarthestPointTree tree(itinerary);
    std::vector<Segment> queue;
    double settledError = 0;  // the largest error of the segments that need no split
    auto addSegment = [&](int32_t first, int32_t last) {
        if (last - first < 2) return;
        const GreatCircleArc arc = makeArc(tree.point(first), tree.point(last));
        const FarthestWaypoint far = tree.farthest(arc, first, last);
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
        outcome.largestErrorMetres = refine(itinerary, tree, outcome.kept, fixed);
    }
    return outcome;
}

}  // namespace

double shapeErrorMetres(const WaypointView& from, const WaypointView& to, const WaypointView& point) {
    return arcDistanceMetres(positionOf(from), positionOf(to), positionOf(point));
}

double distanceMetres(const WaypointView& from, const WaypointView& to) {
    return greatCircleMetres(positionOf(from), positionOf(to));
}

double largestShapeErrorMetres(const Itinerary& itinerary, const std::vector<int32_t>& kept) {
    double largest = 0;
    for (size_t k = 1; k < kept.size(); ++k) {
        const std::optional<WaypointView> from = itinerary.waypointAt(kept[k - 1]);
        const std::optional<WaypointView> to = itinerary.waypointAt(kept[k]);
        if (!from || !to) continue;
        const GreatCircleArc arc = makeArc(unitVector(positionOf(*from)), unitVector(positionOf(*to)));
        double haversine = 0;
        for (int32_t i = kept[k - 1] + 1; i < kept[k]; ++i)
            haversine = std::max(haversine, arcHaversine(arc, unitVector(positionOf(*itinerary.waypointAt(i)))));
        largest = std::max(largest, angleOfHaversine(haversine) * earthRadiusMetres);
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
