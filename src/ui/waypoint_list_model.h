// The waypoint list of the main window as a model: its texts are made from the itinerary when
// the view asks for them, so a route of a million waypoints costs no text up front. Like a
// report list, its row count changes only when the window refreshes it.
#pragma once

#include <QAbstractTableModel>

#include "core/itinerary.h"

namespace mirovan {

class WaypointListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit WaypointListModel(const Itinerary& itinerary, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Deletes every row.
    void removeAllRows();
    // Rows from the itinerary's count on are removed, the others rewritten, the missing ones
    // added at the end. Texts are made on demand, so only the rows the view shows,
    // firstShown .. lastShown, are announced as changed: announcing a million rows makes the
    // view measure every one of them.
    void matchItinerary(int firstShown, int lastShown);

    // Column texts: the comment up to its first zero byte, and "%f" of each coordinate.
    static QString commentText(const Itinerary& itinerary, int32_t row);
    static QString coordinateText(float value);

private:
    const Itinerary& itinerary_;
    int rows_ = 0;
};

}  // namespace mirovan
