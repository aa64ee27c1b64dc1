// stand-in: the picture helper's route picture replaces this file at merge; only the
// declarations the main window codes against.
#pragma once

#include <QWidget>

#include "core/itinerary.h"

namespace mirovan {

class RoutePicture : public QWidget {
    Q_OBJECT
public:
    explicit RoutePicture(QWidget* parent = nullptr);
    void setItinerary(const Itinerary* itinerary);  // not owned; null: nothing shown
    void routeChanged();                            // the waypoints changed (edit, undo): repaint, keep the view
    void fitToRoute();                              // fit the whole route (on load; Home)
    void setSelectedRow(int row);                   // highlight, keep in view; -1: none

signals:
    void rowClicked(int row);

private:
    const Itinerary* itinerary_ = nullptr;
    int selectedRow_ = -1;
};

}  // namespace mirovan
