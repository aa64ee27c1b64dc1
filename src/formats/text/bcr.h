// Marco Polo and Falk routes (.bcr): an initialisation file whose CLIENT, COORDINATES and
// DESCRIPTION sections hold numbered STATIONn keys. Positions are whole metres of a spherical
// Mercator projection (radius 6371000 m).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// The file's bytes into an empty itinerary: 0, or non-zero when CLIENT has no non-empty
// REQUEST (ENOENT when the section or the key is missing), EINVAL or ENOMEM.
int32_t parseBcr(std::string_view bytes, Itinerary& itinerary);
// Replaces any file at the path. 0, or the system's error number.
int32_t writeBcr(const std::string& path, const Itinerary& itinerary, int32_t option);

// The bytes of the written file.
std::string bcrText(const Itinerary& itinerary);

struct MercatorMetres {
    int32_t x;  // easting
    int32_t y;  // northing
};
MercatorMetres degreesToMercator(float longitude, float latitude);
void mercatorToDegrees(int32_t x, int32_t y, float& longitude, float& latitude);

}  // namespace mirovan
