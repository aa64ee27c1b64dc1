// The sphere's geodesy against cases worked by hand: R is 6371008.8 m, so one degree of a
// great circle is R * pi / 180 = 111195.08 m, a quarter circle R * pi / 2 = 10007557.22 m.
#include "core/sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirovan {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double degreeMetres = 111195.0802;

TEST(Sphere, UnitVectors) {
    const double half = std::sqrt(0.5);
    const struct {
        LonLat position;
        Vector3 expected;
    } cases[] = {
        {{0, 0}, {1, 0, 0}},
        {{90, 0}, {0, 1, 0}},
        {{180, 0}, {-1, 0, 0}},
        {{0, 90}, {0, 0, 1}},
        {{-90, -45}, {0, -half, -half}},
        {{45, 0}, {half, half, 0}},
        {{nan, infinity}, {1, 0, 0}},  // a damaged position counts as (0, 0)
    };
    for (const auto& c : cases) {
        const Vector3 v = unitVector(c.position);
        EXPECT_NEAR(v.x, c.expected.x, 1e-15) << c.position.longitude << " " << c.position.latitude;
        EXPECT_NEAR(v.y, c.expected.y, 1e-15) << c.position.longitude << " " << c.position.latitude;
        EXPECT_NEAR(v.z, c.expected.z, 1e-15) << c.position.longitude << " " << c.position.latitude;
    }
}

TEST(Sphere, GreatCircleDistances) {
    const struct {
        LonLat from, to;
        double metres;
    } cases[] = {
        {{0, 0}, {1, 0}, degreeMetres},
        {{0, 0}, {0, 90}, 10007557.2210},             // a quarter meridian
        {{0, 0}, {180, 0}, 20015114.4420},            // half the equator
        {{179.5, 0}, {-179.5, 0}, degreeMetres},      // across the antimeridian, the short way
        {{0, 90}, {123, 90}, 0},                      // the pole has no longitude
        {{10, 60}, {11, 60}, 55597.0109},             // 2 asin(cos 60 sin 0.5) R
        {{3, 45}, {3, 45}, 0},
        {{nan, 0}, {1, 0}, degreeMetres},             // NaN counts as 0
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(greatCircleMetres(c.from, c.to), c.metres, 1e-3) << c.from.longitude << " " << c.to.longitude;
        EXPECT_NEAR(greatCircleMetres(c.to, c.from), c.metres, 1e-3) << c.from.longitude << " " << c.to.longitude;
    }
}

// Cross-track: to the whole circle; arc: to the stretch between the ends, else to the nearer end.
TEST(Sphere, CrossTrackAndArcDistances) {
    const struct {
        LonLat from, to, point;
        double crossTrack, arc;
    } cases[] = {
        {{0, 0}, {1, 0}, {0.5, 0.01}, 1111.9508, 1111.9508},     // on the equator: the latitude
        {{0, 0}, {1, 0}, {0.5, -0.01}, 1111.9508, 1111.9508},
        {{0, 0}, {1, 0}, {5, 0.01}, 1111.9508, 444781.7086},     // beyond the end: to (1, 0)
        {{0, 0}, {1, 0}, {-0.5, 0}, 0, 55597.5401},              // on the circle, before the start
        {{0, 0}, {0, 10}, {1, 5}, 110771.9067, 110771.9067},     // asin(cos 5 sin 1) R
        {{0, 0}, {0, 10}, {1, 20}, 104488.5757, 1117110.1271},   // asin(cos 20 sin 1) R; to (0, 10)
        {{0, 0}, {90, 0}, {45, 45}, 5003778.6105, 5003778.6105}, // 45 degrees up a meridian
        {{0, 0}, {90, 0}, {10, -30}, 3335852.4070, 3335852.4070},
        {{179.9, 0}, {-179.9, 0}, {180, 0.01}, 1111.9508, 1111.9508},
        {{0, 89}, {180, 89}, {90, 90}, 0, 0},                    // over the pole
        {{3, 45}, {3, 45}, {3, 46}, degreeMetres, degreeMetres}, // ends that coincide: to them
        {{0, 0}, {180, 0}, {0, 1}, degreeMetres, degreeMetres},  // antipodal ends: to the nearer
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(crossTrackMetres(c.from, c.to, c.point), c.crossTrack, 1e-3 + c.crossTrack * 1e-9)
            << c.point.longitude << " " << c.point.latitude;
        EXPECT_NEAR(arcDistanceMetres(c.from, c.to, c.point), c.arc, 1e-3 + c.arc * 1e-9)
            << c.point.longitude << " " << c.point.latitude;
    }
}

TEST(Sphere, HaversinesKeepSmallAngles) {
    const struct {
        double angle, haversine;
    } cases[] = {
        {0, 0},
        {std::numbers::pi / 2, 0.5},
        {std::numbers::pi, 1},
        {2 * std::numbers::pi, 1},  // beyond pi counts as pi
        {1e-7, 2.5e-15},            // about 64 cm: (d / 2)^2
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(haversineOfAngle(c.angle), c.haversine, c.haversine * 1e-12) << c.angle;
        if (c.angle <= std::numbers::pi / 2) {
            EXPECT_NEAR(haversineOfSine(std::sin(c.angle)), c.haversine, c.haversine * 1e-12) << c.angle;
        }
        if (c.angle <= std::numbers::pi) {
            EXPECT_NEAR(angleOfHaversine(c.haversine), c.angle, c.angle * 1e-12) << c.angle;
        }
    }
    EXPECT_EQ(angleOfHaversine(1.5), std::numbers::pi);  // rounding beyond 1 stays an angle
}

TEST(Sphere, WebMercatorBothWays) {
    // y = 1/2 - ln(tan(45 + latitude / 2)) / 2 pi; at 45 degrees ln(1 + sqrt 2) / 2 pi = 0.140275.
    const double belowOne = std::nextafter(1.0, 0.0);
    const struct {
        LonLat position;
        WorldPoint world;
    } cases[] = {
        {{0, 0}, {0.5, 0.5}},
        {{90, 45}, {0.75, 0.359725036915}},
        {{-90, -45}, {0.25, 0.640274963085}},
        {{-180, 0}, {0, 0.5}},
        {{180, 0}, {0, 0.5}},                          // 180 E is 180 W
        {{-190, 60}, {0.972222222222, 0.290399640861}},  // wrapped to 170 E
        {{360, 0}, {0.5, 0.5}},                        // once round: 0
        {{0, webMercatorLatitudeLimit}, {0.5, 0}},
        {{0, 90}, {0.5, 0}},                           // clamped to the limit
        {{0, -90}, {0.5, belowOne}},                   // in the last row of tiles, not past it
        {{nan, nan}, {0.5, 0.5}},
    };
    for (const auto& c : cases) {
        const WorldPoint world = webMercator(c.position);
        EXPECT_NEAR(world.x, c.world.x, 1e-12) << c.position.longitude << " " << c.position.latitude;
        EXPECT_NEAR(world.y, c.world.y, 1e-12) << c.position.longitude << " " << c.position.latitude;
        EXPECT_GE(world.x, 0.0);
        EXPECT_LT(world.x, 1.0);
        EXPECT_GE(world.y, 0.0);
        EXPECT_LT(world.y, 1.0);
    }

    const struct {
        WorldPoint world;
        LonLat position;
    } back[] = {
        {{0.5, 0.5}, {0, 0}},
        {{0.75, 0.25}, {90, 66.513260443112}},  // atan(sinh(pi / 2))
        {{0, 0}, {-180, webMercatorLatitudeLimit}},
        {{0.5, -3}, {0, webMercatorLatitudeLimit}},  // beyond the square: clamped
        {{0.5, 2}, {0, -webMercatorLatitudeLimit}},
    };
    for (const auto& c : back) {
        const LonLat position = fromWebMercator(c.world);
        EXPECT_NEAR(position.longitude, c.position.longitude, 1e-9) << c.world.x << " " << c.world.y;
        EXPECT_NEAR(position.latitude, c.position.latitude, 1e-9) << c.world.x << " " << c.world.y;
    }

    for (double longitude = -180; longitude < 180; longitude += 7.5)
        for (double latitude = -85; latitude <= 85; latitude += 5) {
            const LonLat again = fromWebMercator(webMercator({longitude, latitude}));
            EXPECT_NEAR(again.longitude, longitude, 1e-9);
            EXPECT_NEAR(again.latitude, latitude, 1e-9);
        }
}

// The axes a route's projection uses: y from the sine already computed, clamped beyond the
// limit and 0.5 for a damaged latitude; x unwrapped.
TEST(Sphere, WebMercatorAxes) {
    const struct {
        double latitude, y;
    } cases[] = {{0, 0.5}, {45, 0.359725036915}, {-60, 0.709600359139}, {85.06, 0}, {-89.9, 1},
                 {90, 0}, {1e30, 0}, {nan, 0.5}};
    for (const auto& c : cases) {
        EXPECT_NEAR(webMercatorY(SphericalPosition({3, c.latitude})), c.y, 1e-12) << c.latitude;
        EXPECT_NEAR(webMercatorY(c.latitude), c.y, 1e-12) << c.latitude;
    }
    EXPECT_EQ(webMercatorX(-180), 0.0);
    EXPECT_EQ(webMercatorX(540), 2.0);  // unwrapped: a route east of the antimeridian runs on
    EXPECT_EQ(longitudeOfWebMercatorX(2.0), 540.0);
    // The width of the square on the ground: 2 pi R at the equator, half that at 60 degrees.
    EXPECT_NEAR(webMercatorGroundMetres(0), 40030228.884, 1e-3);
    EXPECT_NEAR(webMercatorGroundMetres(-60), 20015114.442, 1e-3);
}

}  // namespace
}  // namespace mirovan
