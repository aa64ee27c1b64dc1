// What a write gave up. Every writer reports into the report of the write under way (one per
// thread, as the failure reason): names that lost characters to the target's encoding,
// names cut to a field's length, waypoints beyond what a format's readers take. The dispatch
// clears the report before a write and takes it after a successful one; the command line and
// the window say each loss as one line. A new kind of loss is one more LossKind and its texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/texts.h"

namespace mirovan {

enum class LossKind : uint8_t {
    lettersLost,           // names with characters the target's encoding cannot hold ("?" written)
    namesCut,              // names cut to a field's length, in the field's own units
    waypointsBeyondLimit,  // waypoints past the number the format's readers take
    heightsLeftOut,        // waypoints whose height the target cannot hold
    timesLeftOut,          // waypoints whose time the target cannot hold
    partsJoined,           // parts joined into one route: the count is the parts (2 or more)
    sideWaypointsLeftOut,  // waypoints beside the route the target cannot hold
    pointsOutsideTiles,    // waypoints the elevation tiles gave no height (no tile, or a void)
    sideWaypointsTooFar,   // waypoints beside the route too far from it for a course point: limit in metres
    pointTypesLeftOut,     // course-point types the target cannot hold (written as generic, or not at all)
};

// The units a field's length is counted in.
enum class LengthUnit : uint8_t { none, bytes, characters };

struct Loss {
    LossKind kind = LossKind::lettersLost;
    uint64_t count = 0;                    // names, waypoints or parts
    uint64_t limit = 0;                    // the field's length or the format's limit; 0 for none
    LengthUnit unit = LengthUnit::none;
    TextId why = TextId::none;             // what holds no more, where the kind's text does not say
    bool operator==(const Loss&) const = default;
};

// Adds `count` to the loss of that kind, limit, unit and reason, or starts it.
void reportLoss(LossKind kind, uint64_t count = 1, uint64_t limit = 0, LengthUnit unit = LengthUnit::none,
                TextId why = TextId::none);
// Drops what an earlier write reported.
void clearLossReport();
// The losses reported since the last clear, in the order first reported; the report is empty after.
std::vector<Loss> takeLossReport();

// The loss in the interface language: "4 names lost letters: FORMAT holds Windows-1252 only",
// `formatName` naming the target format.
std::string lossText(const Loss& loss, std::string_view formatName);

// A writer's 1252 edge: the UTF-8 name in Windows-1252, reported as one name that lost letters
// when a character became "?".
std::string toCp1252Reporting(std::string_view utf8);
// A name cut to `limit` bytes of UTF-8 on a character boundary; reported as cut when it was.
std::string_view cutUtf8Reporting(std::string_view utf8, size_t limit);

}  // namespace mirovan
