// The tree's search against a plain scan: for stretches of every length on the shapes that
// defeat one bound or the other, it must find a waypoint exactly as far from the arc as the
// farthest one a scan finds (the same stored vectors, the same haversine).
#include "core/farthest_point_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "core/simplify_peer.h"

namespace mirovan {
namespace {

FarthestWaypoint scanned(const FarthestPointTree& tree, int32_t first, int32_t last) {
    const GreatCircleArc arc = makeArc(tree.point(first), tree.point(last));
    FarthestWaypoint best;
    for (int32_t i = first + 1; i < last; ++i) {
        const double haversine = arcHaversine(arc, tree.point(i));
        if (haversine > best.haversine) best = {haversine, i};
    }
    return best;
}

void appendPoint(Itinerary& route, float longitude, float latitude) {
    Waypoint w;
    w.longitude = longitude;
    w.latitude = latitude;
    route.append(std::move(w));
}

TEST(FarthestPointTree, FindsWhatAPlainScanFinds) {
    const int32_t n = 20000;
    std::mt19937 random(3);
    struct Shape {
        std::string label;
        Itinerary route;
    } shapes[6];
    shapes[0].label = "recorded road";
    peer::makeRecordedRoad(shapes[0].route, n);
    shapes[1].label = "spiral";
    peer::makeSpiral(shapes[1].route, n, 20);
    shapes[2].label = "spiral of near-ties";  // more turns than points a turn
    peer::makeSpiral(shapes[2].route, n, 400);
    shapes[3].label = "zig-zag";
    peer::makeZigZag(shapes[3].route, n);
    shapes[4].label = "scatter over the globe";
    for (int32_t i = 0; i < n; ++i)
        appendPoint(shapes[4].route, float(random() % 36000) / 100.0f - 180.0f, float(random() % 18000) / 100.0f - 90.0f);
    shapes[5].label = "loops back to its start, with duplicates";  // arcs whose ends coincide
    for (int32_t i = 0; i < n; ++i) {
        const float t = float(i % 1000) / 1000.0f;
        appendPoint(shapes[5].route, 2.0f + 0.1f * std::sin(6.2831853f * t), 45.0f + 0.1f * (1 - std::cos(6.2831853f * t)));
    }
    for (const Shape& shape : shapes) {
        const FarthestPointTree tree(shape.route);
        // Short stretches (scanned), long ones (searched), the whole route, and loops.
        std::vector<std::pair<int32_t, int32_t>> stretches = {{0, n - 1}, {0, 1}, {0, 2}, {5, 260}, {5, 262}, {0, 1000}, {17, 19017}};
        for (int k = 0; k < 150; ++k) {
            const int32_t first = int32_t(random() % uint32_t(n - 1));
            const int32_t span = int32_t(random() % (k % 3 == 0 ? 300u : uint32_t(n)));
            stretches.emplace_back(first, std::min(n - 1, first + 1 + span));
        }
        for (auto [first, last] : stretches) {
            const FarthestWaypoint expected = scanned(tree, first, last);
            const FarthestWaypoint found = tree.farthest(makeArc(tree.point(first), tree.point(last)), first, last);
            ASSERT_EQ(found.haversine, expected.haversine) << shape.label << " " << first << ".." << last;
            if (expected.index < 0) {
                EXPECT_EQ(found.index, -1) << shape.label;
                continue;
            }
            ASSERT_GT(found.index, first) << shape.label;
            ASSERT_LT(found.index, last) << shape.label;
            const GreatCircleArc arc = makeArc(tree.point(first), tree.point(last));
            EXPECT_EQ(arcHaversine(arc, tree.point(found.index)), found.haversine) << shape.label;
        }
    }
}

// What the tree is for: on a spiral, where every turn lies about as far from a chord through
// the centre, a search looks at a small part of what a scan of the stretch would.
TEST(FarthestPointTree, SearchesAFractionOfALongStretch) {
    Itinerary spiral;
    peer::makeSpiral(spiral, 200000, 200);
    const FarthestPointTree tree(spiral);
    for (auto [first, last] : {std::pair{0, 199999}, std::pair{1000, 150000}}) {
        const int64_t before = tree.work();
        tree.farthest(makeArc(tree.point(first), tree.point(last)), first, last);
        EXPECT_LT(tree.work() - before, (last - first) / 20) << first << ".." << last;
    }
}

TEST(FarthestPointTree, SmallRoutes) {
    for (int32_t n : {0, 1, 2, 3, 33}) {
        Itinerary route;
        for (int32_t i = 0; i < n; ++i) appendPoint(route, float(i) * 0.01f, float(i % 2) * 0.01f);
        const FarthestPointTree tree(route);
        if (n < 2) continue;
        const FarthestWaypoint found = tree.farthest(makeArc(tree.point(0), tree.point(n - 1)), 0, n - 1);
        EXPECT_EQ(found.haversine, scanned(tree, 0, n - 1).haversine) << n;
        EXPECT_EQ(found.index, n == 2 ? -1 : scanned(tree, 0, n - 1).index) << n;
    }
}

}  // namespace
}  // namespace mirovan
