#include "ui/map/basemap_painter.h"

#include <QPainterPath>
#include <cmath>

namespace mirovan::map {
namespace {

constexpr double world = double(worldUnits);
constexpr double dotRadius = 2.0;
// A view wider than this many worlds shows the world repeated, without names.
constexpr double repeatedWorlds = 4.0;

// Base map units to the view's pixels, for one copy of the world.
struct UnitsToPixels {
    UnitsToPixels(const MapView& view, long long copy)
        : factor(view.scale / world),
          offsetX(view.width / 2 - view.centreX * view.scale + double(copy) * view.scale),
          offsetY(view.height / 2 - view.centreY * view.scale) {}
    QPointF operator()(Vertex v) const { return {v.x * factor + offsetX, v.y * factor + offsetY}; }
    double factor, offsetX, offsetY;
};

}  // namespace

PaintedMap BaseMapPainter::paint(QPainter& painter, const MapView& view, bool withPlaces) {
    PaintedMap painted;
    placed_.clear();
    painter.save();
    painter.fillRect(QRectF(0, 0, view.width, view.height), seaColour);
    // Far beyond the world, or no view: the sea alone.
    if (viewIsDrawable(view))
        painted = view.rightUnits() - view.leftUnits() > repeatedWorlds * world ? paintRepeatedWorld(painter, view)
                                                                               : paintLayers(painter, view, withPlaces);
    painter.restore();
    return painted;
}

PaintedMap BaseMapPainter::paintLayers(QPainter& painter, const MapView& view, bool withPlaces) {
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
    for (const Layer& layer : level.layers)
        if (withPlaces && layer.kind == LayerKind::places && layerShown(layer, zoom))
            painted.labels += drawPlaces(painter, painted.level, layer, view);
    return painted;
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
        worldPainted_ = paintLayers(onWorld, whole, false);
        worldImageScale_ = view.scale;
    }
    const double top = view.height / 2 - view.centreY * view.scale;
    const long long first = static_cast<long long>(std::floor(view.leftUnits() / world));
    const long long last = static_cast<long long>(std::floor(view.rightUnits() / world));
    for (long long copy = first; copy <= last; ++copy)
        painter.drawImage(QPointF(view.width / 2 + (double(copy) - view.centreX) * view.scale, top), worldImage_);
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

int BaseMapPainter::drawPlaces(QPainter& painter, int level, const Layer& layer, const MapView& view) {
    const double zoom = view.zoom();
    const QRectF area(0, 0, view.width, view.height);
    placed_.clear();
    QFont font = painter.font();
    font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.85));
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double left = view.leftUnits(), right = view.rightUnits();
    if (!(right - left <= repeatedWorlds * world)) return 0;  // the world is too small for names
    for (size_t i = 0; i < layer.places.size() && placed_.size() < size_t(maxPlaceLabels); ++i) {
        const Place& place = layer.places[i];
        if (double(place.minZoom) > zoom) break;  // sorted by min zoom: none after this one shows
        // The copy of the world in which the place is nearest the view's centre.
        const long long copy = static_cast<long long>(std::floor((view.centreX * world - place.at.x) / world + 0.5));
        const QPointF at = UnitsToPixels(view, copy)(place.at);
        if (!area.contains(at)) continue;
        const uint64_t key = (uint64_t(level) << 32) | i;
        auto found = labels_.find(key);
        if (found == labels_.end()) {
            QStaticText text(QString::fromUtf8(place.name.data(), qsizetype(place.name.size())));
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), font);
            found = labels_.emplace(key, std::move(text)).first;
        }
        const QSizeF size = found->second.size();
        const QRectF box(at.x() + dotRadius + 2, at.y() - size.height() / 2, size.width(), size.height());
        // The dot and the text, with a little air around them.
        const QRectF claim = box.united(QRectF(at.x() - dotRadius, at.y() - dotRadius, 2 * dotRadius, 2 * dotRadius))
                                 .adjusted(-1, -0.5, 1, 0.5);
        if (!area.contains(box)) continue;
        bool overlaps = false;
        for (const QRectF& other : placed_) overlaps = overlaps || other.intersects(claim);
        if (overlaps) continue;
        placed_.push_back(claim);
        painter.setPen(Qt::NoPen);
        painter.setBrush(placeColour);
        painter.drawEllipse(at, dotRadius, dotRadius);
        painter.setPen(placeColour);
        painter.drawStaticText(box.topLeft(), found->second);
    }
    return int(placed_.size());
}

}  // namespace mirovan::map
