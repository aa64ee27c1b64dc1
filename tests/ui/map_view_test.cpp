// The map's one viewport and the route traced in it, without a widget: world points to pixels
// and back, pixels to positions on the Earth, the tiles a view reaches into, the fit of a
// route, and the decimated line, dots and legs of a view.
#include <gtest/gtest.h>

#include <QPointF>
#include <algorithm>
#include <vector>

#include "support/test_support.h"
#include "ui/map/map_view.h"
#include "ui/route_trace.h"

namespace mirovan {
namespace {

using map::MapView;
using map::TileRange;

// A world point, where the view shows it, and where that pixel lies on the Earth.
struct PointCase { const char* label; MapView view; QPointF world; QPointF pixel; LonLat position; };

TEST(MapView, WorldToPixelToPosition) {
    const PointCase cases[] = {
        {"centre_to_middle", {0.5, 0.5, 256, 400, 300}, {0.5, 0.5}, {200, 150}, {0, 0}},
        {"world_corner_north_west", {0.5, 0.5, 256, 400, 300}, {0, 0}, {72, 22}, {-180, webMercatorLatitudeLimit}},
        {"scale_stretches_offsets", {0.25, 0.75, 1024, 100, 100}, {0.25, 0.75 - 10.0 / 1024}, {50, 40}, {-90, -65.0721}},
        {"odd_size_keeps_halves", {0.5, 0.5, 100, 201, 101}, {0.5, 0.5}, {100.5, 50.5}, {0, 0}},
        // A point beyond 180 E (a route unwrapped over the antimeridian) lies in the west.
        {"beyond_180_comes_back_west", {1.0, 0.5, 256, 256, 256}, {1.25, 0.5}, {192, 128}, {-90, 0}},
        {"far_copy_west", {-2.5, 0.5, 256, 256, 256}, {-2.25, 0.5}, {192, 128}, {90, 0}},
        // Beyond the world's north and south edges the latitude is held at the limit.
        {"above_the_world", {0.5, 0.5, 256, 256, 256}, {0.5, -2.0}, {128, -512}, {0, webMercatorLatitudeLimit}},
        {"below_the_world", {0.5, 0.5, 256, 256, 256}, {0.5, 3.0}, {128, 768}, {0, -webMercatorLatitudeLimit}},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.label);
        const QPointF pixel = c.view.toPixel(c.world);
        EXPECT_NEAR(pixel.x(), c.pixel.x(), 1e-9);
        EXPECT_NEAR(pixel.y(), c.pixel.y(), 1e-9);
        const QPointF back = c.view.toWorld(pixel);
        EXPECT_NEAR(back.x(), c.world.x(), 1e-12);
        EXPECT_NEAR(back.y(), c.world.y(), 1e-12);
        const LonLat at = c.view.positionAt(c.pixel);
        EXPECT_NEAR(at.longitude, c.position.longitude, 1e-4);
        EXPECT_NEAR(at.latitude, c.position.latitude, 1e-4);
    }
}

TEST(MapView, TileRangeCoversTheViewAndNoMore) {
    struct TileCase { const char* label; MapView view; int zoom; TileRange tiles; long long count; };
    const TileCase cases[] = {
        {"world_at_zoom_0", {0.5, 0.5, 256, 256, 256}, 0, {0, 0, 0, 0, 0}, 1},
        // The view's edges fall on tile edges: the tiles beyond them are not touched.
        {"edges_on_tile_edges", {0.5, 0.5, 512, 512, 512}, 1, {1, 0, 1, 0, 1}, 4},
        {"a_pixel_into_the_next", {0.5, 0.5, 512, 514, 512}, 1, {1, -1, 2, 0, 1}, 8},
        // Over the antimeridian the columns run on: -1 is the west copy's last column.
        {"over_the_antimeridian", {0.0, 0.5, 1024, 256, 256}, 2, {2, -1, 0, 1, 2}, 4},
        // Rows stay within the world however far north or south the view reaches.
        {"rows_held_in_the_world", {0.5, 0.0, 1024, 256, 1024}, 2, {2, 1, 2, 0, 1}, 4},
        // Wholly north of the world: no row, so no tile.
        {"beyond_the_north", {0.5, -3.0, 256, 256, 256}, 0, {0, 0, 0, 0, -3}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const TileRange tiles = c.view.tileRange(c.zoom);
        EXPECT_EQ(tiles.zoom, c.tiles.zoom);
        EXPECT_EQ(tiles.left, c.tiles.left);
        EXPECT_EQ(tiles.right, c.tiles.right);
        EXPECT_EQ(tiles.top, c.tiles.top);
        EXPECT_EQ(tiles.bottom, c.tiles.bottom);
        EXPECT_EQ(tiles.tileCount(), c.count);
    }
    // A view far out keeps its columns within an int and counts more tiles than any view shows.
    const TileRange far = MapView{1e12, 0.5, 256, 256, 256}.tileRange(20);
    EXPECT_GT(far.tileCount(), 0);
    EXPECT_LE(far.right, 1000000000);
}

TEST(FittedView, ShowsTheRouteBelowTheBand) {
    const std::vector<QPointF> route{{0.50, 0.30}, {0.52, 0.31}, {0.51, 0.34}};
    const MapView view = fittedView(route, 400, 300, 24, 40);
    for (QPointF point : route) {
        const QPointF pixel = view.toPixel(point);
        EXPECT_GE(pixel.x(), 24 - 1e-9);
        EXPECT_LE(pixel.x(), 400 - 24 + 1e-9);
        EXPECT_GE(pixel.y(), 24 + 40 - 1e-9);
        EXPECT_LE(pixel.y(), 300 - 24 + 1e-9);
    }
    // The tighter side fills its room: the height here (0.04 of a world in 212 pixels).
    EXPECT_NEAR(view.scale, 212 / 0.04, 1e-6);
    // One point: fitted as a small extent around it, at its place; no point: the world.
    const MapView one = fittedView({{0.3, 0.6}}, 400, 300, 24, 40);
    EXPECT_NEAR(one.toPixel({0.3, 0.6}).x(), 200, 1e-6);
    EXPECT_LE(one.scale, map::largestScale);
    EXPECT_GT(one.scale, 1e6);
    const MapView none = fittedView({}, 400, 300, 24, 40);
    EXPECT_EQ(none.centre(), QPointF(0.5, 0.5));
    EXPECT_EQ(none.scale, 212);
}

// A route of `n` points on one row of the view, `step` pixels apart from `first` pixels in.
std::vector<QPointF> pointsAlong(const MapView& view, int n, double first, double step, double y = 100) {
    std::vector<QPointF> points;
    for (int i = 0; i < n; ++i) points.push_back(view.toWorld({first + i * step, y}));
    return points;
}

TEST(TraceRoute, DecimatesPerPixelAndShrinksRunsOutside) {
    const MapView view{0.5, 0.5, 1 << 20, 200, 200};
    struct TraceCase {
        const char* label;
        std::vector<QPointF> points;
        size_t line, dots, legs;
        std::vector<int32_t> partStarts = {};
        size_t pieces = 1;
    };
    auto runBeyondARightSide = [&] {
        std::vector<QPointF> points = pointsAlong(view, 1, 100, 0);
        for (QPointF p : pointsAlong(view, 50, 300, 7)) points.push_back(p);
        points.push_back(view.toWorld({120, 100}));
        return points;
    };
    const TraceCase cases[] = {
        // Four points a tenth of a pixel apart land on one pixel: one point of line, one dot.
        {"same_pixel", pointsAlong(view, 4, 50.2, 0.1), 1, 1, 0},
        {"apart", pointsAlong(view, 5, 20, 30), 5, 5, 4},
        // Fifty points beyond the right side, then back: the run keeps its two ends.
        {"run_beyond_a_side", runBeyondARightSide(), 4, 2, 2},
        // A leg between two points off opposite sides crosses the view: it is searched.
        {"leg_across", {view.toWorld({-50, 100}), view.toWorld({250, 100})}, 2, 0, 1},
        // A second part from the third point: two pieces, and no leg across the gap.
        {"two_parts", pointsAlong(view, 5, 20, 30), 5, 5, 3, {2}, 2},
        // A part that begins beyond the side: the run before it ends at its last point, and
        // the part's own run starts at its first.
        {"part_beyond_a_side", runBeyondARightSide(), 6, 2, 2, {26}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RouteTrace trace;
        traceRoute(c.points, view, trace, c.partStarts);
        EXPECT_EQ(trace.line.size(), c.line);
        EXPECT_EQ(trace.pieces.size(), c.pieces);
        for (size_t k = 0; k < c.partStarts.size(); ++k)
            EXPECT_EQ(trace.line[trace.pieces[k + 1]], view.toPixel(c.points[size_t(c.partStarts[k])]));
        for (int end : trace.legs) EXPECT_EQ(std::count(c.partStarts.begin(), c.partStarts.end(), end), 0);
        EXPECT_TRUE(trace.dotsShown);
        EXPECT_EQ(trace.dots.size(), c.dots);
        EXPECT_EQ(trace.legs.size(), c.legs);
        EXPECT_EQ(trace.line.front(), view.toPixel(c.points.front()));
    }
}

TEST(TraceRoute, TooManyDotsShowTheLineAlone) {
    const MapView view{0.5, 0.5, 1 << 20, 2000, 2000};
    RouteTrace trace;
    traceRoute(pointsAlong(view, int(dotLimit), 0.5, 1.3), view, trace);
    EXPECT_TRUE(trace.dotsShown);
    EXPECT_EQ(trace.dots.size(), dotLimit);
    // The same trace reused for a route one dot over the limit: no dot, no leg, the whole line.
    traceRoute(pointsAlong(view, int(dotLimit) + 1, 0.5, 1.3), view, trace);
    EXPECT_FALSE(trace.dotsShown);
    EXPECT_TRUE(trace.dots.empty());
    EXPECT_TRUE(trace.legs.empty());
    EXPECT_EQ(trace.line.size(), dotLimit + 1);
}

}  // namespace
}  // namespace mirovan
