// Paints the offline base map for a view: sea, land, lakes, borders, coastline, then at most
// maxPlaceLabels place names that do not overlap each other or what the layers above keep
// clear (the route's dots and numbers). Fills are drawn without antialiasing, so the cuts
// between pieces leave no seams; the lines are antialiased.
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
#include "ui/map/map_layer.h"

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

class BaseMapPainter : public MapLayer {
public:
    explicit BaseMapPainter(const BaseMap& map);
    void paint(QPainter& painter, const MapView& view, double pixelRatio) override;
    // Paints the view over the painter's whole view (logical pixels, 0, 0 at the top left),
    // with the place names unless `withPlaces` is false.
    PaintedMap paintMap(QPainter& painter, const MapView& view, bool withPlaces = true);

    // The boxes (the view's pixels) that names keep off from now on. True when the names of
    // the last paint no longer fit them in `view` (a name now under a box, or one a box kept
    // off now free): that paint is out of date.
    bool keepClear(const MapView& view, std::vector<QRectF> boxes);
    // The room each name of the last paint took (its dot and text, with a margin).
    const std::vector<QRectF>& labelBoxes() const { return placed_; }

private:
    struct Name {
        uint64_t key;  // level and place
        QPointF at;    // the place's dot
        QPointF textAt;
    };
    PaintedMap paintLayers(QPainter& painter, const MapView& view, bool withPlaces);
    PaintedMap paintRepeatedWorld(QPainter& painter, const MapView& view);
    void drawLayer(QPainter& painter, const Layer& layer, const MapView& view);
    // The names of `layer` the view shows, best first, and the room they take.
    void placeNames(int level, const Layer& layer, const MapView& view, std::vector<Name>& names,
                    std::vector<QRectF>& claims);
    const QStaticText& label(int level, size_t place, const Layer& layer);
    // The names `view` would show at `level` now, with the boxes kept clear; false when none.
    bool namesOf(const MapView& view, int level, std::vector<Name>& names, std::vector<QRectF>& claims);

    const BaseMap& map_;
    QFont font_;
    std::vector<QPointF> buffer_;
    std::vector<QRectF> keepClear_;
    std::vector<Name> names_;     // of the last paint
    std::vector<QRectF> placed_;  // their room
    MapView namesView_;           // the view they were placed in
    int namesLevel_ = -1;
    // The names prepared once, by level and place.
    std::unordered_map<uint64_t, QStaticText> labels_;
    // One copy of the world, for views that repeat it many times.
    QImage worldImage_;
    double worldImageScale_ = 0;
    PaintedMap worldPainted_;
};

}  // namespace mirovan::map
