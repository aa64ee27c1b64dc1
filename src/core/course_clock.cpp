#include "core/course_clock.h"

#include <algorithm>
#include <cmath>

#include "core/loss_report.h"
#include "core/numbers.h"
#include "core/sphere.h"

namespace mirovan {

std::vector<int64_t> courseTimes(const Itinerary& itinerary, const std::vector<double>& metres, double speed) {
    const size_t count = std::min(size_t(std::max(itinerary.count(), 0)), metres.size());
    std::vector<int64_t> times(count, noCourseTime);
    const auto madeUp = [&](size_t from, size_t to) {  // milliseconds from point `from` to point `to`
        const double seconds = std::fabs(metres[to] - metres[from]) / speed;
        return std::max<int64_t>(1000, int64_t(std::llround(std::min(seconds, 1e12) * 1000.0)));
    };
    size_t firstTimed = count;
    for (size_t i = 0; i < count; ++i) {
        if (const std::optional<int64_t> time = itinerary.timeAt(int32_t(i))) {
            times[i] = *time;
            if (firstTimed == count) firstTimed = i;
        }
    }
    if (firstTimed == count) return times;
    for (size_t i = firstTimed; i-- > 0;) times[i] = times[i + 1] - madeUp(i, i + 1);
    for (size_t i = firstTimed + 1; i < count; ++i) {
        if (times[i] == noCourseTime) times[i] = times[i - 1] + madeUp(i - 1, i);
        else times[i] = std::max(times[i], times[i - 1]);
    }
    return times;
}

NearestPoint nearestRoutePoint(const Itinerary& itinerary, const Waypoint& waypoint) {
    NearestPoint nearest;
    const LonLat here{waypoint.longitude, waypoint.latitude};
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        const double d = greatCircleMetres(here, LonLat{itinerary.longitudeAt(i), itinerary.latitudeAt(i)});
        if (nearest.index < 0 || d < nearest.metres) nearest = {i, d};
    }
    return nearest;
}

std::vector<int32_t> placeSideWaypoints(const Itinerary& itinerary) {
    std::vector<int32_t> placed;
    placed.reserve(itinerary.sideWaypoints().size());
    uint64_t tooFar = 0;
    for (const Waypoint& waypoint : itinerary.sideWaypoints()) {
        const NearestPoint nearest = nearestRoutePoint(itinerary, waypoint);
        const bool within = nearest.index >= 0 && nearest.metres <= coursePointReachMetres;
        placed.push_back(within ? nearest.index : -1);
        tooFar += within ? 0 : 1;
    }
    reportLoss(LossKind::sideWaypointsTooFar, tooFar, uint64_t(coursePointReachMetres));
    return placed;
}

void appendUtcDateTime(std::string& out, int64_t utcMilliseconds) {
    const int64_t milliseconds = ((utcMilliseconds % 1000) + 1000) % 1000;
    const int64_t seconds = (utcMilliseconds - milliseconds) / 1000;
    const int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const int64_t inDay = seconds - days * 86400;
    // The civil date of a day count (proleptic Gregorian).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2);
    appendZeroPadded(out, year, 4);
    out.push_back('-');
    appendZeroPadded(out, month, 2);
    out.push_back('-');
    appendZeroPadded(out, day, 2);
    out.push_back('T');
    appendZeroPadded(out, inDay / 3600, 2);
    out.push_back(':');
    appendZeroPadded(out, inDay / 60 % 60, 2);
    out.push_back(':');
    appendZeroPadded(out, inDay % 60, 2);
    if (milliseconds != 0) {
        out.push_back('.');
        appendZeroPadded(out, milliseconds, 3);
    }
    out.push_back('Z');
}

}  // namespace mirovan
