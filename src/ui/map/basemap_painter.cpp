#include "ui/map/basemap_painter.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace mirovan::map {
namespace {

constexpr double world = double(worldUnits);
constexpr double dotRadius = 2.0;
// A view wider than this many worlds shows the world repeated, without names.
constexpr double repeatedWorlds = 4.0;

// Base map units to the view's pixels, for one copy of the world: the view's own transform of
// the copy's origin, then the units' scale.
struct UnitsToPixels {
    UnitsToPixels(const MapView& view, long long copy) : origin(view.toPixel({double(copy), 0})), factor(view.scale / world) {}
    QPointF operator()(Vertex v) const { return {v.x * factor + origin.x(), v.y * factor + origin.y()}; }
    QPointF origin;
    double factor;
};

}  // namespace

BaseMapPainter::BaseMapPainter(const BaseMap& map) : map_(map) {
    font_.setPointSizeF(std::max(6.0, font_.pointSizeF() * 0.85));
}

void BaseMapPainter::paint(QPainter& painter, const MapView& view, double) { paintMap(painter, view, false); }

PaintedMap BaseMapPainter::paintMap(QPainter& painter, const MapView& view, bool withPlaces) {
    PaintedMap painted;
    painter.save();
    painter.fillRect(QRectF(0, 0, view.width, view.height), seaColour);
    // Far beyond the world, or no view: the sea alone. A repeated world shows no names.
    const bool repeated = view.rightUnits() - view.leftUnits() > repeatedWorlds * world;
    if (viewIsDrawable(view)) painted = repeated ? paintRepeatedWorld(painter, view) : paintLayers(painter, view);
    levelView_ = view;
    viewLevel_ = viewIsDrawable(view) && !repeated ? painted.level : -1;
    if (withPlaces) painted.labels = paintNames(painter, view, {});
    painter.restore();
    return painted;
}

PaintedMap BaseMapPainter::paintLayers(QPainter& painter, const MapView& view) {
    PaintedMap painted;
    painted.level = levelForView(map_, view);
    if (painted.level < 0) return painted;
    const Level& level = map_.levels[size_t(painted.level)];
    const double zoom = view.zoom();
    painted.vertices = visibleVertices(map_, painted.level, view);
    // Land, lakes, borders, coastline, whatever order the resource keeps them in.
    for (LayerKind kind : {LayerKind::land, LayerKind::lakes, LayerKind::stateBorders, LayerKind::countryBorders,
                           LayerKind::coastline})
        for (const Layer& layer : level.layers)
            if (layer.kind == kind && layerShown(layer, zoom)) drawLayer(painter, layer, view);
    return painted;
}

int BaseMapPainter::paintNames(QPainter& painter, const MapView& view, const std::vector<QRectF>& keepClear) {
    if (!namesPlaced_ || !(view == namesView_) || keepClear != namesKeptClear_) {
        names_.clear();
        placed_.clear();
        namesView_ = view;
        namesKeptClear_ = keepClear;
        namesPlaced_ = true;
        const bool repeated = !(view.rightUnits() - view.leftUnits() <= repeatedWorlds * world);
        const int level = view == levelView_ ? viewLevel_ : viewIsDrawable(view) && !repeated ? levelForView(map_, view) : -1;
        if (level >= 0)
            for (const Layer& layer : map_.levels[size_t(level)].layers)
                if (layer.kind == LayerKind::places && layerShown(layer, view.zoom())) placeNames(level, layer, view, keepClear);
    }
    if (names_.empty()) return 0;
    painter.save();
    painter.setFont(font_);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const Name& name : names_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(placeColour);
        painter.drawEllipse(name.at, dotRadius, dotRadius);
        painter.setPen(placeColour);
        painter.drawStaticText(name.textAt, labels_.at(name.key));
    }
    painter.restore();
    return int(names_.size());
}

// Far out, the view holds many copies of a world a few dozen pixels wide: one copy is painted
// into an image (kept while the scale stays) and that image is placed once per copy, which
// costs a blit each instead of the whole map's vertices each.
PaintedMap BaseMapPainter::paintRepeatedWorld(QPainter& painter, const MapView& view) {
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int side = std::max(1, int(std::ceil(view.scale * ratio)));
    const MapView whole{0.5, 0.5, view.scale, view.scale, view.scale};
    if (worldImage_.width() != side || worldImageScale_ != view.scale) {
        worldImage_ = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        worldImage_.setDevicePixelRatio(ratio);
        QPainter onWorld(&worldImage_);
        onWorld.fillRect(QRectF(0, 0, whole.width, whole.height), seaColour);
        worldPainted_ = paintLayers(onWorld, whole);
        worldImageScale_ = view.scale;
    }
    const long long first = static_cast<long long>(std::floor(view.leftUnits() / world));
    const long long last = static_cast<long long>(std::floor(view.rightUnits() / world));
    for (long long copy = first; copy <= last; ++copy) painter.drawImage(view.toPixel({double(copy), 0}), worldImage_);
    return worldPainted_;
}

void BaseMapPainter::drawLayer(QPainter& painter, const Layer& layer, const MapView& view) {
    if (layer.isFill()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer.kind == LayerKind::land ? landColour : lakeColour);
    } else {
        painter.setRenderHint(QPainter::Antialiasing, true);
        // A cosmetic one-pixel pen keeps the raster engine's fast path.
        const QColor colour = layer.kind == LayerKind::coastline      ? coastlineColour
                              : layer.kind == LayerKind::countryBorders ? countryBorderColour
                                                                        : stateBorderColour;
        QPen pen(colour, 1);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
    }
    forEachVisiblePiece(layer, view, [&](const Piece& piece, long long copy) {
        const UnitsToPixels toPixels(view, copy);
        auto ring = [&](uint32_t r) {
            buffer_.clear();
            for (uint32_t v = layer.ringStarts[r]; v < layer.ringStarts[r + 1]; ++v)
                buffer_.push_back(toPixels(layer.vertices[v]));
        };
        if (!layer.isFill()) {
            ring(piece.firstRing);
            painter.drawPolyline(buffer_.data(), int(buffer_.size()));
        } else if (piece.ringCount == 1) {
            ring(piece.firstRing);
            painter.drawPolygon(buffer_.data(), int(buffer_.size()), Qt::OddEvenFill);
        } else {
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            for (uint32_t r = piece.firstRing; r < piece.firstRing + piece.ringCount; ++r) {
                ring(r);
                path.addPolygon(QPolygonF(QList<QPointF>(buffer_.begin(), buffer_.end())));
                path.closeSubpath();
            }
            painter.drawPath(path);
        }
    });
}

const QStaticText& BaseMapPainter::label(int level, size_t place, const Layer& layer) {
    const uint64_t key = (uint64_t(level) << 32) | place;
    auto found = labels_.find(key);
    if (found == labels_.end()) {
        const std::string& name = layer.places[place].name;
        QStaticText text(QString::fromUtf8(name.data(), qsizetype(name.size())));
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), font_);
        found = labels_.emplace(key, std::move(text)).first;
    }
    return found->second;
}

void BaseMapPainter::placeNames(int level, const Layer& layer, const MapView& view, const std::vector<QRectF>& keepClear) {
    std::vector<QRectF>& claims = placed_;
    const double zoom = view.zoom();
    const QRectF area(0, 0, view.width, view.height);
    auto clashes = [](const std::vector<QRectF>& boxes, const QRectF& claim) {
        return std::any_of(boxes.begin(), boxes.end(), [&claim](const QRectF& box) { return box.intersects(claim); });
    };
    for (size_t i = 0; i < layer.places.size() && claims.size() < size_t(maxPlaceLabels); ++i) {
        const Place& place = layer.places[i];
        if (double(place.minZoom) > zoom) break;  // sorted by min zoom: none after this one shows
        // The copy of the world in which the place is nearest the view's centre.
        const long long copy = static_cast<long long>(std::floor((view.centreX * world - place.at.x) / world + 0.5));
        const QPointF at = UnitsToPixels(view, copy)(place.at);
        if (!area.contains(at)) continue;
        const QSizeF size = label(level, i, layer).size();
        const QRectF box(at.x() + dotRadius + 2, at.y() - size.height() / 2, size.width(), size.height());
        // The dot and the text, with a little air around them.
        const QRectF claim = box.united(QRectF(at.x() - dotRadius, at.y() - dotRadius, 2 * dotRadius, 2 * dotRadius))
                                 .adjusted(-1, -0.5, 1, 0.5);
        if (!area.contains(box) || clashes(claims, claim) || clashes(keepClear, claim)) continue;
        claims.push_back(claim);
        names_.push_back({(uint64_t(level) << 32) | i, at, box.topLeft()});
    }
}

}  // namespace mirovan::map
