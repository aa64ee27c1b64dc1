// Shared by the window tests and the screenshot tool: sample routes written as real files.
#pragma once

#include <string>
#include <vector>

#include "core/itinerary.h"
#include "support/test_support.h"

namespace mirovan::uitest {

using test::Point;  // comments in Windows-1252 bytes

// A French road trip: Paris, Auxerre, Beaune, Lyon, Valence, Avignon, Marseille.
std::vector<Point> roadTrip();
// Writes the points as a TomTom itinerary; true on success.
bool writeTomTomRoute(const std::string& path, const std::vector<Point>& points);

}  // namespace mirovan::uitest
