#include "core/simplify.h"

namespace mirovan {

// Placeholder until the reduction lands: keeps every waypoint.
SimplifyOutcome chooseWaypoints(const Itinerary& itinerary, const SimplifyLimits&) {
    SimplifyOutcome outcome;
    outcome.kept.reserve(size_t(itinerary.count()));
    for (int32_t i = 0; i < itinerary.count(); ++i) outcome.kept.push_back(i);
    return outcome;
}

int keepWaypoints(Itinerary&, const SimplifyOutcome&) { return 1; }

}  // namespace mirovan
