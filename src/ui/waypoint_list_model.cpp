#include "ui/waypoint_list_model.h"

#include <algorithm>
#include <cstring>

#include "core/numbers.h"
#include "ui/ui_support.h"

namespace mirovan {

WaypointListModel::WaypointListModel(const Itinerary& itinerary, QObject* parent)
    : QAbstractTableModel(parent), itinerary_(itinerary) {}

int WaypointListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int WaypointListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QString WaypointListModel::commentText(const Itinerary& itinerary, int32_t row) {
    const char* comment = itinerary.commentAt(row);
    return comment ? fromCp1252(std::string_view(comment, std::strlen(comment))) : QString();
}

QString WaypointListModel::coordinateText(float value) {
    return QString::fromStdString(formatFixed(double(value), 6));
}

QVariant WaypointListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    // A row the window has not refreshed yet may outlive its waypoint: it shows nothing.
    if (index.row() >= itinerary_.count()) return QString();
    switch (index.column()) {
    case 0: return commentText(itinerary_, index.row());
    case 1: return coordinateText(itinerary_.longitudeAt(index.row()));
    default: return coordinateText(itinerary_.latitudeAt(index.row()));
    }
}

QVariant WaypointListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(section == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    static constexpr uint32_t headers[] = {104, 102, 103};
    return section >= 0 && section < 3 ? uiText(headers[section]) : QVariant();
}

void WaypointListModel::removeAllRows() {
    beginResetModel();
    rows_ = 0;
    endResetModel();
}

void WaypointListModel::matchItinerary(int firstShown, int lastShown) {
    const int n = itinerary_.count();
    if (n < rows_) {
        beginRemoveRows(QModelIndex(), n, rows_ - 1);
        rows_ = n;
        endRemoveRows();
    }
    firstShown = std::max(firstShown, 0);
    lastShown = std::min(lastShown, rows_ - 1);
    if (firstShown <= lastShown) emit dataChanged(index(firstShown, 0), index(lastShown, 2), {Qt::DisplayRole});
    if (n > rows_) {
        beginInsertRows(QModelIndex(), rows_, n - 1);
        rows_ = n;
        endInsertRows();
    }
}

}  // namespace mirovan
