// The route picture's background, composed once per view: the layers that move only with the
// view (the base map, the tiles, the graticule) painted into an image kept until the view, the
// size, the device pixel ratio or their content changes. A route edit then costs one blit.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>

#include "ui/map/map_layer.h"

namespace mirovan::map {

class MapBackground {
public:
    // The background of `view` at `pixelRatio`: `layers` painted bottom first, again only when
    // the view or the content has changed since the last time.
    const QImage& compose(const MapView& view, double pixelRatio, std::span<MapLayer* const> layers);
    // A layer's content changed (a tile came, a place name must give way): the next compose
    // paints again.
    void invalidate() { ++generation_; }
    // How many times the background has been painted (not taken from the cache).
    int compositions() const { return compositions_; }
    const QImage& image() const { return image_; }

private:
    struct Key {
        MapView view;
        double ratio = 0;
        uint64_t generation = 0;
        bool operator==(const Key&) const = default;
    };
    QImage image_;
    Key key_;
    bool valid_ = false;
    uint64_t generation_ = 0;
    int compositions_ = 0;
};

}  // namespace mirovan::map
