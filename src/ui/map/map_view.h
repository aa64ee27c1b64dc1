// The one view every layer of the map paints: the Web Mercator world point at the centre of
// the widget, the pixels a world width takes, and the widget's size in logical pixels. The
// world is one unit wide, x east from -180 degrees, y south from 85.0511 degrees north; x is
// not wrapped, so that a view (and a route) over the antimeridian stays one piece.
#pragma once

#include <QPointF>

#include "core/sphere.h"

namespace mirovan::map {

// The scales a view takes: from the whole world in a few dozen pixels down to a few
// centimetres a pixel, below what single-precision coordinates tell apart.
inline constexpr double smallestScale = 16.0;
inline constexpr double largestScale = 268435456.0;  // 2^28
inline double clampedScale(double scale) { return scale < smallestScale ? smallestScale : scale > largestScale ? largestScale : scale; }

// The tiles of one zoom that a view reaches into: columns unwrapped (the world repeats east
// and west, column -1 is the last column of the copy to the west), rows within the world.
// Empty (right < left or bottom < top) when the view shows no tile of the world.
struct TileRange {
    int zoom = -1;
    int left = 0, right = -1, top = 0, bottom = -1;
    long long tileCount() const;
    bool operator==(const TileRange&) const = default;
};

struct MapView {
    double centreX = 0.5;
    double centreY = 0.5;
    double scale = 256;  // pixels a world width
    double width = 0;
    double height = 0;

    QPointF centre() const { return {centreX, centreY}; }
    // A world point to the view's pixels, and back.
    QPointF toPixel(QPointF world) const {
        return {(world.x() - centreX) * scale + width / 2.0, (world.y() - centreY) * scale + height / 2.0};
    }
    QPointF toWorld(QPointF pixel) const {
        return {(pixel.x() - width / 2.0) / scale + centreX, (pixel.y() - height / 2.0) / scale + centreY};
    }
    // Where a pixel lies on the Earth: the longitude the short way round from 0, within
    // -180 .. 180, and the latitude held within Web Mercator's limits.
    LonLat positionAt(QPointF pixel) const;
    // The tiles of `zoom` (the world 2^zoom tiles wide) under the view. The last column and
    // row are those the view's edge reaches into, not one it only touches.
    TileRange tileRange(int zoom) const;

    // The zoom of tiled maps: the world 256 * 2^zoom pixels wide.
    double zoom() const;
    // The view in base map units, unwrapped (x may lie outside 0 .. 2^24: the world repeats).
    double leftUnits() const;
    double rightUnits() const;
    double topUnits() const;
    double bottomUnits() const;
    // Compared exactly: a pan by a pixel deep in a zoom is another view.
    bool operator==(const MapView&) const = default;
};

// Whether the view is finite, near enough the world for its copies to be counted in integers,
// and wide by fewer than 10,000 worlds; any other view shows only the sea.
bool viewIsDrawable(const MapView& view);

}  // namespace mirovan::map
