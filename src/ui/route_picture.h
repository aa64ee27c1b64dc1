// A picture of the route's shape beside the list: the route as a line in Web Mercator over the
// offline base map and a faint graticule, its waypoints as dots, a scale bar and the route's
// lengths (no network). A million-point route repaints quickly: the points are projected once
// per change and decimated per pixel once per view.
//
// While the dots are shown the route is edited on the picture: a dot dragged moves its
// waypoint, a click beside a leg (where a ghost dot shows) inserts a waypoint there, Delete or
// the context menu removes the selected one. The picture only asks (the signals below): the
// window makes each request one undoable command of the route document, as it does for the
// buttons, and tells the picture of the change with routeChanged.
#pragma once

#include <QPointF>
#include <QString>
#include <cstdint>
#include <QWidget>
#include <vector>

#include "core/itinerary.h"
#include "core/sphere.h"
#include "core/texts.h"
#include "ui/map/map_background.h"
#include "ui/map/tile_layer.h"

class QAction;
class QMenu;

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
    // The online tiles under the route (off until set up).
    map::TileLayer& tileLayer() { return tiles_; }

    // Whether the dots are drawn in the current view (few enough visible waypoints): only then
    // are waypoints dragged and inserted on the picture.
    bool dotsShown() const { return traced().dotsShown; }
    // The ghost dot shown where a click would insert a waypoint, and the row it would take;
    // -1 when none shows.
    int ghostRow() const { return ghostRow_; }
    QPointF ghostPixel() const { return ghostPixel_; }
    // The row whose dot is being dragged, -1 when none.
    int draggedRow() const { return dragRow_; }
    // Where a widget pixel lies on the Earth: the longitude wrapped into -180 .. 180, the
    // latitude held within Web Mercator's limits.
    LonLat positionAt(QPointF pixel) const;

signals:
    // A waypoint's dot was clicked (a click, not the end of a drag).
    void rowClicked(int row);
    // A dot was dragged to a new place and let go there.
    void moveRequested(int row, double longitude, double latitude);
    // A click on a leg: a new waypoint before `row` (the leg's end) at this place.
    void insertRequested(int row, double longitude, double latitude);
    // Delete, or the context menu's entry, on the selected waypoint.
    void removeRequested(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The route as drawn in one view: the decimated line in widget pixels, the rows of the
    // dots, and the legs that may cross the view (each by the row it ends at), kept until the
    // view or the route changes, so that a paint that changes neither (a selection, a drag)
    // and the hover's search make no pass over the waypoints.
    struct Traced {
        double centreX = 0, centreY = 0;
        double scale = 0;
        int width = -1, height = -1;
        uint64_t routeGeneration = 0;
        std::vector<QPointF> line;
        std::vector<int> dots;
        std::vector<int> legs;
        bool dotsShown = false;
        bool legsKnown = false;  // false: too many legs to search, no insertion in this view
    };
    const Traced& traced() const;
    void trace() const;
    // The leg within reach of `position` and the nearest point on it, away from every dot;
    // false when none.
    bool legAt(QPointF position, int& row, QPointF& foot) const;
    void setGhost(int row, QPointF pixel);
    void endGesture();
    void drawEditOverlay(QPainter& painter) const;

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

    mutable Traced traced_;
    uint64_t routeGeneration_ = 1;

    // A press: on a dot (dragRow_, moved once past the drag distance), on a leg (a click there
    // inserts at the ghost), or on the empty map (a pan once past the drag distance).
    QPointF pressPosition_;
    QPointF pressCentre_;
    bool pressed_ = false;
    bool dragging_ = false;
    int pressRow_ = -1;  // the dot pressed on
    int dragRow_ = -1;   // the dot being dragged
    QPointF dragPixel_;  // where the dragged dot is drawn
    QPointF dragOffset_;  // from the cursor to the dot's centre at the press
    int ghostRow_ = -1;
    QPointF ghostPixel_;
    QAction* removeAction_;
    QMenu* menu_ = nullptr;

    map::MapBackground map_;
    map::TileLayer tiles_;
};

}  // namespace mirovan
