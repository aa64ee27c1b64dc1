// The route as the picture draws it, apart from any widget: the waypoints projected into Web
// Mercator once per change, the line and the dots traced once per view, and the waypoint
// numbers placed so that none covers another.
#pragma once

#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <vector>

#include "core/itinerary.h"
#include "ui/map/map_view.h"

namespace mirovan {

// More visible waypoints than this: the line alone, no dots.
inline constexpr size_t dotLimit = 1500;
// At most this many dots are numbered.
inline constexpr size_t numberLimit = 40;
// Legs that may cross the view, searched at every hover: beyond this many (a route that comes
// and goes through the view), none is offered for insertion.
inline constexpr size_t legLimit = 4 * dotLimit;
// Beyond the view by this many pixels, a point is not drawn.
inline constexpr double offscreenMargin = 4.0;

// Projects the waypoints of `route` into `projected` (x east and y south, the world from 0 to
// 1; longitudes unwrapped the shorter way round, so that a route over the antimeridian stays
// one piece) and returns the route's great-circle length in kilometres, the gaps between its
// parts left out. A long route is shared out over Qt's thread pool.
double projectRoute(const Itinerary& route, std::vector<QPointF>& projected);

// The route as drawn in one view, in the view's pixels.
struct RouteTrace {
    // The line decimated: a point only where it lands on another pixel than the last one
    // kept, and a run of points beyond one side of the view shrunk to its two ends.
    std::vector<QPointF> line;
    // Where each piece of the line begins in `line` (the first at 0): a piece for each part of
    // the route, so that no line crosses the gap between two parts.
    std::vector<size_t> pieces;
    // The rows of the visible points on distinct pixels, while there are few enough to tell
    // apart (dotsShown); empty otherwise.
    std::vector<int> dots;
    // The legs that may cross the view, each by the row it ends at (legsKnown: few enough to
    // search at a hover); none ends at the first waypoint of a part.
    std::vector<int> legs;
    bool dotsShown = false;
    bool legsKnown = false;
};

// Traces the projected route in `view` into `trace`, in one pass over the points (its
// vectors' room is kept for the next view). `partStarts`: the first rows of the route's parts
// after the first, ascending; the line breaks before each.
void traceRoute(const std::vector<QPointF>& projected, const map::MapView& view, RouteTrace& trace,
                const std::vector<int32_t>& partStarts = {});
// The first rows of the parts of `route` after the first, as traceRoute takes them.
std::vector<int32_t> laterPartStarts(const Itinerary& route);

// The view that shows all of `projected` in `width` x `height` pixels, `margin` pixels inside
// the sides and below a band of `topBand` pixels at the top (where the lengths stand); the
// whole world when there is no point. A route of one point, or of identical ones, is fitted
// as if it spanned about 4 km.
map::MapView fittedView(const std::vector<QPointF>& projected, double width, double height, double margin, double topBand);

// A waypoint's number beside its dot: where its baseline starts, and the room it takes.
struct PlacedNumber {
    int row;
    QPointF baseline;
    QRectF box;
};
// The numbers of the dots `dots` (at most numberLimit of them, else none) at `pixels` (one a
// dot), each to the top right of its dot, in the order of the dots; a number that would cover
// one already placed is left out, so that a crowded end of the route thins out.
std::vector<PlacedNumber> placeNumbers(const std::vector<int>& dots, const std::vector<QPointF>& pixels,
                                       const QFontMetricsF& metrics);

}  // namespace mirovan
