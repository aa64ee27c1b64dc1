// Magellan SD route (.rte) and waypoint (.upt) files: NMEA-style sentences, one a line, each
// ended by "*" and a two-digit checksum. "$PMGNWPL" defines a waypoint; "$PMGNRTE" lists
// waypoints of a route by name, with or without a route name in field 5.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// Refuses (1) a file that holds no sentence of either kind, before adding anything.
// The file's bytes (Windows-1252, or UTF-8 which is converted) into an empty itinerary.
int32_t parseMagellan(std::string_view bytes, Itinerary& itinerary);
// option non-zero (the "eXplorist" box): every route sentence carries the output file's title
// as route name.
int32_t writeMagellan(const std::string& path, const Itinerary& itinerary, int32_t option);

std::string magellanText(const Itinerary& itinerary, std::string_view routeName, bool withRouteName);

// XOR of the bytes after the first one ("$"), before any "*".
uint8_t sentenceChecksum(std::string_view sentence);
// ddmm.mmm (degrees times 100 plus minutes) to degrees, and back (unsigned: the sign travels
// in the hemisphere letter). Non-finite and huge values never meet undefined behaviour.
double ddmmToDegrees(double ddmm);
double degreesToDdmm(double degrees);

}  // namespace mirovan
