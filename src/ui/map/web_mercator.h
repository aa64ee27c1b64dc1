// Web Mercator for the map: the world is one unit wide, x east from -180 degrees, y south from
// 85.0511 degrees north.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mirovan::map {

inline constexpr double mercatorLatitudeLimit = 85.0511287798;
// The base map's vertices: this many units per world width.
inline constexpr int worldUnits = 1 << 24;

inline double mercatorX(double longitude) { return (longitude + 180.0) / 360.0; }

inline double mercatorY(double latitude) {
    const double clamped = std::clamp(latitude, -mercatorLatitudeLimit, mercatorLatitudeLimit);
    return 0.5 - std::atanh(std::sin(clamped * std::numbers::pi / 180.0)) / (2 * std::numbers::pi);
}

// The zoom of tiled maps: at zoom z the world is 256 * 2^z pixels wide.
inline double zoomOfScale(double pixelsPerWorld) { return std::log2(pixelsPerWorld / 256.0); }
inline double scaleOfZoom(double zoom) { return 256.0 * std::exp2(zoom); }

}  // namespace mirovan::map
