// MapSource files (.gdb, .mps), read only. After a six-byte signature ("MsRcf" for gdb files,
// "MsRcd" for mps files of waypoints only) come records: a 32-bit length, a type byte and the
// data. Waypoints ("W") and routes ("R") are read; a route becomes the waypoints of the file
// that it passes, in route order. An mps lays its waypoints out in a form of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// Statuses of a refused file, negative as the system's failure codes are.
inline constexpr int32_t mapSourceCannotOpen = int32_t(0x80070006);      // invalid handle
inline constexpr int32_t mapSourceCannotMap = int32_t(0x80004005);       // general failure
inline constexpr int32_t mapSourceNotRecognised = int32_t(0x80070057);   // invalid argument
inline constexpr int32_t mapSourceOutOfMemory = int32_t(0x8007000E);     // out of memory

// 0, or one of the statuses above. Records and the fields inside them are checked against the
// file: reading ends at the last record that the file holds whole.
int32_t readMapSource(const std::string& path, Itinerary& itinerary);
// The file's bytes into an empty itinerary: 0, mapSourceNotRecognised or mapSourceOutOfMemory.
// A refused file, and one whose records gave no waypoint because they stop making sense, get
// a read failure reason.
int32_t parseMapSource(std::string_view bytes, Itinerary& itinerary);

}  // namespace mirovan
