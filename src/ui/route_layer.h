// The route on the map: its line in Web Mercator, its waypoints as dots with their numbers
// while few enough show, the two ends and the selected waypoint marked; and the route's lengths
// in the top right corner. A million-point route repaints quickly: the points are projected
// once per change and traced once per view (route_trace.h).
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/itinerary.h"
#include "ui/map/map_layer.h"
#include "ui/route_trace.h"

namespace mirovan {

class RouteLayer : public map::MapLayer {
public:
    // The route to show; not owned, it must outlive its use here. Null: none.
    void setItinerary(const Itinerary* itinerary);
    // The waypoints changed: they are projected again when next needed. Clears a selection
    // beyond the route's end.
    void routeChanged();
    // The waypoints at the last change.
    int32_t count() const { return count_; }
    // The projected waypoints (map_view.h's world), projected again first when stale.
    const std::vector<QPointF>& points() const;
    // Whether a leg of the line ends at `row`: any row but the first of the route or of a part.
    bool legEndsAt(int row) const;
    // The route's great-circle length (the gaps between parts left out), and that of the leg
    // ending at the selected waypoint (-1 when no leg ends there), in kilometres.
    double totalKilometres() const;
    double selectedLegKilometres() const;

    void setSelectedRow(int row);  // -1, or a row beyond the route: none
    int selectedRow() const { return selected_; }
    // The font the numbers are drawn in (the widget's).
    void setFont(const QFont& font) { font_ = font; }

    // The route traced in `view`, kept until the view or the route changes.
    const RouteTrace& traced(const map::MapView& view) const;
    // Where the waypoint of `row` is drawn in `view` (it may lie outside); (0, 0) for no row.
    QPointF pixelOf(int row, const map::MapView& view) const;
    // The room the dots, the ends and the numbers take in `view`: the map's names keep off it.
    std::vector<QRectF> keptClear(const map::MapView& view) const;

    void paint(QPainter& painter, const map::MapView& view, double pixelRatio) override;

private:
    void drawPointCloud(QPainter& painter, const map::MapView& view, const std::vector<QPointF>& points) const;

    const Itinerary* itinerary_ = nullptr;
    int32_t count_ = 0;
    int selected_ = -1;
    QFont font_;
    mutable std::vector<QPointF> projected_;
    mutable std::vector<int32_t> partStarts_;  // the parts' first rows after the first
    mutable double totalKilometres_ = 0;
    mutable bool stale_ = false;
    uint64_t generation_ = 1;
    struct Traced {
        map::MapView view{0, 0, 0, -1, -1};
        uint64_t generation = 0;
        RouteTrace trace;
        std::vector<PlacedNumber> numbers;
    };
    mutable Traced traced_;
};

// The route's total length, and the selected leg's, in a box in the top right corner.
class LengthsLayer : public map::MapLayer {
public:
    explicit LengthsLayer(const RouteLayer& route) : route_(route) {}
    // The lines shown ("" for a leg when there is none).
    QString routeLengthText() const;
    QString selectedLegText() const;
    void paint(QPainter& painter, const map::MapView& view, double pixelRatio) override;

private:
    const RouteLayer& route_;
};

}  // namespace mirovan
