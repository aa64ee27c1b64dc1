#include "core/course_clock.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <cmath>

#include "core/loss_report.h"
#include "core/numbers.h"
#include "core/sphere.h"

namespace mirovan {

std::vector<int64_t> courseTimes(const Itinerary& itinerary, const std::vector<double>& metres, double speed,
                                 int64_t earliest, int64_t latest) {
    const size_t count = std::min(size_t(std::max(itinerary.count(), 0)), metres.size());
    std::vector<int64_t> times(count, noCourseTime);
    const auto madeUp = [&](size_t from, size_t to) {  // milliseconds from point `from` to point `to`
        double seconds = std::fabs(metres[to] - metres[from]) / speed;
        if (!(seconds >= 0.0)) seconds = 0.0;  // a damaged (non-finite) position adds nothing
        return std::max<int64_t>(1000, int64_t(std::llround(std::min(seconds, 1e12) * 1000.0)));
    };
    // Sums that stay within the 64 bits (a time near either end stops there).
    constexpr int64_t room = int64_t(1) << 62;
    const auto later = [&](int64_t t, int64_t by) { return t < room ? t + by : t; };
    const auto earlier = [&](int64_t t, int64_t by) { return t > -room ? t - by : t; };
    size_t firstTimed = count;
    for (size_t i = 0; i < count; ++i) {
        if (const std::optional<int64_t> time = itinerary.timeAt(int32_t(i)); time && *time >= earliest && *time <= latest) {
            times[i] = *time;
            if (firstTimed == count) firstTimed = i;
        }
    }
    if (firstTimed == count) return times;
    for (size_t i = firstTimed; i-- > 0;) times[i] = earlier(times[i + 1], madeUp(i, i + 1));
    for (size_t i = firstTimed + 1; i < count; ++i) {
        if (times[i] == noCourseTime) times[i] = later(times[i - 1], madeUp(i - 1, i));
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

namespace {

uint64_t positionKey(float longitude, float latitude) {
    // Equal floats give equal keys; -0 and 0 are the same position.
    const auto bits = [](float value) {
        if (value == 0.0f) value = 0.0f;
        return std::bit_cast<uint32_t>(value);
    };
    return (uint64_t(bits(longitude)) << 32) | bits(latitude);
}

}  // namespace

// Both lists are sorted by position (then by order) and walked together: within one position
// the k-th Point names the k-th point of the line, in a pass that reads memory in order instead
// of a search per Point.
std::vector<Waypoint> nameLinePoints(Itinerary& line, std::vector<Waypoint> points) {
    if (points.empty()) return {};
    std::vector<std::pair<uint64_t, uint32_t>> named;  // position, index in `points`
    named.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) named.emplace_back(positionKey(points[i].longitude, points[i].latitude), uint32_t(i));
    std::vector<bool> placed(points.size(), false);
    const auto give = [&](int32_t vertex, uint32_t index) {
        Waypoint& point = points[index];
        placed[index] = true;
        if (point.pointType != CoursePointType::generic) line.setPointType(vertex, point.pointType);
        if (point.comment) line.setComment(vertex, point.comment->data(), point.comment->size());
    };
    std::vector<std::pair<uint64_t, int32_t>> vertices;
    vertices.reserve(size_t(line.count()));
    for (int32_t i = 0; i < line.count(); ++i) vertices.emplace_back(positionKey(line.longitudeAt(i), line.latitudeAt(i)), i);
    // Points that are the line's points one for one, in its order (what is written of a route
    // whose every point is named): the k-th Point at a position is then the k-th point of the
    // line there, its own, and the sort would pair each with itself.
    const auto samePosition = [](const auto& point, const auto& vertex) { return point.first == vertex.first; };
    if (!named.empty() && std::equal(named.begin(), named.end(), vertices.begin(), vertices.end(), samePosition)) {
        for (size_t i = 0; i < named.size(); ++i) give(vertices[i].second, named[i].second);
        return {};
    }
    std::sort(named.begin(), named.end());
    std::sort(vertices.begin(), vertices.end());
    size_t vertex = 0;
    for (const auto& [key, index] : named) {
        while (vertex < vertices.size() && vertices[vertex].first < key) ++vertex;
        if (vertex == vertices.size()) break;
        if (vertices[vertex].first != key) continue;  // no point of the line left there
        give(vertices[vertex].second, index);
        ++vertex;
    }
    std::vector<Waypoint> aside;
    for (size_t i = 0; i < points.size(); ++i)
        if (!placed[i]) aside.push_back(std::move(points[i]));
    return aside;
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
