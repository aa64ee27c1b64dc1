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

// Statuses of a refused file, negative as the system's failure codes are (a file that cannot be
// read at all is the frame's refusal, 1).
inline constexpr int32_t mapSourceNotRecognised = int32_t(0x80070057);   // invalid argument
inline constexpr int32_t mapSourceOutOfMemory = int32_t(0x8007000E);     // out of memory

// The file's bytes into an empty itinerary: 0, mapSourceNotRecognised or mapSourceOutOfMemory.
// Records and the fields inside them are checked against the file: reading ends at the last
// record that the file holds whole.
// A refused file, and one whose records gave no waypoint because they stop making sense, get
// a failure reason.
int32_t parseMapSource(std::string_view bytes, Itinerary& itinerary);

}  // namespace mirovan
