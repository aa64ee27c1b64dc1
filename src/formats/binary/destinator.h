// Destinator PN favourites and routes (.dat): destination records one after another, no
// header. Texts are zero-terminated UTF-16LE, coordinates 64-bit float degrees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// Reading stops at the first record of an unknown kind and after the last record that the
// file holds whole.
// The file's bytes into an empty itinerary: 0, or 1 when memory runs out. When no record
// could be read, the failure reason says where and why the data stopped.
int32_t parseDestinator(std::string_view bytes, Itinerary& itinerary);
// Every waypoint as a "City->Street" record. 0, or the system's error number.
int32_t writeDestinator(const std::string& path, const Itinerary& itinerary, int32_t option);

// The bytes of the written file.
std::string destinatorBytes(const Itinerary& itinerary);

}  // namespace mirovan
