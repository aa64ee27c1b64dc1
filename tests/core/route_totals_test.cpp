// Length, ascent, descent, highest and lowest of a route, parts apart, against hand-counted
// cases and a plain reference written here from the rule's statement.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "core/itinerary.h"
#include "core/route_totals.h"

namespace mirovan {
namespace {

// The rule as stated: a reference that starts at a part's first height and moves only when a
// height leaves the band of +-threshold around it, the step counted up or down.
struct Reference {
    double length = 0, ascent = 0, descent = 0;
};

double haversineMetres(double lon1, double lat1, double lon2, double lat2) {
    const double r = 6371008.8, d = M_PI / 180;
    const double a = std::pow(std::sin((lat2 - lat1) * d / 2), 2) +
                     std::cos(lat1 * d) * std::cos(lat2 * d) * std::pow(std::sin((lon2 - lon1) * d / 2), 2);
    return 2 * r * std::asin(std::sqrt(a));
}

Reference reference(const std::vector<std::vector<std::optional<double>>>& parts, const Itinerary& route, double threshold) {
    Reference out;
    int32_t index = 0;
    for (const auto& part : parts) {
        bool started = false;
        double level = 0;
        for (size_t k = 0; k < part.size(); ++k, ++index) {
            if (k > 0)
                out.length += haversineMetres(route.longitudeAt(index - 1), route.latitudeAt(index - 1), route.longitudeAt(index),
                                              route.latitudeAt(index));
            if (!part[k]) continue;
            const double h = double(float(*part[k]));  // the itinerary keeps heights as float
            if (!started) {
                started = true;
                level = h;
            } else if (h - level > threshold) {
                out.ascent += h - level;
                level = h;
            } else if (level - h > threshold) {
                out.descent += level - h;
                level = h;
            }
        }
    }
    return out;
}

// A route going east along 45 N, 0.001 degree a waypoint, parts as given.
void build(Itinerary& route, const std::vector<std::vector<std::optional<double>>>& parts) {
    route.clear();
    int n = 0;
    for (const auto& part : parts) {
        route.beginPart();
        for (const std::optional<double>& height : part) {
            Waypoint w;
            w.longitude = float(6.0 + 0.001 * n++);
            w.latitude = 45.0f;
            w.height = height;
            route.append(w);
        }
    }
}

TEST(RouteTotals, HandCountedHysteresis) {
    const std::optional<double> none;
    struct Case {
        const char* what;
        std::vector<std::vector<std::optional<double>>> parts;
        double ascent, descent, highest, lowest;
    } cases[] = {
        {"noise within 3 m counts nothing", {{100, 102, 99, 101, 98.5, 100}}, 0, 0, 102, 98.5},
        {"a rise past the band counts from the reference", {{100, 102, 104, 101, 110}}, 10, 0, 110, 100},
        {"down then up", {{200, 190, 192, 180, 195}}, 15, 20, 200, 180},
        {"exactly the threshold is noise", {{100, 103, 100, 103}}, 0, 0, 103, 100},
        {"missing heights are passed over", {{100, none, 110, none, 90}}, 10, 20, 110, 90},
        {"each part starts afresh: no climb across the gap", {{100, 110}, {500, 505}}, 15, 0, 505, 100},
    };
    for (const Case& c : cases) {
        Itinerary route;
        build(route, c.parts);
        const RouteTotals totals = routeTotals(route);
        EXPECT_DOUBLE_EQ(totals.ascentMetres, c.ascent) << c.what;
        EXPECT_DOUBLE_EQ(totals.descentMetres, c.descent) << c.what;
        EXPECT_EQ(totals.highestMetres, c.highest) << c.what;
        EXPECT_EQ(totals.lowestMetres, c.lowest) << c.what;
        EXPECT_EQ(totals.partCount, int32_t(c.parts.size())) << c.what;
    }
}

TEST(RouteTotals, NoLengthAcrossTheGapBetweenParts) {
    Itinerary route;
    build(route, {{1, 2, 3}, {4, 5}});
    // Three legs in all: 0-1, 1-2 and 3-4 (about 79 m each at 45 N).
    auto leg = [&](int32_t a) {
        return haversineMetres(route.longitudeAt(a), route.latitudeAt(a), route.longitudeAt(a + 1), route.latitudeAt(a + 1));
    };
    EXPECT_NEAR(routeTotals(route).lengthMetres, leg(0) + leg(1) + leg(3), 1e-6);
    const std::vector<double> along = distancesAlong(route);
    ASSERT_EQ(along.size(), 5u);
    EXPECT_NEAR(along[2], leg(0) + leg(1), 1e-6);
    EXPECT_DOUBLE_EQ(along[3], along[2]);  // the gap adds nothing
    EXPECT_NEAR(along[4], leg(0) + leg(1) + leg(3), 1e-6);
    // A range inside the second part only.
    const RouteTotals second = routeTotals(route, 3, 5);
    EXPECT_NEAR(second.lengthMetres, leg(3), 1e-6);
    EXPECT_EQ(second.partCount, 1);
    EXPECT_EQ(second.heightCount, 2);
    EXPECT_EQ(second.lowestMetres, 4);
}

TEST(RouteTotals, WithoutHeightsOrWaypoints) {
    Itinerary route;
    EXPECT_EQ(routeTotals(route).partCount, 0);
    EXPECT_TRUE(distancesAlong(route).empty());
    build(route, {{std::nullopt, std::nullopt}});
    const RouteTotals totals = routeTotals(route);
    EXPECT_FALSE(totals.highestMetres);
    EXPECT_EQ(totals.heightCount, 0);
    EXPECT_GT(totals.lengthMetres, 0);
    EXPECT_EQ(routeTotals(route, 5, 9).partCount, 0);  // beyond the route
}

TEST(RouteTotals, NoisyClimbsAgreeWithTheReference) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 2.5);
    std::bernoulli_distribution gap(0.05), hole(0.03);
    for (const double threshold : {0.0, 3.0, 10.0}) {
        std::vector<std::vector<std::optional<double>>> parts(1);
        for (int i = 0; i < 5000; ++i) {
            if (i > 0 && gap(random)) parts.emplace_back();
            const double terrain = 800 + 300 * std::sin(i / 400.0);
            parts.back().push_back(hole(random) ? std::nullopt : std::optional<double>(terrain + noise(random)));
        }
        Itinerary route;
        build(route, parts);
        const Reference expected = reference(parts, route, threshold);
        const RouteTotals totals = routeTotals(route, 0, -1, threshold);
        EXPECT_NEAR(totals.ascentMetres, expected.ascent, 1e-6) << threshold;
        EXPECT_NEAR(totals.descentMetres, expected.descent, 1e-6) << threshold;
        EXPECT_NEAR(totals.lengthMetres, expected.length, 1e-3) << threshold;
        EXPECT_EQ(totals.partCount, int32_t(parts.size()));
    }
}

}  // namespace
}  // namespace mirovan
