// Kinds of course points, shared by the formats that name them: FIT's course_point type (the
// values are FIT's own, from Garmin's profile), TCX's PointType (the first sixteen, spelt as the
// schema spells them) and GPX's free `type` text. A point that names none is generic.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mirovan {

enum class CoursePointType : uint8_t {
    generic = 0,
    summit = 1,
    valley = 2,
    water = 3,
    food = 4,
    danger = 5,
    left = 6,
    right = 7,
    straight = 8,
    firstAid = 9,
    fourthCategory = 10,
    thirdCategory = 11,
    secondCategory = 12,
    firstCategory = 13,
    horsCategory = 14,
    sprint = 15,
    leftFork = 16,
    rightFork = 17,
    middleFork = 18,
    slightLeft = 19,
    sharpLeft = 20,
    slightRight = 21,
    sharpRight = 22,
    uTurn = 23,
    segmentStart = 24,
    segmentEnd = 25,
    // 26 is not given by the profile.
    campsite = 27,
    aidStation = 28,
    restArea = 29,
    generalDistance = 30,
    service = 31,
    energyGel = 32,
    sportsDrink = 33,
    mileMarker = 34,
    checkpoint = 35,
    shelter = 36,
    meetingSpot = 37,
    overlook = 38,
    toilet = 39,
    shower = 40,
    gear = 41,
    sharpCurve = 42,
    steepIncline = 43,
    tunnel = 44,
    bridge = 45,
    obstacle = 46,
    crossing = 47,
    store = 48,
    transition = 49,
    navaid = 50,
    transport = 51,
    alert = 52,
    info = 53,
};

// FIT's value as a type: a value the profile does not give becomes generic.
CoursePointType coursePointTypeFromFit(uint8_t value);
// The TCX PointType text ("First Aid", "4th Category"), or "" for the types TCX lacks.
std::string_view tcxPointTypeName(CoursePointType type);
// The type a TCX PointType names (exact spelling, as the schema's enumeration), or nothing.
std::optional<CoursePointType> coursePointTypeFromTcx(std::string_view text);
// The text this program writes as GPX `type`: TCX's spelling where TCX has the type, else the
// profile's name in words ("Aid Station"); "" for generic, which is written as no type.
std::string_view gpxTypeName(CoursePointType type);
// The type a GPX `type` text names: any of the spellings above, case, spaces, '_' and '-'
// ignored. Nothing for another text.
std::optional<CoursePointType> coursePointTypeFromText(std::string_view text);

}  // namespace mirovan
