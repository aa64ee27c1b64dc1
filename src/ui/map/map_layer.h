// One thing painted on the map (the base map, the tiles, the route, the scale bar...). The
// host paints its layers in one order, each over the last, every one from the same view.
#pragma once

#include <QPainter>

#include "ui/map/map_view.h"

namespace mirovan::map {

class MapLayer {
public:
    virtual ~MapLayer() = default;
    // Paints `view` in its logical pixels (0, 0 at the top left) on a device of `pixelRatio`
    // device pixels to the logical one. A layer leaves the painter's state as it found it.
    virtual void paint(QPainter& painter, const MapView& view, double pixelRatio) = 0;

protected:
    MapLayer() = default;
    MapLayer(const MapLayer&) = default;
    MapLayer& operator=(const MapLayer&) = default;
};

}  // namespace mirovan::map
