// The waypoint of a stretch of route farthest from the great-circle arc between the stretch's
// ends, found through a tree over the route order rather than a scan of the stretch: the search
// behind every split of the simplifier (core/simplify.cpp).
//
// Plain Douglas-Peucker scans every waypoint of a segment to find its farthest one, so a shape
// whose splits peel off a few points at a time (a spiral: each split cuts off one turn) costs
// O(n) per split, O(n * budget) in all. The tree is searched best first: a subtree that cannot
// hold a point farther than the best found so far is skipped. Each node bounds its waypoints
// twice: by a spherical cap (tight for a short stretch of road) and, for nodes of 512 waypoints
// and more, by a discrete oriented polytope in the route's tangent frame (the support of the
// waypoints in 32 directions and their range along the axis). The cap alone cannot tell the
// turns of a spiral apart, which all lie about as far from a chord through its centre; the
// polytope follows the outline, so the inner turns are skipped whole. A search then visits
// about the depth of the tree times the few nodes near the farthest point, not the length of
// the segment: on a million points, a spiral of 3,000 turns costs what a recorded road does.
//
// Memory beyond the itinerary: 12 bytes a waypoint for the unit vectors (floats, within about
// 0.4 m on the Earth, the resolution of the float coordinates themselves), at most 2 bytes a
// waypoint for the caps and about 0.3 for the polytopes. The vectors steer the search only: a
// caller that reports a distance computes it again in double from the coordinates.
#pragma once

#include <cstdint>
#include <vector>

#include "core/itinerary.h"
#include "core/sphere.h"

namespace mirovan {

struct FarthestWaypoint {
    double haversine = -1;  // of its distance to the arc (sphere.h), from the stored vectors
    int32_t index = -1;     // -1 when the stretch holds no waypoint between its ends
};

class FarthestPointTree {
public:
    // Throws std::bad_alloc when memory is exhausted: the simplifier catches it at its edge.
    explicit FarthestPointTree(const Itinerary& itinerary);

    // The unit vector of waypoint `i` as the tree stores it, widened to double.
    Vector3 point(int32_t i) const;
    // Waypoints and nodes looked at so far, by which a caller bounds its work.
    int64_t work() const { return work_; }

    // The waypoint strictly between `first` and `last` (first < last, both waypoint indices)
    // farthest from `arc`, which joins them; the same haversine as a plain scan of point(i).
    FarthestWaypoint farthest(const GreatCircleArc& arc, int32_t first, int32_t last) const;

private:
    static constexpr int32_t directionCount = 32;  // the directions of each polytope's outline

    struct FloatVector {
        float x, y, z;
    };
    // A spherical cap: centre (unit vector) and angular radius; radius < 0 for an empty node.
    struct Cap {
        float x = 1, y = 0, z = 0;
        float radius = -1;
    };
    // A node's waypoints seen from the route's own frame (axis c, tangents e1 and e2): the range
    // of p . c and the support of (p . e1, p . e2) in each direction of the table.
    struct Polytope {
        float support[directionCount];
        float lowest = 2, highest = -2;
    };
    // What a query arc needs to bound a node through its polytope: the normal's component along
    // the axis, and its tangent component as a positive sum of two neighbouring directions.
    struct PolytopeQuery {
        bool usable = false;
        bool endsUsable = false;
        Vector3 from, to;  // the arc's ends in the route's frame (x, y along the tangents, z the axis)
        double along = 0;
        int32_t sector = 0;
        double first = 0, second = 0;
    };

    Cap leafCap(int32_t leaf) const;
    Cap parentCap(int32_t node) const;
    template <typename RadiusFor>
    static Cap capAround(Vector3 sum, RadiusFor radiusFor);
    static Vector3 centre(const Cap& cap) { return {double(cap.x), double(cap.y), double(cap.z)}; }
    void scan(const GreatCircleArc& arc, int32_t begin, int32_t end, FarthestWaypoint& best) const;
    void search(const GreatCircleArc& arc, const PolytopeQuery& query, int32_t node, int32_t nodeBegin,
                int32_t nodeEnd, int32_t begin, int32_t end, double bound, FarthestWaypoint& best) const;
    double nodeBound(const GreatCircleArc& arc, const PolytopeQuery& query, int32_t node) const;
    double polytopeEndHaversine(Vector3 end, int32_t node) const;
    void buildPolytopes();
    Vector3 direction(int32_t k) const { return directions_[k % directionCount]; }
    PolytopeQuery polytopeQuery(const GreatCircleArc& arc) const;
    double polytopeSine(const PolytopeQuery& query, int32_t node) const;

    int32_t count_;
    mutable int64_t work_ = 0;
    Vector3 axis_, east_, north_;
    Vector3 directions_[directionCount];  // evenly spread unit directions in the tangent plane
    int32_t polytopeCount_ = 0;           // nodes 1 .. polytopeCount_ - 1 have a polytope
    std::vector<Polytope> polytopes_;
    int32_t leafBase_ = 1;  // index of the first leaf; node k has children 2k and 2k + 1
    std::vector<FloatVector> points_;
    std::vector<Cap> caps_;
};

}  // namespace mirovan
