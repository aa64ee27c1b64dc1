// Editing the route on the map while its dots show: a dot dragged moves its waypoint, a click
// beside a leg (where a ghost dot shows) inserts a waypoint there, Delete removes the selected
// one, Escape cancels a drag; a press elsewhere pans the view. The editor holds the gestures
// and the hit tests, and only asks (the signals below): the window makes each request one
// undoable command of the route document, and the picture tells the route of the change.
// Over the route it paints the dragged dot with its two legs, or the ghost dot.
#pragma once

#include <QObject>
#include <QPointF>

#include "ui/map/map_layer.h"
#include "ui/route_layer.h"

namespace mirovan {

class RouteEditor : public QObject, public map::MapLayer {
    Q_OBJECT
public:
    explicit RouteEditor(const RouteLayer& route, QObject* parent = nullptr);

    // The row of the waypoint drawn nearest to `position` in `view`, within a few pixels; -1
    // when none.
    int rowAt(QPointF position, const map::MapView& view) const;

    // The left button and the mouse's moves, in the view's pixels: a press starts a gesture,
    // its release ends it (false: no press was under way, the release is not the editor's).
    void press(QPointF position, const map::MapView& view);
    void move(QPointF position, Qt::MouseButtons buttons, const map::MapView& view);
    bool release(QPointF position, const map::MapView& view);
    void leave() { setGhost(-1, {}); }
    // Escape: cancels a gesture under way; false when there is none (the key is the window's).
    bool cancel();
    // Delete: asks to remove the selected waypoint; false when none is selected.
    bool removeSelected();
    // Whether a press is under way (from a press of the left button to its release).
    bool pressed() const { return pressed_; }
    // Drops a gesture under way (its rows may have moved).
    void endGesture();

    // The ghost dot shown where a click would insert a waypoint, and the row it would take;
    // -1 when none shows.
    int ghostRow() const { return ghostRow_; }
    QPointF ghostPixel() const { return ghostPixel_; }
    // The row whose dot is being dragged, -1 when none.
    int draggedRow() const { return dragRow_; }

    void paint(QPainter& painter, const map::MapView& view, double pixelRatio) override;

signals:
    // A waypoint's dot was clicked (a click, not the end of a drag).
    void rowClicked(int row);
    // A dot was dragged to a new place and let go there.
    void moveRequested(int row, double longitude, double latitude);
    // A click on a leg: a new waypoint before `row` (the leg's end) at this place.
    void insertRequested(int row, double longitude, double latitude);
    // Delete on the selected waypoint.
    void removeRequested(int row);
    // A press on the map dragged: the view's centre follows.
    void panRequested(QPointF centre);
    // What the editor paints, or the cursor it wants, has changed.
    void changed();
    void cursorWanted(Qt::CursorShape shape);

private:
    // The leg within reach of `position` and the nearest point on it, away from every dot;
    // false when none.
    bool legAt(QPointF position, const map::MapView& view, int& row, QPointF& foot) const;
    void setGhost(int row, QPointF pixel);

    const RouteLayer& route_;
    // A press: on a dot (dragRow_, moved once past the drag distance), on a leg (a click there
    // inserts at the ghost), or on the empty map (a pan once past the drag distance).
    QPointF pressPosition_;
    QPointF pressCentre_;
    bool pressed_ = false;
    bool dragging_ = false;
    int pressRow_ = -1;   // the dot pressed on
    int dragRow_ = -1;    // the dot being dragged
    QPointF dragPixel_;   // where the dragged dot is drawn
    QPointF dragOffset_;  // from the cursor to the dot's centre at the press
    int ghostRow_ = -1;
    QPointF ghostPixel_;
};

}  // namespace mirovan
