#include "ui/route_layer.h"

#include <QImage>
#include <algorithm>

#include "core/sphere.h"
#include "core/texts.h"
#include "ui/ui_support.h"

namespace mirovan {
namespace {

// A line longer than this many times the view's area (in pixels of ink) covers it over and
// over, and would take seconds to draw: its points are shown instead.
constexpr double inkBudget = 2.0;
constexpr double dotRadius = 3.0;
constexpr double endRadius = 5.5;

const QColor lineColour(0x1f, 0x5f, 0xbf);
const QColor firstColour(0x2e, 0x9d, 0x3a);
const QColor lastColour(0xc8, 0x32, 0x2c);
const QColor selectedColour(0xff, 0x9a, 0x00);
const QColor textColour(0x20, 0x20, 0x20);

// The pixels the pieces of a line ink, about: each segment counts as far as it can run inside
// the view.
double inkLength(const std::vector<QPointF>& line, const std::vector<size_t>& pieces, double longest) {
    double length = 0;
    auto nextPiece = pieces.begin();
    for (size_t i = 1; i < line.size(); ++i) {
        while (nextPiece != pieces.end() && *nextPiece < i) ++nextPiece;
        if (nextPiece != pieces.end() && *nextPiece == i) continue;
        const QPointF step = line[i] - line[i - 1];
        length += std::min(std::abs(step.x()) + std::abs(step.y()), longest);
    }
    return length;
}

QRectF around(QPointF centre, double radius) { return {centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)}; }

}  // namespace

void RouteLayer::setItinerary(const Itinerary* itinerary) {
    itinerary_ = itinerary;
    selected_ = -1;
    routeChanged();
}

void RouteLayer::routeChanged() {
    count_ = itinerary_ ? itinerary_->count() : 0;
    // Projected when next needed: edits before a paint cost one pass, a hidden picture none.
    stale_ = true;
    ++generation_;
    if (selected_ >= count_) selected_ = -1;
}

const std::vector<QPointF>& RouteLayer::points() const {
    if (stale_) {
        stale_ = false;
        if (itinerary_) {
            totalKilometres_ = projectRoute(*itinerary_, projected_);
            partStarts_ = laterPartStarts(*itinerary_);
        } else {
            projected_.clear();
            partStarts_.clear();
            totalKilometres_ = 0;
        }
    }
    return projected_;
}

double RouteLayer::totalKilometres() const {
    points();
    return totalKilometres_;
}

bool RouteLayer::legEndsAt(int row) const {
    const size_t count = points().size();
    return row > 0 && size_t(row) < count && !std::binary_search(partStarts_.begin(), partStarts_.end(), int32_t(row));
}

double RouteLayer::selectedLegKilometres() const {
    if (!itinerary_ || selected_ >= itinerary_->count() || !legEndsAt(selected_)) return -1;
    const LonLat from{double(itinerary_->longitudeAt(selected_ - 1)), double(itinerary_->latitudeAt(selected_ - 1))};
    const LonLat to{double(itinerary_->longitudeAt(selected_)), double(itinerary_->latitudeAt(selected_))};
    return greatCircleMetres(from, to) / 1000.0;
}

void RouteLayer::setSelectedRow(int row) { selected_ = row >= 0 && row < count_ ? row : -1; }

const RouteTrace& RouteLayer::traced(const map::MapView& view) const {
    Traced& t = traced_;
    if (t.generation == generation_ && t.view == view) return t.trace;
    traceRoute(points(), view, t.trace, partStarts_);
    t.view = view;
    t.generation = generation_;
    std::vector<QPointF> pixels;
    if (t.trace.dots.size() <= numberLimit)
        for (int row : t.trace.dots) pixels.push_back(pixelOf(row, view));
    t.numbers = placeNumbers(t.trace.dots, pixels, QFontMetricsF(font_));
    return t.trace;
}

QPointF RouteLayer::pixelOf(int row, const map::MapView& view) const {
    const std::vector<QPointF>& projected = points();
    if (row < 0 || size_t(row) >= projected.size()) return {};
    return view.toPixel(projected[size_t(row)]);
}

std::vector<QRectF> RouteLayer::keptClear(const map::MapView& view) const {
    std::vector<QRectF> boxes;
    if (points().empty()) return boxes;
    const RouteTrace& trace = traced(view);
    for (int row : trace.dots) boxes.push_back(around(pixelOf(row, view), dotRadius + 1));
    for (const PlacedNumber& number : traced_.numbers) boxes.push_back(number.box);
    for (int row : {0, int(points().size()) - 1}) boxes.push_back(around(pixelOf(row, view), endRadius + 1));
    return boxes;
}

void RouteLayer::paint(QPainter& painter, const map::MapView& view, double) {
    const size_t count = points().size();
    if (count == 0) return;
    const RouteTrace& t = traced(view);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A cosmetic pen one pixel wide takes the raster engine's fast path, which also clips
    // long segments to the view: a wider pen strokes the whole path and costs ten times more.
    QPen linePen(lineColour, 1);
    linePen.setCosmetic(true);
    painter.setPen(linePen);
    painter.setBrush(Qt::NoBrush);
    if (t.line.size() > 1) {
        if (inkLength(t.line, t.pieces, view.width + view.height) <= inkBudget * view.width * view.height) {
            for (size_t k = 0; k < t.pieces.size(); ++k) {
                const size_t end = k + 1 < t.pieces.size() ? t.pieces[k + 1] : t.line.size();
                if (end - t.pieces[k] > 1) painter.drawPolyline(t.line.data() + t.pieces[k], int(end - t.pieces[k]));
            }
        } else
            drawPointCloud(painter, view, t.line);
    }
    if (t.dotsShown) {
        painter.setBrush(Qt::white);
        for (int row : t.dots) painter.drawEllipse(pixelOf(row, view), dotRadius, dotRadius);
        painter.setFont(font_);
        painter.setPen(textColour);
        for (const PlacedNumber& number : traced_.numbers) painter.drawText(number.baseline, QString::number(number.row + 1));
    }
    // The ends and the selection are marked whatever the zoom; a one-point route shows its start.
    auto mark = [&](int row, const QColor& colour) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(colour);
        painter.drawEllipse(pixelOf(row, view), endRadius, endRadius);
    };
    mark(int(count) - 1, lastColour);
    mark(0, firstColour);
    if (selected_ >= 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(selectedColour, 3));
        painter.drawEllipse(pixelOf(selected_, view), 9.0, 9.0);
    }
    painter.restore();
}

void RouteLayer::drawPointCloud(QPainter& painter, const map::MapView& view, const std::vector<QPointF>& points) const {
    const int width = int(view.width), height = int(view.height);
    QImage cloud(width, height, QImage::Format_ARGB32_Premultiplied);
    cloud.fill(Qt::transparent);
    const QRgb ink = lineColour.rgba();
    uchar* bits = cloud.bits();
    const qsizetype stride = cloud.bytesPerLine();
    for (const QPointF& p : points) {
        if (!(p.x() >= 0 && p.x() < width && p.y() >= 0 && p.y() < height)) continue;
        reinterpret_cast<QRgb*>(bits + stride * qsizetype(p.y()))[qsizetype(p.x())] = ink;
    }
    painter.drawImage(0, 0, cloud);
}

QString LengthsLayer::routeLengthText() const {
    return uiTextWith(TextId::routeLength, localNumber(route_.totalKilometres(), 1));
}

QString LengthsLayer::selectedLegText() const {
    const double leg = route_.selectedLegKilometres();
    if (leg < 0) return {};
    return uiTextWith(TextId::selectedLegLength, localNumber(leg, 1));
}

void LengthsLayer::paint(QPainter& painter, const map::MapView& view, double) {
    if (route_.points().empty()) return;
    QString lines = routeLengthText();
    const QString leg = selectedLegText();
    if (!leg.isEmpty()) lines += QLatin1Char('\n') + leg;
    // Top right: the scale bar takes the bottom left, and a route's start often sits top left.
    const QRect area(0, 0, int(view.width), int(view.height));
    const QRect text = painter.fontMetrics().boundingRect(area, Qt::AlignLeft | Qt::AlignTop, lines);
    const QRect placed = text.translated(area.width() - text.width() - 12, 8);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 210));
    painter.drawRect(placed.adjusted(-6, -3, 6, 3));
    painter.setPen(textColour);
    painter.drawText(placed, Qt::AlignLeft | Qt::AlignTop, lines);
    painter.restore();
}

}  // namespace mirovan
