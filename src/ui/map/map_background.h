// The route picture's background, composed once per view: the base map (and, drawn over it
// by the caller, anything that moves only with the view, such as the graticule) in an image
// kept until the view, the size, the device pixel ratio or the tile generation changes. A
// route edit then costs one blit of it.
#pragma once

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>

#include "ui/map/basemap.h"
#include "ui/map/basemap_painter.h"

namespace mirovan::map {

class TileLayer;

class MapBackground {
public:
    MapBackground();
    // The background of `view` at `devicePixelRatio`; `overlay` paints over the map in the
    // view's logical pixels. Composed again only when the key has changed.
    const QImage& compose(const MapView& view, double devicePixelRatio, const std::function<void(QPainter&)>& overlay);
    // Online tiles bump this when they bring new pixels: the next compose draws again.
    void bumpTileGeneration() { ++tileGeneration_; }
    // The tiles drawn over the base map, under the overlay; not owned (null: none).
    void setTileLayer(TileLayer* tiles) { tiles_ = tiles; }
    // How many times the background has been drawn (not taken from the cache).
    int compositions() const { return compositions_; }
    const QImage& image() const { return image_; }

private:
    struct Key {
        double centreX = 0, centreY = 0, scale = 0, width = -1, height = -1, ratio = 0;
        uint64_t tileGeneration = 0;
        bool operator==(const Key&) const = default;
    };
    BaseMapPainter painter_;
    TileLayer* tiles_ = nullptr;
    QImage image_;
    Key key_;
    bool valid_ = false;
    uint64_t tileGeneration_ = 0;
    int compositions_ = 0;
    PaintedMap painted_;
};

}  // namespace mirovan::map
