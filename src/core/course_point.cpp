#include "core/course_point.h"

#include <string>

namespace mirovan {
namespace {

struct TypeNames {
    CoursePointType type;
    std::string_view tcx;    // "" where TCX's enumeration lacks the type
    std::string_view words;  // the profile's name in words
};

constexpr TypeNames typeNames[] = {
    {CoursePointType::generic, "Generic", "Generic"},
    {CoursePointType::summit, "Summit", "Summit"},
    {CoursePointType::valley, "Valley", "Valley"},
    {CoursePointType::water, "Water", "Water"},
    {CoursePointType::food, "Food", "Food"},
    {CoursePointType::danger, "Danger", "Danger"},
    {CoursePointType::left, "Left", "Left"},
    {CoursePointType::right, "Right", "Right"},
    {CoursePointType::straight, "Straight", "Straight"},
    {CoursePointType::firstAid, "First Aid", "First Aid"},
    {CoursePointType::fourthCategory, "4th Category", "Fourth Category"},
    {CoursePointType::thirdCategory, "3rd Category", "Third Category"},
    {CoursePointType::secondCategory, "2nd Category", "Second Category"},
    {CoursePointType::firstCategory, "1st Category", "First Category"},
    {CoursePointType::horsCategory, "Hors Category", "Hors Category"},
    {CoursePointType::sprint, "Sprint", "Sprint"},
    {CoursePointType::leftFork, "", "Left Fork"},
    {CoursePointType::rightFork, "", "Right Fork"},
    {CoursePointType::middleFork, "", "Middle Fork"},
    {CoursePointType::slightLeft, "", "Slight Left"},
    {CoursePointType::sharpLeft, "", "Sharp Left"},
    {CoursePointType::slightRight, "", "Slight Right"},
    {CoursePointType::sharpRight, "", "Sharp Right"},
    {CoursePointType::uTurn, "", "U Turn"},
    {CoursePointType::segmentStart, "", "Segment Start"},
    {CoursePointType::segmentEnd, "", "Segment End"},
    {CoursePointType::campsite, "", "Campsite"},
    {CoursePointType::aidStation, "", "Aid Station"},
    {CoursePointType::restArea, "", "Rest Area"},
    {CoursePointType::generalDistance, "", "General Distance"},
    {CoursePointType::service, "", "Service"},
    {CoursePointType::energyGel, "", "Energy Gel"},
    {CoursePointType::sportsDrink, "", "Sports Drink"},
    {CoursePointType::mileMarker, "", "Mile Marker"},
    {CoursePointType::checkpoint, "", "Checkpoint"},
    {CoursePointType::shelter, "", "Shelter"},
    {CoursePointType::meetingSpot, "", "Meeting Spot"},
    {CoursePointType::overlook, "", "Overlook"},
    {CoursePointType::toilet, "", "Toilet"},
    {CoursePointType::shower, "", "Shower"},
    {CoursePointType::gear, "", "Gear"},
    {CoursePointType::sharpCurve, "", "Sharp Curve"},
    {CoursePointType::steepIncline, "", "Steep Incline"},
    {CoursePointType::tunnel, "", "Tunnel"},
    {CoursePointType::bridge, "", "Bridge"},
    {CoursePointType::obstacle, "", "Obstacle"},
    {CoursePointType::crossing, "", "Crossing"},
    {CoursePointType::store, "", "Store"},
    {CoursePointType::transition, "", "Transition"},
    {CoursePointType::navaid, "", "Navaid"},
    {CoursePointType::transport, "", "Transport"},
    {CoursePointType::alert, "", "Alert"},
    {CoursePointType::info, "", "Info"},
};

const TypeNames* namesOf(CoursePointType type) {
    for (const TypeNames& row : typeNames)
        if (row.type == type) return &row;
    return nullptr;
}

// Lower-case ASCII letters and digits only: "First Aid", "first_aid" and "firstAid" meet.
std::string folded(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z')
            out += char(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += c;
        else if (c != ' ' && c != '_' && c != '-' && c != '\t')
            return {};  // another text
    }
    return out;
}

}  // namespace

CoursePointType coursePointTypeFromFit(uint8_t value) {
    const CoursePointType type{value};
    return namesOf(type) ? type : CoursePointType::generic;
}

std::string_view tcxPointTypeName(CoursePointType type) {
    const TypeNames* names = namesOf(type);
    return names ? names->tcx : std::string_view();
}

std::optional<CoursePointType> coursePointTypeFromTcx(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (const TypeNames& row : typeNames)
        if (row.tcx == text) return row.type;
    return std::nullopt;
}

std::string_view gpxTypeName(CoursePointType type) {
    const TypeNames* names = namesOf(type);
    if (!names || type == CoursePointType::generic) return {};
    return names->tcx.empty() ? names->words : names->tcx;
}

std::optional<CoursePointType> coursePointTypeFromText(std::string_view text) {
    const std::string key = folded(text);
    if (key.empty()) return std::nullopt;
    for (const TypeNames& row : typeNames)
        if (folded(row.words) == key || (!row.tcx.empty() && folded(row.tcx) == key)) return row.type;
    return std::nullopt;
}

}  // namespace mirovan
