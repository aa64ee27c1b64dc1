#include "ui/route_picture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "core/sphere.h"
#include "ui/ui_support.h"

namespace mirovan {
namespace {

// The view: from the whole world in a few dozen pixels down to a few centimetres per pixel,
// below what single-precision coordinates tell apart.
constexpr double smallestScale = 16.0;
constexpr double largestScale = 268435456.0;  // 2^28
// A route of one point, or of identical ones, is fitted as if it spanned about 4 km.
constexpr double smallestFittedExtent = 1e-4;
constexpr double fitMargin = 24.0;       // pixels kept free around a fitted route
constexpr double hitRadius = 8.0;        // pixels around a dot that a click still hits
constexpr double legReach = 6.0;         // pixels beside a leg where a click inserts a waypoint
constexpr double dotClearance = 10.0;    // no insertion this close to a dot: the dot is meant
constexpr double offscreenMargin = 4.0;  // beyond the widget by this much, a point is not drawn
constexpr size_t dotLimit = 1500;        // more visible waypoints than this: the line alone
constexpr size_t numberLimit = 40;       // at most this many dots are numbered
// Legs that may cross the view, searched at every hover: beyond this many (a route that comes
// and goes through the view), none is offered for insertion.
constexpr size_t legLimit = 4 * dotLimit;
// A line longer than this many times the widget's area (in pixels of ink) covers it over and
// over, and would take seconds to draw: its points are shown instead.
constexpr double inkBudget = 2.0;

// Faint over the map: a hint of the degrees, not a grid to read.
const QColor graticuleColour(0x80, 0x80, 0x80, 0x30);
const QColor lineColour(0x1f, 0x5f, 0xbf);
const QColor firstColour(0x2e, 0x9d, 0x3a);
const QColor lastColour(0xc8, 0x32, 0x2c);
const QColor selectedColour(0xff, 0x9a, 0x00);
const QColor textColour(0x20, 0x20, 0x20);
const QColor ghostColour(0x1f, 0x5f, 0xbf, 0x90);

// The point of segment a-b nearest to p.
QPointF nearestOnSegment(QPointF a, QPointF b, QPointF p) {
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    if (!(lengthSquared > 0)) return a;
    const double t = std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0);
    return a + ab * t;
}

double squaredDistance(QPointF a, QPointF b) {
    const QPointF d = a - b;
    return QPointF::dotProduct(d, d);
}

// The largest of 1, 2 and 5 times a power of ten that does not exceed `value` (> 0).
double niceStepBelow(double value) {
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double factor : {5.0, 2.0, 1.0})
        if (factor * power <= value) return factor * power;
    return power;
}

// Whether two widget positions fall in the same pixel. Truncation rather than floor keeps
// this a plain conversion (the cell around 0 is two pixels wide, which does not show); the
// clamp keeps the conversion defined however far a point lies.
bool samePixel(QPointF a, QPointF b) {
    static constexpr double far = 1e15;
    auto cell = [](double v) { return static_cast<long long>(std::clamp(v, -far, far)); };
    return cell(a.x()) == cell(b.x()) && cell(a.y()) == cell(b.y());
}

// The pixels a polyline inks, about: each segment counts as far as it can run inside the widget.
double inkLength(const std::vector<QPointF>& line, double longest) {
    double length = 0;
    for (size_t i = 1; i < line.size(); ++i) {
        const QPointF step = line[i] - line[i - 1];
        length += std::min(std::abs(step.x()) + std::abs(step.y()), longest);
    }
    return length;
}

}  // namespace

RoutePicture::RoutePicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("routePicture"));
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(120, 90);
    setCursor(Qt::OpenHandCursor);
    map_.setTileLayer(&tiles_);
    connect(&tiles_, &map::TileLayer::tilesChanged, this, [this] {
        map_.bumpTileGeneration();
        update();
    });
    // The ghost dot follows the cursor over the legs.
    setMouseTracking(true);
    removeAction_ = new QAction(uiText(TextId::removeWaypointOnMap), this);
    removeAction_->setObjectName(QStringLiteral("removeWaypointAction"));
    removeAction_->setEnabled(false);
    connect(removeAction_, &QAction::triggered, this, [this] {
        if (selected_ >= 0) emit removeRequested(selected_);
    });
}

QSize RoutePicture::sizeHint() const { return {360, 300}; }

void RoutePicture::setItinerary(const Itinerary* itinerary) {
    itinerary_ = itinerary;
    selected_ = -1;
    routeSize_ = 0;
    routeChanged();
    fitToRoute();
}

void RoutePicture::routeChanged() {
    const bool wasEmpty = routeSize_ == 0;
    routeSize_ = itinerary_ ? itinerary_->count() : 0;
    // Projected when next needed: edits before a paint cost one pass, a hidden picture none.
    stale_ = true;
    ++routeGeneration_;
    // A gesture under way refers to rows that may have moved.
    endGesture();
    if (selected_ >= routeSize_) selected_ = -1;
    removeAction_->setEnabled(selected_ >= 0);
    if (wasEmpty && routeSize_ > 0) fitToRoute();
    update();
}

const std::vector<QPointF>& RoutePicture::points() const {
    if (stale_) project();
    return projected_;
}

void RoutePicture::project() const {
    stale_ = false;
    const size_t n = size_t(itinerary_ ? itinerary_->count() : 0);
    projected_.assign(n, QPointF());
    totalKilometres_ = 0;
    if (n == 0) return;
    std::vector<double> legs(n);  // the central angle from the waypoint before
    auto positionAt = [this](size_t i) {
        return SphericalPosition({double(itinerary_->longitudeAt(int32_t(i))), double(itinerary_->latitudeAt(int32_t(i)))});
    };
    // The trigonometry, point by point: x holds the plain longitude for the pass below.
    struct Share {
        size_t begin, end;
    };
    auto projectShare = [&](const Share& share) {
        SphericalPosition previous = positionAt(share.begin == 0 ? 0 : share.begin - 1);
        for (size_t i = share.begin; i < share.end; ++i) {
            const SphericalPosition here = positionAt(i);
            projected_[i] = {here.longitude, webMercatorY(here)};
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

    // Longitudes unwrapped the shorter way round: a step over the antimeridian continues past ±180.
    double previousLongitude = projected_[0].x();
    double unwrappedLongitude = previousLongitude;
    for (size_t i = 0; i < n; ++i) {
        const double longitude = projected_[i].x();
        double step = longitude - previousLongitude;
        if (std::abs(step) > 180.0) step = std::remainder(step, 360.0);
        unwrappedLongitude += step;
        previousLongitude = longitude;
        projected_[i].setX(webMercatorX(unwrappedLongitude));
        totalKilometres_ += legs[i];
    }
    totalKilometres_ *= earthRadiusMetres / 1000.0;
}

void RoutePicture::setView(QPointF centre, double scale) {
    if (std::isfinite(centre.x()) && std::isfinite(centre.y())) centre_ = centre;
    if (std::isfinite(scale)) scale_ = std::clamp(scale, smallestScale, largestScale);
    update();
}

void RoutePicture::fitToRoute() {
    const std::vector<QPointF>& projected = points();
    fitted_ = true;
    // The lengths stand in a band at the top: a fitted route stays below it, so that no
    // waypoint (a route's start is often in the north) hides under the text.
    const double lengthsBand = 2.0 * fontMetrics().lineSpacing() + 14.0;
    const double usableWidth = std::max(1.0, width() - 2 * fitMargin);
    const double usableHeight = std::max(1.0, height() - 2 * fitMargin - lengthsBand);
    if (projected.empty()) {
        setView({0.5, 0.5}, std::min(usableWidth, usableHeight));
        return;
    }
    double left = projected.front().x(), right = left;
    double top = projected.front().y(), bottom = top;
    for (const QPointF& point : projected) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    const double extentX = std::max(right - left, smallestFittedExtent);
    const double extentY = std::max(bottom - top, smallestFittedExtent);
    const double scale = std::clamp(std::min(usableWidth / extentX, usableHeight / extentY), smallestScale, largestScale);
    // The route's middle goes to the middle of the room below the band.
    setView({(left + right) / 2, (top + bottom) / 2 - lengthsBand / 2 / scale}, scale);
}

void RoutePicture::setSelectedRow(int row) {
    const std::vector<QPointF>& projected = points();
    selected_ = row >= 0 && size_t(row) < projected.size() ? row : -1;
    removeAction_->setEnabled(selected_ >= 0);
    if (selected_ >= 0) {
        const QRectF inside = QRectF(rect()).adjusted(fitMargin, fitMargin, -fitMargin, -fitMargin);
        if (!inside.contains(pixelOf(selected_))) {
            fitted_ = false;
            setView(projected[size_t(selected_)], scale_);
        }
    }
    update();
}

QPointF RoutePicture::toPixel(QPointF world) const {
    return (world - centre_) * scale_ + QPointF(width() / 2.0, height() / 2.0);
}

QPointF RoutePicture::toWorld(QPointF pixel) const {
    return (pixel - QPointF(width() / 2.0, height() / 2.0)) / scale_ + centre_;
}

QPointF RoutePicture::pixelOf(int row) const {
    const std::vector<QPointF>& projected = points();
    if (row < 0 || size_t(row) >= projected.size()) return {};
    return toPixel(projected[size_t(row)]);
}

LonLat RoutePicture::positionAt(QPointF pixel) const {
    const QPointF world = toWorld(pixel);
    // The longitude the short way round from 0: an unwrapped route beyond 180 E comes back west.
    const double longitude = std::remainder(longitudeOfWebMercatorX(world.x()), 360.0);
    return {std::clamp(longitude, -180.0, 180.0), latitudeOfWebMercatorY(world.y())};
}

int RoutePicture::rowAt(QPointF position) const {
    const std::vector<QPointF>& projected = points();
    int nearest = -1;
    double nearestDistance = hitRadius * hitRadius;
    for (size_t i = 0; i < projected.size(); ++i) {
        const QPointF offset = toPixel(projected[i]) - position;
        const double distance = QPointF::dotProduct(offset, offset);
        // The first of several points on the same spot wins: its row comes first in the list.
        if (distance < nearestDistance || (nearest < 0 && distance <= nearestDistance)) {
            nearest = int(i);
            nearestDistance = distance;
        }
    }
    return nearest;
}

double RoutePicture::selectedLegKilometres() const {
    if (!itinerary_ || selected_ < 1 || selected_ >= itinerary_->count()) return -1;
    const LonLat from{double(itinerary_->longitudeAt(selected_ - 1)), double(itinerary_->latitudeAt(selected_ - 1))};
    const LonLat to{double(itinerary_->longitudeAt(selected_)), double(itinerary_->latitudeAt(selected_))};
    return greatCircleMetres(from, to) / 1000.0;
}

QString RoutePicture::routeLengthText() const {
    return uiTextWith(TextId::routeLength, localNumber(totalKilometres(), 1));
}

QString RoutePicture::selectedLegText() const {
    const double leg = selectedLegKilometres();
    if (leg < 0) return {};
    return uiTextWith(TextId::selectedLegLength, localNumber(leg, 1));
}

void RoutePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The base map and the graticule move only with the view: composed once per view, blitted.
    const map::MapView view{centre_.x(), centre_.y(), scale_, double(width()), double(height())};
    painter.drawImage(QPointF(0, 0), map_.compose(view, devicePixelRatioF(), [this](QPainter& p) { drawGraticule(p); }));
    if (itinerary_ && !points().empty()) {
        drawRoute(painter);
        drawEditOverlay(painter);
        drawScaleBar(painter);
        drawLengths(painter);
    }
    tiles_.paintNotes(painter, rect());
}

void RoutePicture::drawGraticule(QPainter& painter) const {
    const QPointF topLeft = toWorld({0, 0});
    const QPointF bottomRight = toWorld(QPointF(width(), height()));
    // Lines about a hundred pixels apart, never wider than 30 degrees.
    const double step = std::min(30.0, niceStepBelow(100.0 * 360.0 / scale_));
    painter.setPen(QPen(graticuleColour, 0));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Counted by an integer: far out, where doubles no longer step by one, k + 1 == k.
    auto eachLine = [&](double first, double last, auto draw) {
        constexpr double lineLimit = 400;
        if (!(last - first < lineLimit) || std::abs(first) > 1e15) return;
        for (int i = 0; i <= int(last - first); ++i) draw((first + i) * step);
    };
    eachLine(std::ceil(longitudeOfWebMercatorX(topLeft.x()) / step), std::floor(longitudeOfWebMercatorX(bottomRight.x()) / step),
             [&](double longitude) {
                 const double x = toPixel({webMercatorX(longitude), 0}).x();
                 painter.drawLine(QPointF(x, 0), QPointF(x, height()));
             });
    eachLine(std::ceil(latitudeOfWebMercatorY(bottomRight.y()) / step), std::floor(latitudeOfWebMercatorY(topLeft.y()) / step),
             [&](double latitude) {
                 const double y = toPixel({0, webMercatorY(latitude)}).y();
                 painter.drawLine(QPointF(0, y), QPointF(width(), y));
             });
}

const RoutePicture::Traced& RoutePicture::traced() const {
    const Traced& t = traced_;
    // Compared exactly (QPointF's == is fuzzy): a pan by a pixel deep in a zoom is a new view.
    if (t.routeGeneration != routeGeneration_ || t.centreX != centre_.x() || t.centreY != centre_.y() ||
        t.scale != scale_ || t.width != width() || t.height != height())
        trace();
    return traced_;
}

void RoutePicture::trace() const {
    const std::vector<QPointF>& projected = points();
    Traced& t = traced_;
    t.centreX = centre_.x();
    t.centreY = centre_.y();
    t.scale = scale_;
    t.width = width();
    t.height = height();
    t.routeGeneration = routeGeneration_;
    t.line.clear();
    t.dots.clear();
    t.legs.clear();
    t.dotsShown = true;
    t.legsKnown = true;
    // One pass over the points: the line keeps a point only when it lands on another pixel
    // than the last one kept, and a run of points beyond one side of the widget (the line
    // between them cannot cross it) shrinks to its two ends. The dots are the visible points
    // on distinct pixels, as long as there are few enough to tell apart; while they are, the
    // legs that may cross the view are kept for the hover.
    const double right = width() + offscreenMargin;
    const double bottom = height() + offscreenMargin;
    auto outside = [&](QPointF p) {
        return (p.x() < -offscreenMargin ? 1 : 0) | (p.x() > right ? 2 : 0) | (p.y() < -offscreenMargin ? 4 : 0) |
               (p.y() > bottom ? 8 : 0);
    };
    std::vector<QPointF>& line = t.line;
    line.reserve(std::min(projected.size(), size_t(16 * (width() + height()))));
    std::vector<int>& dots = t.dots;
    QPointF last;
    int lastSides = 0;
    int runSides = 0;  // the sides that every point since the last kept one lies beyond
    QPointF pending;
    bool havePending = false;
    const QPointF offset = toPixel({0, 0});
    QPointF lastDot;
    QPointF previous;
    int previousSides = 0;
    for (size_t i = 0; i < projected.size(); ++i) {
        const QPointF p = projected[i] * scale_ + offset;
        const int sides = outside(p);
        if (t.dotsShown) {
            if (sides == 0 && (dots.empty() || !samePixel(p, lastDot))) {
                dots.push_back(int(i));
                lastDot = p;
                t.dotsShown = dots.size() <= dotLimit;
            }
            if (i > 0 && t.legsKnown && (previousSides & sides) == 0 && !samePixel(p, previous)) {
                t.legs.push_back(int(i));
                t.legsKnown = t.legs.size() <= legLimit;
            }
            previous = p;
            previousSides = sides;
        }
        if (line.empty()) {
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

void RoutePicture::drawRoute(QPainter& painter) const {
    const Traced& t = traced();
    const std::vector<QPointF>& line = t.line;
    const std::vector<int>& dots = t.dots;
    const size_t count = points().size();

    painter.setRenderHint(QPainter::Antialiasing, true);
    // A cosmetic pen one pixel wide takes the raster engine's fast path, which also clips
    // long segments to the widget: a wider pen strokes the whole path and costs ten times more.
    QPen linePen(lineColour, 1);
    linePen.setCosmetic(true);
    painter.setPen(linePen);
    painter.setBrush(Qt::NoBrush);
    if (line.size() > 1) {
        if (inkLength(line, double(width() + height())) <= inkBudget * width() * height())
            painter.drawPolyline(line.data(), int(line.size()));
        else
            drawPointCloud(painter, line);
    }

    if (t.dotsShown) {
        painter.setBrush(Qt::white);
        for (int row : dots) painter.drawEllipse(pixelOf(row), 3.0, 3.0);
        if (dots.size() <= numberLimit) {
            painter.setPen(textColour);
            for (int row : dots) painter.drawText(pixelOf(row) + QPointF(5, -5), QString::number(row + 1));
        }
    }

    // The ends and the selection are marked whatever the zoom; a one-point route shows its start.
    auto mark = [&](int row, const QColor& colour, double radius) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(colour);
        painter.drawEllipse(pixelOf(row), radius, radius);
    };
    mark(int(count) - 1, lastColour, 5.5);
    mark(0, firstColour, 5.5);
    if (selected_ >= 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(selectedColour, 3));
        painter.drawEllipse(pixelOf(selected_), 9.0, 9.0);
    }
}

// Over the route: the dragged dot with its two legs where they will be, or the ghost dot.
void RoutePicture::drawEditOverlay(QPainter& painter) const {
    const int count = int(points().size());
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (dragRow_ >= 0 && dragRow_ < count) {
        QPen legPen(selectedColour, 2, Qt::DashLine);
        painter.setPen(legPen);
        if (dragRow_ > 0) painter.drawLine(pixelOf(dragRow_ - 1), dragPixel_);
        if (dragRow_ + 1 < count) painter.drawLine(dragPixel_, pixelOf(dragRow_ + 1));
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(selectedColour);
        painter.drawEllipse(dragPixel_, 5.5, 5.5);
    } else if (ghostRow_ >= 0) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(ghostColour);
        painter.drawEllipse(ghostPixel_, 4.5, 4.5);
    }
}

void RoutePicture::drawPointCloud(QPainter& painter, const std::vector<QPointF>& points) const {
    QImage cloud(size(), QImage::Format_ARGB32_Premultiplied);
    cloud.fill(Qt::transparent);
    const QRgb ink = lineColour.rgba();
    uchar* bits = cloud.bits();
    const qsizetype stride = cloud.bytesPerLine();
    for (const QPointF& p : points) {
        if (!(p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() < height())) continue;
        reinterpret_cast<QRgb*>(bits + stride * qsizetype(p.y()))[qsizetype(p.x())] = ink;
    }
    painter.drawImage(0, 0, cloud);
}

void RoutePicture::drawScaleBar(QPainter& painter) const {
    const double metresPerPixel = webMercatorGroundMetres(latitudeOfWebMercatorY(centre_.y())) / scale_;
    if (!(metresPerPixel > 0)) return;
    const double metres = niceStepBelow(120.0 * metresPerPixel);
    const double length = metres / metresPerPixel;
    const QString label = metres >= 1000 ? localNumber(metres / 1000, 0) + QStringLiteral(" km")
                                         : localNumber(metres, 0) + QStringLiteral(" m");
    const QPointF start(10, height() - 10);
    const QPointF end = start + QPointF(length, 0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(textColour, 2));
    painter.drawLine(start, end);
    painter.drawLine(start, start - QPointF(0, 5));
    painter.drawLine(end, end - QPointF(0, 5));
    painter.setPen(textColour);
    painter.drawText(start + QPointF(2, -7), label);
}

void RoutePicture::drawLengths(QPainter& painter) const {
    QString lines = routeLengthText();
    const QString leg = selectedLegText();
    if (!leg.isEmpty()) lines += QLatin1Char('\n') + leg;
    // Top right: the scale bar takes the bottom left, and a route's start often sits top left.
    const QRect text = painter.fontMetrics().boundingRect(QRect(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignTop, lines);
    const QRect placed = text.translated(width() - text.width() - 12, 8);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 210));
    painter.drawRect(placed.adjusted(-6, -3, 6, 3));
    painter.setPen(textColour);
    painter.drawText(placed, Qt::AlignLeft | Qt::AlignTop, lines);
}

void RoutePicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fitted_) fitToRoute();
}

void RoutePicture::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y();
    if (notches == 0) return event->ignore();
    // One notch (120) zooms by the fourth root of 2; the world point under the cursor stays put.
    const QPointF cursor = event->position();
    const QPointF under = toWorld(cursor);
    const double scale = std::clamp(scale_ * std::pow(2.0, notches / 480.0), smallestScale, largestScale);
    fitted_ = false;
    setView(under - (cursor - QPointF(width() / 2.0, height() / 2.0)) / scale, scale);
    event->accept();
}

bool RoutePicture::legAt(QPointF position, int& row, QPointF& foot) const {
    const Traced& t = traced();
    if (!t.dotsShown) return false;
    double nearest = legReach * legReach;
    row = -1;
    for (int end : t.legs) {
        const QPointF on = nearestOnSegment(pixelOf(end - 1), pixelOf(end), position);
        const double distance = squaredDistance(on, position);
        if (distance <= nearest) {
            nearest = distance;
            row = end;
            foot = on;
        }
    }
    if (row < 0) return false;
    // Beside a dot a click means the dot: no waypoint is put on top of one.
    for (int dot : t.dots)
        if (squaredDistance(pixelOf(dot), foot) < dotClearance * dotClearance ||
            squaredDistance(pixelOf(dot), position) < dotClearance * dotClearance)
            return false;
    return true;
}

void RoutePicture::setGhost(int row, QPointF pixel) {
    if (row == ghostRow_ && (row < 0 || pixel == ghostPixel_)) return;
    ghostRow_ = row;
    ghostPixel_ = pixel;
    update();
}

void RoutePicture::endGesture() {
    pressed_ = false;
    dragging_ = false;
    pressRow_ = -1;
    if (dragRow_ >= 0) update();
    dragRow_ = -1;
    setGhost(-1, {});
    setCursor(Qt::OpenHandCursor);
}

void RoutePicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    pressPosition_ = event->position();
    pressCentre_ = centre_;
    // Only a dot drawn can be taken: with the line alone, a press pans.
    pressRow_ = dotsShown() ? rowAt(pressPosition_) : -1;
    if (pressRow_ >= 0) {
        setGhost(-1, {});
        dragOffset_ = pixelOf(pressRow_) - pressPosition_;
        return;
    }
    // A press with no hover before it (a touch, a tablet) finds the leg as a hover would.
    int row = -1;
    QPointF foot;
    if (legAt(pressPosition_, row, foot)) setGhost(row, foot);
}

void RoutePicture::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        int row = -1;
        QPointF foot;
        if (event->buttons() == Qt::NoButton && legAt(event->position(), row, foot))
            setGhost(row, foot);
        else
            setGhost(-1, {});
        return QWidget::mouseMoveEvent(event);
    }
    const QPointF moved = event->position() - pressPosition_;
    if (!dragging_ && moved.manhattanLength() < QApplication::startDragDistance()) return;
    if (!dragging_) setCursor(Qt::ClosedHandCursor);
    dragging_ = true;
    setGhost(-1, {});
    if (pressRow_ >= 0) {
        // The itinerary stays as it is until the release: only the overlay moves.
        dragRow_ = pressRow_;
        dragPixel_ = event->position() + dragOffset_;
        update();
        return;
    }
    fitted_ = false;
    setView(pressCentre_ - moved / scale_, scale_);
}

void RoutePicture::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    const bool dragged = dragging_;
    const int row = pressRow_;
    const int ghostRow = ghostRow_;
    const QPointF ghostPixel = ghostPixel_;
    const QPointF dropped = dragPixel_;
    endGesture();
    if (dragged) {
        if (row >= 0) {
            const LonLat position = positionAt(dropped);
            emit moveRequested(row, position.longitude, position.latitude);
        }
        return;
    }
    if (row >= 0) {
        emit rowClicked(row);
        return;
    }
    // A click where the ghost dot shows puts a waypoint there, in that leg.
    if (ghostRow >= 0 && squaredDistance(ghostPixel, event->position()) <= legReach * legReach) {
        const LonLat position = positionAt(ghostPixel);
        emit insertRequested(ghostRow, position.longitude, position.latitude);
        return;
    }
    const int clicked = rowAt(event->position());
    if (clicked >= 0) emit rowClicked(clicked);
}

void RoutePicture::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Home: fitToRoute(); return;
        case Qt::Key_Escape:
            // Cancels a drag under way; otherwise Escape is the window's.
            if (!pressed_) break;
            endGesture();
            return;
        case Qt::Key_Delete:
            if (selected_ < 0) break;
            removeAction_->trigger();
            return;
        default: break;
        }
    }
    QWidget::keyPressEvent(event);
}

void RoutePicture::leaveEvent(QEvent* event) {
    setGhost(-1, {});
    QWidget::leaveEvent(event);
}

void RoutePicture::contextMenuEvent(QContextMenuEvent* event) {
    // On a dot, the menu is about that waypoint: it becomes the selection first.
    const int row = dotsShown() ? rowAt(event->pos()) : -1;
    if (row >= 0 && row != selected_) emit rowClicked(row);
    if (selected_ < 0) return event->ignore();
    if (!menu_) {
        menu_ = new QMenu(this);
        menu_->addAction(removeAction_);
    }
    menu_->popup(event->globalPos());
}

}  // namespace mirovan
