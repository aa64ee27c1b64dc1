#include "ui/route_trace.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "core/sphere.h"

namespace mirovan {
namespace {

// Whether two pixel positions fall in the same pixel. Truncation rather than floor keeps this
// a plain conversion (the cell around 0 is two pixels wide, which does not show); the clamp
// keeps the conversion defined however far a point lies.
bool samePixel(QPointF a, QPointF b) {
    static constexpr double far = 1e15;
    auto cell = [](double v) { return static_cast<long long>(std::clamp(v, -far, far)); };
    return cell(a.x()) == cell(b.x()) && cell(a.y()) == cell(b.y());
}

}  // namespace

double projectRoute(const Itinerary& route, std::vector<QPointF>& projected) {
    const size_t n = size_t(route.count());
    projected.assign(n, QPointF());
    if (n == 0) return 0;
    std::vector<double> legs(n);  // the central angle from the waypoint before
    auto positionAt = [&route](size_t i) {
        return SphericalPosition({double(route.longitudeAt(int32_t(i))), double(route.latitudeAt(int32_t(i)))});
    };
    // The trigonometry, point by point: x holds the plain longitude for the pass below.
    struct Share {
        size_t begin, end;
    };
    auto projectShare = [&](const Share& share) {
        SphericalPosition previous = positionAt(share.begin == 0 ? 0 : share.begin - 1);
        for (size_t i = share.begin; i < share.end; ++i) {
            const SphericalPosition here = positionAt(i);
            projected[i] = {here.longitude, webMercatorY(here)};
            legs[i] = i == 0 ? 0.0 : centralAngle(previous, here);
            previous = here;
        }
    };
    // A million points take tens of milliseconds on one core: a long route is shared out over
    // Qt's thread pool, and this thread projects the last share meanwhile.
    constexpr size_t smallestShare = 65536;
    const size_t threads = size_t(std::clamp(QThread::idealThreadCount(), 1, 8));
    const size_t shareCount = std::clamp<size_t>(n / smallestShare, 1, threads);
    std::vector<QFuture<void>> helpers;
    for (size_t k = 0; k + 1 < shareCount; ++k)
        helpers.push_back(QtConcurrent::run(projectShare, Share{n * k / shareCount, n * (k + 1) / shareCount}));
    projectShare({n * (shareCount - 1) / shareCount, n});
    for (QFuture<void>& helper : helpers) helper.waitForFinished();  // a share no thread took yet runs here
    // No length across the gap between two parts.
    for (int32_t p = 1; p < route.partCount(); ++p) legs[size_t(route.partStart(p))] = 0.0;

    // Longitudes unwrapped the shorter way round: a step over the antimeridian continues past ±180.
    double kilometres = 0;
    double previousLongitude = projected[0].x();
    double unwrappedLongitude = previousLongitude;
    for (size_t i = 0; i < n; ++i) {
        const double longitude = projected[i].x();
        double step = longitude - previousLongitude;
        if (std::abs(step) > 180.0) step = std::remainder(step, 360.0);
        unwrappedLongitude += step;
        previousLongitude = longitude;
        projected[i].setX(webMercatorX(unwrappedLongitude));
        kilometres += legs[i];
    }
    return kilometres * earthRadiusMetres / 1000.0;
}

std::vector<int32_t> laterPartStarts(const Itinerary& route) {
    std::vector<int32_t> starts;
    for (int32_t p = 1; p < route.partCount(); ++p) starts.push_back(route.partStart(p));
    return starts;
}

void traceRoute(const std::vector<QPointF>& projected, const map::MapView& view, RouteTrace& t,
                const std::vector<int32_t>& partStarts) {
    t.line.clear();
    t.pieces.clear();
    t.dots.clear();
    t.legs.clear();
    t.dotsShown = true;
    t.legsKnown = true;
    // One pass over the points: the line keeps a point only when it lands on another pixel
    // than the last one kept, and a run of points beyond one side of the view (the line
    // between them cannot cross it) shrinks to its two ends. The dots are the visible points
    // on distinct pixels, as long as there are few enough to tell apart; while they are, the
    // legs that may cross the view are kept for the hover.
    const double right = view.width + offscreenMargin;
    const double bottom = view.height + offscreenMargin;
    auto outside = [&](QPointF p) {
        return (p.x() < -offscreenMargin ? 1 : 0) | (p.x() > right ? 2 : 0) | (p.y() < -offscreenMargin ? 4 : 0) |
               (p.y() > bottom ? 8 : 0);
    };
    std::vector<QPointF>& line = t.line;
    line.reserve(std::min(projected.size(), size_t(16 * std::max(0.0, view.width + view.height))));
    std::vector<int>& dots = t.dots;
    QPointF last;
    int lastSides = 0;
    int runSides = 0;  // the sides that every point since the last kept one lies beyond
    QPointF pending;
    bool havePending = false;
    const QPointF offset = view.toPixel({0, 0});
    QPointF lastDot;
    QPointF previous;
    int previousSides = 0;
    auto nextBreak = partStarts.begin();
    for (size_t i = 0; i < projected.size(); ++i) {
        const QPointF p = projected[i] * view.scale + offset;
        const int sides = outside(p);
        // A part's first point begins a piece of its own: the run before it ends at its last point.
        const bool partBegins = nextBreak != partStarts.end() && size_t(*nextBreak) == i;
        if (partBegins) {
            ++nextBreak;
            if (havePending) line.push_back(pending);
            havePending = false;
        }
        if (t.dotsShown) {
            if (sides == 0 && (dots.empty() || !samePixel(p, lastDot))) {
                dots.push_back(int(i));
                lastDot = p;
                t.dotsShown = dots.size() <= dotLimit;
            }
            if (i > 0 && !partBegins && t.legsKnown && (previousSides & sides) == 0 && !samePixel(p, previous)) {
                t.legs.push_back(int(i));
                t.legsKnown = t.legs.size() <= legLimit;
            }
            previous = p;
            previousSides = sides;
        }
        if (line.empty() || partBegins) {
            t.pieces.push_back(line.size());
            line.push_back(p);
            last = p;
            lastSides = runSides = sides;
            continue;
        }
        if ((runSides & sides) != 0) {
            runSides &= sides;
            pending = p;
            havePending = true;
            continue;
        }
        if (havePending) {
            line.push_back(pending);
            last = pending;
            lastSides = outside(pending);
            havePending = false;
        }
        if (samePixel(p, last)) {
            runSides = lastSides;
            continue;
        }
        line.push_back(p);
        last = p;
        lastSides = runSides = sides;
    }
    if (havePending) line.push_back(pending);
    if (!t.dotsShown) {
        dots.clear();
        t.legs.clear();
    }
    if (!t.legsKnown) t.legs.clear();
}

map::MapView fittedView(const std::vector<QPointF>& projected, double width, double height, double margin, double topBand) {
    constexpr double smallestFittedExtent = 1e-4;
    const double usableWidth = std::max(1.0, width - 2 * margin);
    const double usableHeight = std::max(1.0, height - 2 * margin - topBand);
    if (projected.empty()) return {0.5, 0.5, map::clampedScale(std::min(usableWidth, usableHeight)), width, height};
    const auto [left, right] = std::minmax_element(projected.begin(), projected.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    const auto [top, bottom] = std::minmax_element(projected.begin(), projected.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
    const double extentX = std::max(right->x() - left->x(), smallestFittedExtent);
    const double extentY = std::max(bottom->y() - top->y(), smallestFittedExtent);
    const double scale = map::clampedScale(std::min(usableWidth / extentX, usableHeight / extentY));
    // The route's middle goes to the middle of the room below the band.
    return {(left->x() + right->x()) / 2, (top->y() + bottom->y()) / 2 - topBand / 2 / scale, scale, width, height};
}

std::vector<PlacedNumber> placeNumbers(const std::vector<int>& dots, const std::vector<QPointF>& pixels,
                                       const QFontMetricsF& metrics) {
    std::vector<PlacedNumber> placed;
    if (dots.size() > numberLimit || pixels.size() != dots.size()) return placed;
    for (size_t i = 0; i < dots.size(); ++i) {
        const QString text = QString::number(dots[i] + 1);
        const QPointF baseline = pixels[i] + QPointF(5, -5);
        const QRectF box = metrics.boundingRect(text).translated(baseline);
        const bool covers = std::any_of(placed.begin(), placed.end(), [&box](const PlacedNumber& other) { return other.box.intersects(box); });
        if (!covers) placed.push_back({dots[i], baseline, box});
    }
    return placed;
}

}  // namespace mirovan
