// A picture of the route's shape beside the list: the route as a line in Web Mercator over the
// offline base map (and the online tiles, once set up) and a faint graticule, its waypoints as
// dots, a scale bar and the route's lengths. The picture holds the view, its layers in the
// order below, and hands the mouse and the keys to the route editor (route_editor.h): while
// the dots show, the route is edited on the picture. The window makes each request of the
// editor one undoable command of the route document, and tells the picture with routeChanged.
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

#include "core/itinerary.h"
#include "core/sphere.h"
#include "ui/map/basemap_painter.h"
#include "ui/map/map_background.h"
#include "ui/map/scale_layers.h"
#include "ui/map/tile_layer.h"
#include "ui/route_editor.h"
#include "ui/route_layer.h"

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
    int selectedRow() const { return route_.selectedRow(); }

    // The view: the world point at the centre, widget pixels per world width, the size.
    map::MapView view() const { return {centre_.x(), centre_.y(), scale_, double(width()), double(height())}; }
    // Shows the world point `centre` at the widget's centre, at `scale` pixels a world width.
    void setView(QPointF centre, double scale);
    double scale() const { return scale_; }
    // Where the waypoint of `row` is drawn, in widget pixels (it may lie outside the widget).
    QPointF pixelOf(int row) const { return route_.pixelOf(row, view()); }
    // The row of the waypoint drawn nearest to `position`, within a few pixels; -1 when none.
    int rowAt(QPointF position) const { return editor_.rowAt(position, view()); }
    // Where a widget pixel lies on the Earth (map_view.h).
    LonLat positionAt(QPointF pixel) const { return view().positionAt(pixel); }

    // The route's lengths, in kilometres (-1 for a leg when no row after the first is
    // selected), and the lines shown in the corner.
    double totalKilometres() const { return route_.totalKilometres(); }
    double selectedLegKilometres() const { return route_.selectedLegKilometres(); }
    QString routeLengthText() const { return lengths_.routeLengthText(); }
    QString selectedLegText() const { return lengths_.selectedLegText(); }

    // Whether the dots are drawn in the current view (few enough visible waypoints): only then
    // are waypoints dragged and inserted on the picture.
    bool dotsShown() const { return route_.traced(view()).dotsShown; }
    int ghostRow() const { return editor_.ghostRow(); }
    QPointF ghostPixel() const { return editor_.ghostPixel(); }
    int draggedRow() const { return editor_.draggedRow(); }

    // The route's layer and the base map, for what they last drew.
    const RouteLayer& routeLayer() const { return route_; }
    const map::BaseMapPainter& baseMap() const { return baseMap_; }
    // The cached background of the current view, and the online tiles (off until set up).
    const map::MapBackground& mapBackground() const { return background_; }
    map::TileLayer& tileLayer() { return tiles_; }
    QSize sizeHint() const override;

signals:
    // The editor's requests (route_editor.h).
    void rowClicked(int row);
    void moveRequested(int row, double longitude, double latitude);
    void insertRequested(int row, double longitude, double latitude);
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
    QPointF centre_{0.5, 0.5};
    double scale_ = 256;
    bool fitted_ = true;  // the view still shows the whole route: a resize fits it again
    QAction* removeAction_;
    QMenu* menu_ = nullptr;

    // The layers, in paint order: the background's move only with the view and are composed
    // once per view; the place names, unless tiles cover the map, keep off the route's dots;
    // the route's show while there is a route; the attribution over all.
    map::BaseMapPainter baseMap_{map::builtInBaseMap()};
    map::TileLayer tiles_;
    map::GraticuleLayer graticule_;
    map::PlaceNamesLayer placeNames_{baseMap_};
    RouteLayer route_;
    RouteEditor editor_{route_};
    map::ScaleBarLayer scaleBar_;
    LengthsLayer lengths_{route_};
    map::AttributionLayer attribution_{tiles_};
    const std::array<map::MapLayer*, 3> backgroundLayers_{&baseMap_, &tiles_, &graticule_};
    const std::array<map::MapLayer*, 4> routeLayers_{&route_, &editor_, &scaleBar_, &lengths_};
    map::MapBackground background_;
};

}  // namespace mirovan
