// The layers that show the view's scale: a faint graticule of round degrees, under the route,
// and a scale bar of a round length in the bottom left corner.
#pragma once

#include "ui/map/map_layer.h"

namespace mirovan::map {

// The largest of 1, 2 and 5 times a power of ten that does not exceed `value` (> 0).
double niceStepBelow(double value);

class GraticuleLayer : public MapLayer {
public:
    void paint(QPainter& painter, const MapView& view, double pixelRatio) override;
};

class ScaleBarLayer : public MapLayer {
public:
    void paint(QPainter& painter, const MapView& view, double pixelRatio) override;
};

}  // namespace mirovan::map
