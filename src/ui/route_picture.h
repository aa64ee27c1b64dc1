// A picture of the route's shape beside the list: the route as a line in Web Mercator over the
// offline base map and a faint graticule, its waypoints as dots, a scale bar and the route's
// lengths (no network). A million-point route repaints quickly: the points are projected once
// per change and decimated per pixel at every paint.
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <vector>

#include "core/itinerary.h"
#include "core/texts.h"
#include "ui/map/map_background.h"

namespace mirovan {

class RoutePicture : public QWidget {
    Q_OBJECT
public:
    explicit RoutePicture(QWidget* parent = nullptr);

    // The route to show; not owned, it must outlive its use here. Null: nothing is shown.
    // Fits the view to the route.
    void setItinerary(const Itinerary* itinerary);
    // The waypoints changed (an edit, an undo): repaints, keeping the view. They are projected
    // again when next needed.
    void routeChanged();
    // Shows the whole route (on load; the Home key).
    void fitToRoute();
    // Highlights the waypoint of `row` and moves the view to it when it is outside; -1: none.
    void setSelectedRow(int row);
    int selectedRow() const { return selected_; }

    // Where the waypoint of `row` is drawn, in widget pixels (it may lie outside the widget).
    QPointF pixelOf(int row) const;
    // The row of the waypoint drawn nearest to `position`, within a few pixels; -1 when none.
    int rowAt(QPointF position) const;
    // Widget pixels per Web Mercator world width (the world is one unit wide).
    double scale() const { return scale_; }

    // The route's total length and the length of the leg that ends at the selected waypoint
    // (-1 when no row after the first is selected), great-circle, in kilometres.
    double totalKilometres() const {
        points();
        return totalKilometres_;
    }
    double selectedLegKilometres() const;
    // The length lines shown in the corner ("" for a leg when there is none).
    QString routeLengthText() const;
    QString selectedLegText() const;

    QSize sizeHint() const override;
    // Shows the world point `centre` at the widget's centre, at `scale` pixels a world width.
    void setView(QPointF centre, double scale);
    // The cached background (base map and graticule) of the current view.
    const map::MapBackground& mapBackground() const { return map_; }

signals:
    // A waypoint's dot was clicked (a click, not the end of a drag).
    void rowClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointF toPixel(QPointF world) const;
    QPointF toWorld(QPointF pixel) const;
    // The projected waypoints, projected again first when the route has changed since.
    const std::vector<QPointF>& points() const;
    void project() const;
    void drawGraticule(QPainter& painter) const;
    void drawRoute(QPainter& painter) const;
    void drawPointCloud(QPainter& painter, const std::vector<QPointF>& points) const;
    void drawScaleBar(QPainter& painter) const;
    void drawLengths(QPainter& painter) const;

    const Itinerary* itinerary_ = nullptr;
    // The waypoints in Web Mercator, x east and y south, the world from 0 to 1; longitudes are
    // unwrapped so that a route over the antimeridian stays one piece.
    mutable std::vector<QPointF> projected_;
    mutable double totalKilometres_ = 0;
    mutable bool stale_ = false;
    int32_t routeSize_ = 0;  // the waypoints at the last change
    int selected_ = -1;

    QPointF centre_{0.5, 0.5};  // the world point at the widget's centre
    double scale_ = 256;
    bool fitted_ = true;  // the view still shows the whole route: a resize fits it again

    QPointF pressPosition_;
    QPointF pressCentre_;
    bool pressed_ = false;
    bool dragging_ = false;

    map::MapBackground map_;
};

}  // namespace mirovan
