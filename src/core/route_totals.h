// The totals of a route or of a range of it: length, ascent, descent, highest and lowest point.
// Parts are counted apart: no length runs across the gap between two parts, and the ascent
// starts afresh at each part's first height.
//
// Ascent and descent follow the elevation hysteresis of GoldenCheetah's ElevationGain metric
// (its "Elevation hysteresis" setting, 3 m by default): a reference height starts at a part's
// first height; a height more than the threshold above the reference adds the difference to the
// ascent and becomes the reference, one more than the threshold below it adds the difference to
// the descent and becomes the reference, anything within the band is noise and counts for
// nothing. Waypoints without a height are passed over (the length still runs through them).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace mirovan {

class Itinerary;

inline constexpr double ascentThresholdMetres = 3.0;

// Feeds heights one by one through the hysteresis above; restart() begins a new part.
class AscentCounter {
public:
    explicit AscentCounter(double thresholdMetres = ascentThresholdMetres) : threshold_(thresholdMetres) {}
    void add(double metres);
    void restart() { reference_.reset(); }
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }

private:
    double threshold_;
    std::optional<double> reference_;
    double ascent_ = 0;
    double descent_ = 0;
};

struct RouteTotals {
    double lengthMetres = 0;   // great-circle legs within each part, on the sphere of sphere.h
    double ascentMetres = 0;   // 0 without heights
    double descentMetres = 0;
    std::optional<double> highestMetres;  // none when no waypoint of the range has a height
    std::optional<double> lowestMetres;
    int32_t heightCount = 0;   // waypoints of the range that have a height
    int32_t partCount = 0;     // parts the range touches
};

// The totals of waypoints first .. end-1 (end -1: to the route's end), clamped to the route;
// a range that starts inside a part counts from its first waypoint.
RouteTotals routeTotals(const Itinerary& itinerary, int32_t first = 0, int32_t end = -1,
                        double thresholdMetres = ascentThresholdMetres);

// The distance along the route at each waypoint, in metres, for a profile: it grows over each
// part's legs and stands still from a part's last waypoint to the next part's first.
std::vector<double> distancesAlong(const Itinerary& itinerary);

}  // namespace mirovan
