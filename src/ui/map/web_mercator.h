// Web Mercator for the map: the world is one unit wide, x east from -180 degrees, y south from
// 85.0511 degrees north. The formulas are core's (core/sphere.h), so that the base map, the
// route and the tiles land on the same pixels; this adds the map's own units and zooms.
#pragma once

#include <cmath>

#include "core/sphere.h"

namespace mirovan::map {

// The base map's vertices: this many units per world width.
inline constexpr int worldUnits = 1 << 24;

// The zoom of tiled maps: at zoom z the world is 256 * 2^z pixels wide.
inline double zoomOfScale(double pixelsPerWorld) { return std::log2(pixelsPerWorld / 256.0); }
inline double scaleOfZoom(double zoom) { return 256.0 * std::exp2(zoom); }

}  // namespace mirovan::map
