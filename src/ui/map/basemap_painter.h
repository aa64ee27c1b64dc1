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
    // The map without its names (PlaceNamesLayer paints them over it).
    void paint(QPainter& painter, const MapView& view, double pixelRatio) override;
    // Paints the view over the painter's whole view (logical pixels, 0, 0 at the top left),
    // with the place names unless `withPlaces` is false.
    PaintedMap paintMap(QPainter& painter, const MapView& view, bool withPlaces = true);
    // Paints the names of the view that keep off `keepClear` (the view's pixels); placed again
    // only when the view or the boxes change. Returns how many show.
    int paintNames(QPainter& painter, const MapView& view, const std::vector<QRectF>& keepClear);
    // The room each name of the last names painted took (its dot and text, with a margin).
    const std::vector<QRectF>& labelBoxes() const { return placed_; }

private:
    struct Name {
        uint64_t key;  // level and place
        QPointF at;    // the place's dot
        QPointF textAt;
    };
    PaintedMap paintLayers(QPainter& painter, const MapView& view);
    PaintedMap paintRepeatedWorld(QPainter& painter, const MapView& view);
    void drawLayer(QPainter& painter, const Layer& layer, const MapView& view);
    // The names of `layer` the view shows, best first, and the room they take.
    void placeNames(int level, const Layer& layer, const MapView& view, const std::vector<QRectF>& keepClear);
    const QStaticText& label(int level, size_t place, const Layer& layer);

    const BaseMap& map_;
    QFont font_;
    std::vector<QPointF> buffer_;
    // The level of the last map painted, and its view.
    MapView levelView_;
    int viewLevel_ = -1;
    // The names last placed, their room, and what they were placed for.
    std::vector<Name> names_;
    std::vector<QRectF> placed_;
    MapView namesView_;
    std::vector<QRectF> namesKeptClear_;
    bool namesPlaced_ = false;
    // The names prepared once, by level and place.
    std::unordered_map<uint64_t, QStaticText> labels_;
    // One copy of the world, for views that repeat it many times.
    QImage worldImage_;
    double worldImageScale_ = 0;
    PaintedMap worldPainted_;
};

// The base map's place names as a layer of their own, over the background composed once per
// view: they give way to what the layers above keep clear (the route's dots and numbers),
// which a route edit moves while the map under them stays.
class PlaceNamesLayer : public MapLayer {
public:
    explicit PlaceNamesLayer(BaseMapPainter& map) : map_(map) {}
    void keepClear(std::vector<QRectF> boxes) { keepClear_ = std::move(boxes); }
    void paint(QPainter& painter, const MapView& view, double) override { map_.paintNames(painter, view, keepClear_); }

private:
    BaseMapPainter& map_;
    std::vector<QRectF> keepClear_;
};

}  // namespace mirovan::map
