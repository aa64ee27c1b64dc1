// Paints the offline base map for a view: sea, land, lakes, borders, coastline, then at most
// maxPlaceLabels place names that do not overlap. Fills are drawn without antialiasing, so the
// cuts between pieces leave no seams; the lines are antialiased.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QStaticText>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "ui/map/basemap.h"

namespace mirovan::map {

inline constexpr int maxPlaceLabels = 60;

// Colours kept away from the route's blue: a map pixel never passes for the route's line.
inline const QColor seaColour(0xcd, 0xdc, 0xe3);
inline const QColor landColour(0xf4, 0xf1, 0xe8);
inline const QColor lakeColour(0xc4, 0xd8, 0xe4);
inline const QColor coastlineColour(0x9c, 0xae, 0xb6);
inline const QColor countryBorderColour(0xa8, 0x94, 0xa4);
inline const QColor stateBorderColour(0xcf, 0xc4, 0xcb);
inline const QColor placeColour(0x55, 0x50, 0x4c);

struct PaintedMap {
    int level = -1;
    size_t vertices = 0;  // of the fills and lines drawn
    int labels = 0;
};

class BaseMapPainter {
public:
    explicit BaseMapPainter(const BaseMap& map) : map_(map) {}
    // Paints the view over the painter's whole view (logical pixels, 0, 0 at the top left),
    // with the place names unless `withPlaces` is false.
    PaintedMap paint(QPainter& painter, const MapView& view, bool withPlaces = true);

    // The room each name of the last paint took (its dot and text, with a margin).
    const std::vector<QRectF>& labelBoxes() const { return placed_; }

private:
    PaintedMap paintLayers(QPainter& painter, const MapView& view, bool withPlaces);
    PaintedMap paintRepeatedWorld(QPainter& painter, const MapView& view);
    void drawLayer(QPainter& painter, const Layer& layer, const MapView& view);
    int drawPlaces(QPainter& painter, int level, const Layer& layer, const MapView& view);

    const BaseMap& map_;
    std::vector<QPointF> buffer_;
    std::vector<QRectF> placed_;
    // The names prepared once, by level and place.
    std::unordered_map<uint64_t, QStaticText> labels_;
    // One copy of the world, for views that repeat it many times.
    QImage worldImage_;
    double worldImageScale_ = 0;
    PaintedMap worldPainted_;
};

}  // namespace mirovan::map
