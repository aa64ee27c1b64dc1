// Large generated inputs shared by the benchmarks.
#pragma once

#include <string>

#include "core/itinerary.h"

namespace mirovan::bench {

// n waypoints spread over France, each with a short comment.
void makeRoute(Itinerary& itinerary, int32_t n);
// A path under the temporary folder for a generated file.
std::string scratchPath(const std::string& name);

}  // namespace mirovan::bench
