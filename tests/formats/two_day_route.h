// The two-day hike of the whole-route tests, built here: parts "Day 1" and "Day 2" some 90 km
// apart, every point with a height (to the centimetre) and a time (to the second), a summit
// "Col" and the start "Chamonix" named on the route, and two waypoints beside it: "Refuge",
// 35 m from the route, with a height, and "Spring" (water), 2 km from it.
#pragma once

#include <cstdint>

#include "core/itinerary.h"

namespace mirovan::test {

inline constexpr int32_t twoDayPointsPerDay = 10;
// 2026-07-01T06:30:00Z and 2026-07-02T07:15:30Z, in milliseconds since 1970.
inline constexpr int64_t twoDayFirstStart = 1782887400000;
inline constexpr int64_t twoDaySecondStart = 1782976530000;

inline double twoDayHeight(int32_t i) {
    return i < twoDayPointsPerDay ? 1035.37 + 57.13 * i : 2110.58 - 43.21 * (i - twoDayPointsPerDay);
}
inline int64_t twoDayTime(int32_t i) {
    return i < twoDayPointsPerDay ? twoDayFirstStart + int64_t(i) * 907000
                                  : twoDaySecondStart + int64_t(i - twoDayPointsPerDay) * 841000;
}

inline void fillTwoDayRoute(Itinerary& route) {
    route.setName("Two days");
    for (int32_t i = 0; i < 2 * twoDayPointsPerDay; ++i) {
        if (i == 0) route.beginPart("Day 1");
        if (i == twoDayPointsPerDay) route.beginPart("Day 2");
        const int32_t k = i % twoDayPointsPerDay;
        Waypoint w;
        const bool first = i < twoDayPointsPerDay;
        w.longitude = float((first ? 6.8650 : 7.7500) + 0.004 * k);
        w.latitude = float((first ? 45.9237 : 46.4000) + 0.003 * k);
        w.height = twoDayHeight(i);
        w.time = twoDayTime(i);
        if (i == 0) w.comment = "Chamonix";
        if (i == 6) {
            w.comment = "Col";
            w.pointType = CoursePointType::summit;
        }
        route.append(w);
    }
    Waypoint refuge;  // 0.000315 degrees north of the fifth point: 35 m
    refuge.longitude = route.longitudeAt(4);
    refuge.latitude = route.latitudeAt(4) + 0.000315f;
    refuge.comment = "Refuge";
    refuge.height = 1290.25;
    route.addSideWaypoint(refuge);
    Waypoint spring;  // 0.018 degrees north of the sixth point of the second day: 2 km
    spring.longitude = route.longitudeAt(twoDayPointsPerDay + 5);
    spring.latitude = route.latitudeAt(twoDayPointsPerDay + 5) + 0.018f;
    spring.comment = "Spring";
    spring.pointType = CoursePointType::water;
    route.addSideWaypoint(spring);
    route.normalise(false);
}

}  // namespace mirovan::test
