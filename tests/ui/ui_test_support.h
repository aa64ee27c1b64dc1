// Shared by the window tests and the screenshot tool: sample routes written as real files.
#pragma once

#include <string>
#include <vector>

#include "core/itinerary.h"

namespace mirovan::uitest {

struct SamplePoint {
    float longitude;
    float latitude;
    const char* comment;  // Windows-1252 bytes
};

// A French road trip: Paris, Auxerre, Beaune, Lyon, Valence, Avignon, Marseille.
std::vector<SamplePoint> roadTrip();
// Writes the points as a TomTom itinerary; true on success.
bool writeTomTomRoute(const std::string& path, const std::vector<SamplePoint>& points);

}  // namespace mirovan::uitest
