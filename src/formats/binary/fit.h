// Garmin FIT courses (.fit), what Edge units and watches take as a course: read in
// fit_reader.cpp, written in fit_writer.cpp, over the profile's numbers in fit_profile.h. A file
// is a header (".FIT" at byte 8), data records and a CRC-16 of everything before it; several
// such files may follow one another. Data records are definitions (the layout of a local message type:
// byte order, global message number, fields) and messages laid out as their definition says.
// Positions are 32-bit semicircles (degrees * 2^31 / 180), texts UTF-8.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// The file's bytes into an empty itinerary: the route from the record positions, its name from
// the course message, comments from the course points, each at the record of its distance (or,
// when the distance does not match the point's position, at the record nearest to it). A file
// without a course (an activity) gives its track. 0, or 1 with nothing added and the read's
// failure reason set when the file is damaged (header, CRC, a message without definition).
int32_t parseFit(std::string_view bytes, Itinerary& itinerary);
// A course in the message order of Garmin Connect's own: file id, course, lap, timer start,
// records (course points for the named waypoints among them), timer stop, file creator.
// 0, or the system's error number.
int32_t writeFit(const std::string& path, const Itinerary& itinerary, int32_t option);

// The bytes of the written file, created at `created` (Unix seconds): it also dates the records.
std::string fitBytes(const Itinerary& itinerary, std::time_t created);

// The CRC-16 of FIT headers and files (CRC-16/ARC: reflected 0x8005, start 0).
uint16_t fitCrc(std::string_view bytes, uint16_t crc = 0);

}  // namespace mirovan
