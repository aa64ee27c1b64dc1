#include "core/simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "core/format_registry.h"
#include "core/output_file.h"
#include "core/simplify_peer.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

Waypoint at(float longitude, float latitude) {
    Waypoint w;
    w.longitude = longitude;
    w.latitude = latitude;
    return w;
}

// A zig-zag of `n` points along the equator, named where `named` says.
void makeZigZag(Itinerary& route, int32_t n, const std::vector<int32_t>& named = {}) {
    for (int32_t i = 0; i < n; ++i) route.append(at(float(i) * 0.01f, (i % 2 ? 0.002f : 0.0f) * float(1 + i % 7)));
    for (int32_t i : named) route.setCommentText(i, "stop");
}

bool contains(const std::vector<int32_t>& kept, int32_t i) { return std::find(kept.begin(), kept.end(), i) != kept.end(); }

void expectValidChoice(const Itinerary& route, const SimplifyOutcome& outcome) {
    ASSERT_FALSE(outcome.kept.empty());
    EXPECT_EQ(outcome.kept.front(), 0);
    EXPECT_EQ(outcome.kept.back(), route.lastIndex());
    EXPECT_TRUE(std::is_sorted(outcome.kept.begin(), outcome.kept.end()));
    EXPECT_EQ(std::adjacent_find(outcome.kept.begin(), outcome.kept.end()), outcome.kept.end());
    // The reported error is the real one, within the float resolution of the search.
    EXPECT_NEAR(outcome.largestErrorMetres, largestShapeErrorMetres(route, outcome.kept), 1.0);
}

WaypointView view(const Waypoint& w) {
    return {w.longitude, w.latitude, w.kind, std::nullopt, std::nullopt, std::nullopt, CoursePointType::generic};
}

TEST(ShapeError, MatchesHandComputedDistances) {
    // On the equator the great circle is the equator itself: the cross-track distance of a
    // point is its latitude, R * 0.01 degree = 6371008.8 m * 1.745329e-4 = 1111.95 m. Beyond an
    // end, or on a loop whose ends coincide, the distance is the one to the nearest end.
    const struct {
        Waypoint from, to, point;
        double metres;
    } cases[] = {
        {at(0, 0), at(1, 0), at(0.5f, 0.01f), 1111.95},
        {at(0, 0), at(1, 0), at(0.5f, -0.01f), 1111.95},
        {at(0, 0), at(1, 0), at(2, 0), 111195.08},
        {at(0, 0), at(1, 0), at(-0.5f, 0), 55597.54},
        {at(3, 45), at(3, 45), at(3, 46), 111195.08},
        {at(179.9f, 0), at(-179.9f, 0), at(180, 0.01f), 1111.95},  // across the antimeridian
        {at(0, 89), at(180, 89), at(90, 90), 0.0},                  // over the pole
        {at(0, 0), at(90, 0), at(45, 45), 5003777.0},               // a quarter meridian arc off
    };
    for (const auto& c : cases)
        EXPECT_NEAR(shapeErrorMetres(view(c.from), view(c.to), view(c.point)),
                    c.metres, 0.01 + c.metres * 1e-5)
            << c.point.longitude << " " << c.point.latitude;
}

TEST(ChooseWaypoints, KeepsShortRoutesAndUnlimitedOnesWhole) {
    const struct {
        int32_t points;
        SimplifyLimits limits;
    } cases[] = {{0, {2, 0}}, {1, {2, 0}}, {2, {2, 5}}, {5, {0, 0}}, {5, {5, 0}}, {5, {9, 0}}};
    for (const auto& c : cases) {
        Itinerary route;
        makeZigZag(route, c.points);
        const SimplifyOutcome outcome = chooseWaypoints(route, c.limits);
        EXPECT_EQ(outcome.kept.size(), size_t(c.points));
        EXPECT_EQ(outcome.largestErrorMetres, 0.0);
        EXPECT_FALSE(outcome.namedWaypointsDropped);
    }
}

TEST(ChooseWaypoints, BudgetKeepsEndsAndNamedStops) {
    Itinerary route;
    makeZigZag(route, 200, {17, 90, 91, 150});
    const SimplifyOutcome outcome = chooseWaypoints(route, {10, 0});
    expectValidChoice(route, outcome);
    EXPECT_EQ(outcome.kept.size(), 10u);
    for (int32_t i : {17, 90, 91, 150}) EXPECT_TRUE(contains(outcome.kept, i)) << i;
    EXPECT_FALSE(outcome.namedWaypointsDropped);
    EXPECT_GT(outcome.largestErrorMetres, 0.0);
}

TEST(ChooseWaypoints, NamedStopsOverTheBudgetAreTreatedAlike) {
    Itinerary route;
    makeZigZag(route, 100);
    for (int32_t i = 1; i < 99; ++i) route.setCommentText(i, "stop");
    const SimplifyOutcome outcome = chooseWaypoints(route, {5, 0});
    expectValidChoice(route, outcome);
    EXPECT_EQ(outcome.kept.size(), 5u);
    EXPECT_TRUE(outcome.namedWaypointsDropped);
    // An empty comment is no name: a budget that fits the named stops drops no name.
    Itinerary blank;
    makeZigZag(blank, 100);
    for (int32_t i = 1; i < 99; ++i) blank.setCommentText(i, "");
    EXPECT_FALSE(chooseWaypoints(blank, {5, 0}).namedWaypointsDropped);
}

TEST(ChooseWaypoints, ToleranceAndBudgetTogether) {
    Itinerary route;
    peer::makeRecordedRoad(route, 5000);
    const SimplifyOutcome loose = chooseWaypoints(route, {0, 50});
    expectValidChoice(route, loose);
    EXPECT_LE(largestShapeErrorMetres(route, loose.kept), 50.5);
    const SimplifyOutcome tight = chooseWaypoints(route, {0, 5});
    EXPECT_LE(largestShapeErrorMetres(route, tight.kept), 5.5);
    EXPECT_GT(tight.kept.size(), loose.kept.size());
    // Both: the budget binds when the tolerance asks for more, the tolerance when it asks for less.
    const SimplifyOutcome budgetBinds = chooseWaypoints(route, {int32_t(loose.kept.size()) / 2, 5});
    EXPECT_EQ(budgetBinds.kept.size(), loose.kept.size() / 2);
    EXPECT_GT(budgetBinds.largestErrorMetres, 5.0);
    const SimplifyOutcome toleranceBinds = chooseWaypoints(route, {int32_t(tight.kept.size()) * 2, 50});
    EXPECT_EQ(toleranceBinds.kept, loose.kept);
}

TEST(ChooseWaypoints, DegenerateShapes) {
    // Duplicates: nothing to keep but the ends. A loop whose ends coincide keeps its far point.
    Itinerary same;
    for (int i = 0; i < 50; ++i) same.append(at(2.5f, 45.5f));
    SimplifyOutcome outcome = chooseWaypoints(same, {10, 0});
    EXPECT_EQ(outcome.kept, (std::vector<int32_t>{0, 49}));
    EXPECT_EQ(outcome.largestErrorMetres, 0.0);

    Itinerary loop;
    for (float lat : {45.0f, 45.01f, 45.02f, 45.05f, 45.02f, 45.01f, 45.0f}) loop.append(at(2, lat));
    outcome = chooseWaypoints(loop, {3, 0});
    EXPECT_EQ(outcome.kept, (std::vector<int32_t>{0, 3, 6}));

    // Across the antimeridian and over the pole the shape is measured on the sphere: points on
    // the great circle cost nothing, so a straight line drops to its ends.
    Itinerary dateLine;
    for (int i = 0; i < 20; ++i) dateLine.append(at(float(179.5 + 0.05 * i > 180 ? 179.5 + 0.05 * i - 360 : 179.5 + 0.05 * i), 0));
    EXPECT_EQ(chooseWaypoints(dateLine, {0, 1}).kept, (std::vector<int32_t>{0, 19}));
    Itinerary pole;
    for (float lat : {88.0f, 89.0f, 90.0f}) pole.append(at(10, lat));
    for (float lat : {89.0f, 88.0f}) pole.append(at(-170, lat));
    EXPECT_EQ(chooseWaypoints(pole, {0, 1}).kept, (std::vector<int32_t>{0, 4}));
}

// The tree search must find the farthest waypoint a plain scan finds. Named stops cut the
// shapes into segments of every length, and a budget that keeps exactly them leaves the
// reported error to the search alone; largestShapeErrorMetres scans every waypoint.
TEST(ChooseWaypoints, FindsTheFarthestWaypointOfEverySegment) {
    Itinerary road, spiral, denseSpiral, zigzag;
    peer::makeRecordedRoad(road, 6000);
    peer::makeSpiral(spiral, 6000, 12);
    peer::makeSpiral(denseSpiral, 6000, 100);  // more turns than points a turn: all near-ties
    peer::makeZigZag(zigzag, 6000);
    std::mt19937 random(7);
    Itinerary scatter;  // points anywhere in a box of 0.5 degree, and some across the globe
    for (int32_t i = 0; i < 6000; ++i) {
        const float spread = i % 100 == 0 ? 170.0f : 0.5f;
        scatter.append(at(spread * (float(random() % 20001) / 10000.0f - 1.0f),
                          std::min(90.0f, spread * 0.5f) * (float(random() % 20001) / 10000.0f - 1.0f)));
    }
    for (Itinerary* route : {&road, &spiral, &denseSpiral, &zigzag, &scatter})
        for (int32_t stops : {0, 1, 5, 30}) {
            for (int32_t i = 1; i < route->lastIndex(); ++i) route->setComment(i, nullptr, 0);
            for (int32_t s = 0; s < stops; ++s) route->setCommentText(1 + int32_t(random() % 5998), "stop");
            int32_t named = 0;
            for (int32_t i = 1; i < route->lastIndex(); ++i) named += route->commentLengthAt(i) > 0;
            const SimplifyOutcome outcome = chooseWaypoints(*route, {named + 2, 0});
            ASSERT_EQ(outcome.kept.size(), size_t(named + 2));
            EXPECT_NEAR(outcome.largestErrorMetres, largestShapeErrorMetres(*route, outcome.kept), 0.5) << stops;
        }
}

TEST(KeepWaypoints, KeepsChosenWaypointsWithKindsAndComments) {
    Itinerary route;
    makeZigZag(route, 6, {2});
    route.normalise(false);
    route.setKind(3, 7);
    ASSERT_EQ(keepWaypoints(route, {{0, 2, 3, 5}, 0, false}), 1);
    ASSERT_EQ(route.count(), 4);
    EXPECT_EQ(route.kindAt(0), kindDeparture);
    EXPECT_STREQ(route.commentAt(1), "stop");
    EXPECT_EQ(route.kindAt(2), 7);
    EXPECT_EQ(route.longitudeAt(2), 0.03f);
    EXPECT_EQ(route.kindAt(3), kindDestination);

    // A list that is not strictly increasing, or out of range, changes nothing.
    for (const std::vector<int32_t>& wrong : {std::vector<int32_t>{0, 2, 2}, {1, 0}, {0, 4}, {-1, 1}, {}}) {
        EXPECT_EQ(keepWaypoints(route, {wrong, 0, false}), 0);
        EXPECT_EQ(route.count(), 4);
    }
}

// Against gpsbabel's own simplify filter, each error measured by largestShapeErrorMetres.
// bench/simplify_vs_gpsbabel.sh prints the whole table on larger inputs.
TEST(ChooseWaypoints, NoWorseThanGpsbabel) {
    if (!test::hasGpsbabel()) GTEST_SKIP() << "gpsbabel is not installed";
    test::TemporaryFolder folder;
    const std::string input = folder.file("in.gpx"), output = folder.file("out.gpx");
    Itinerary road, spiral, zigzag;
    peer::makeRecordedRoad(road, 4000);
    peer::makeSpiral(spiral, 4000, 8);
    peer::makeZigZag(zigzag, 4000);
    int32_t atMost = 0, cases = 0;
    for (const Itinerary* shape : {&road, &spiral, &zigzag}) {
        ASSERT_EQ(writeWholeFile(input, peer::trackDocument(*shape)), 0);
        Itinerary route;  // as gpsbabel sees it: through the six decimals of the file
        ASSERT_EQ(loadFile(input, route).result, 0);
        for (int32_t count : {16, 48, 255, 1000}) {
            const std::vector<int32_t> theirs = peer::gpsbabelChoice(route, input, output, count);
            ASSERT_FALSE(theirs.empty());
            const double theirError = largestShapeErrorMetres(route, theirs);
            const double ourError = largestShapeErrorMetres(route, chooseWaypoints(route, {count, 0}).kept);
            EXPECT_LE(ourError, 1.25 * theirError + 0.5) << "count " << count << " ours " << ourError;
            atMost += ourError <= theirError + 0.5 ? 1 : 0;
            ++cases;
        }
    }
    EXPECT_GE(atMost, cases - 2);
}

}  // namespace
}  // namespace mirovan
