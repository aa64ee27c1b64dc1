// PCX5 route (.rte): Garmin's PC text format. Lines are told apart by their first letter
// (H header, U coordinate system, R route, W waypoint); a header line carrying
// "SOFTWARE NAME & VERSION" marks the file, and the column header line gives the columns of
// the W lines. Coordinates come in decimal degrees, degrees-minutes-seconds or degrees-minutes.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// Refuses (1) a file without the software header line, before adding anything.
// The file's bytes into an empty itinerary; normalises it unless a grid ended the reading.
int32_t parsePcx5(std::string_view bytes, Itinerary& itinerary);
// Decimal degrees on WGS 84, dated with the current UTC time. The option is not used.
int32_t writePcx5(const std::string& path, const Itinerary& itinerary, int32_t option);

// The bytes of the written file, every waypoint dated `now` (UTC).
std::string pcx5Text(const Itinerary& itinerary, const std::tm& now);

enum class Pcx5Notation { degrees, degreesMinutesSeconds, degreesMinutes };
// A coordinate field: an optional sign or hemisphere letter (N/S or E/W), then the number in
// the notation; latitude degrees take two digits, longitude degrees three.
float pcx5Coordinate(std::string_view field, Pcx5Notation notation, bool isLatitude);

}  // namespace mirovan
