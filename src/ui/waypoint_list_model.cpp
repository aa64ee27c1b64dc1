#include "ui/waypoint_list_model.h"

#include <QMimeData>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

#include "core/numbers.h"
#include "ui/ui_support.h"

namespace mirovan {
namespace {

const QString rowMimeType = QStringLiteral("application/x-mirovan-waypoint-row");

}  // namespace

WaypointListModel::WaypointListModel(Itinerary& itinerary, QObject* parent)
    : QAbstractTableModel(parent), itinerary_(itinerary), rows_(itinerary.count()), columns_(wantedColumns()) {}

int WaypointListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int WaypointListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

std::vector<WaypointListModel::Column> WaypointListModel::wantedColumns() const {
    std::vector<Column> wanted{Column::comment, Column::longitude, Column::latitude};
    if (itinerary_.hasHeights()) wanted.push_back(Column::height);
    if (itinerary_.partCount() > 1) wanted.push_back(Column::part);
    return wanted;
}

int WaypointListModel::columnOf(Column column) const {
    const auto at = std::find(columns_.begin(), columns_.end(), column);
    return at == columns_.end() ? -1 : int(at - columns_.begin());
}

void WaypointListModel::refreshColumns() {
    std::vector<Column> wanted = wantedColumns();
    if (wanted == columns_) return;
    // The first three never change: the optional ones go and come back as needed.
    constexpr int fixed = 3;
    if (columns_.size() > fixed) {
        beginRemoveColumns(QModelIndex(), fixed, int(columns_.size()) - 1);
        columns_.resize(fixed);
        endRemoveColumns();
    }
    if (wanted.size() > fixed) {
        beginInsertColumns(QModelIndex(), fixed, int(wanted.size()) - 1);
        columns_ = std::move(wanted);
        endInsertColumns();
    }
}

void WaypointListModel::partsChangedFrom(int32_t first) {
    refreshColumns();
    const int column = columnOf(Column::part);
    if (column >= 0 && rows_ > 0)
        emit dataChanged(index(std::clamp(first, 0, rows_ - 1), column), index(rows_ - 1, column), {Qt::DisplayRole});
}

QString WaypointListModel::commentText(const Itinerary& itinerary, int32_t row) {
    const char* comment = itinerary.commentAt(row);
    return comment ? fromProgramText(std::string_view(comment, std::strlen(comment))) : QString();
}

QString WaypointListModel::coordinateText(float value) {
    return QString::fromStdString(formatFixed(double(value), 6));
}

QString WaypointListModel::heightText(std::optional<double> metres) {
    if (!metres || !std::isfinite(*metres)) return QString();
    // To the centimetre, trailing zeros left out ("1234.5", "300"); + 0.0 makes -0 plain 0.
    return interfaceLocale().toString(std::round(*metres * 100.0) / 100.0 + 0.0, 'g', 15);
}

QString WaypointListModel::partText(const Itinerary& itinerary, int32_t row) {
    const int32_t part = itinerary.partOf(row);
    if (part < 0) return QString();
    QString text = QString::number(part + 1);
    if (itinerary.partStart(part) == row)
        if (const std::optional<std::string_view> name = itinerary.partName(part); name && !name->empty())
            text += QLatin1Char(' ') + fromProgramText(*name);
    return text;
}

QVariant WaypointListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    if (size_t(index.column()) >= columns_.size()) return {};
    const Column column = columns_[size_t(index.column())];
    const bool leftAligned = column == Column::comment || column == Column::part;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(leftAligned ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    // Between a change behind the model's back and the reload that follows it, a row may
    // outlive its waypoint: it shows nothing.
    if (index.row() >= itinerary_.count()) return QString();
    switch (column) {
    case Column::comment: return commentText(itinerary_, index.row());
    case Column::longitude: return coordinateText(itinerary_.longitudeAt(index.row()));
    case Column::latitude: return coordinateText(itinerary_.latitudeAt(index.row()));
    case Column::height: return heightText(itinerary_.heightAt(index.row()));
    case Column::part: return partText(itinerary_, index.row());
    }
    return {};
}

QVariant WaypointListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= columns_.size()) return {};
    const Column column = columns_[size_t(section)];
    if (role == Qt::TextAlignmentRole) {
        const bool leftAligned = column == Column::comment || column == Column::part;
        return QVariant::fromValue(Qt::Alignment(leftAligned ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) return {};
    static constexpr TextId headers[] = {TextId::comment, TextId::longitude, TextId::latitude, TextId::heightColumn,
                                         TextId::partColumn};
    return uiText(headers[size_t(column)]);
}

Qt::ItemFlags WaypointListModel::flags(const QModelIndex& index) const {
    // Dropping between rows only: the list is flat, a row never takes another inside it.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

Qt::DropActions WaypointListModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList WaypointListModel::mimeTypes() const { return {rowMimeType}; }

QMimeData* WaypointListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(rowMimeType, QByteArray::number(indexes.first().row()));
    return data;
}

bool WaypointListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent) {
    if (!data || action != Qt::MoveAction || !data->hasFormat(rowMimeType)) return false;
    bool isNumber = false;
    const int from = data->data(rowMimeType).toInt(&isNumber);
    if (!isNumber || from < 0 || from >= rows_) return false;
    // Dropped on a row: before it. Dropped below the last row: at the end.
    int to = row >= 0 ? row : parent.isValid() ? parent.row() : rows_;
    to = std::clamp(to, 0, rows_);
    if (to != from && to != from + 1) emit moveRequested(from, to);
    // The move is done by the command; the view must not remove the dragged row itself.
    return false;
}

void WaypointListModel::reload() {
    beginResetModel();
    rows_ = itinerary_.count();
    columns_ = wantedColumns();
    endResetModel();
}

bool WaypointListModel::moveWaypoint(int32_t from, int32_t to) {
    if (from < 0 || from >= rows_ || to < 0 || to > rows_ || to == from || to == from + 1) return false;
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
    itinerary_.move(from, to);
    endMoveRows();
    // The parts keep their starts: a waypoint moved over a part's end changes part.
    if (itinerary_.partCount() > 1) partsChangedFrom(std::min(from, to));
    return true;
}

int32_t WaypointListModel::insertWaypoint(int32_t at, Waypoint waypoint) {
    at = std::clamp(at, 0, rows_);
    beginInsertRows(QModelIndex(), at, at);
    const bool inserted = at == itinerary_.count() ? itinerary_.append(std::move(waypoint)) >= 0
                                                   : itinerary_.insertAt(at, std::move(waypoint)) != 0;
    rows_ = itinerary_.count();
    endInsertRows();
    refreshColumns();
    return inserted ? at : -1;
}

Waypoint WaypointListModel::takeWaypoint(int32_t at) {
    if (!itinerary_.waypointAt(at)) return {};
    Waypoint taken = itinerary_.waypointCopyAt(at);
    beginRemoveRows(QModelIndex(), at, at);
    itinerary_.removeAt(at);
    rows_ = itinerary_.count();
    endRemoveRows();
    refreshColumns();
    return taken;
}

void WaypointListModel::invert() {
    // Announced as a new order of the same rows: the view lays out again once, where a change
    // of every row would make it visit each of a million rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    itinerary_.invert();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (itinerary_.partCount() > 1) partsChangedFrom(0);
}

void WaypointListModel::setWaypoint(int32_t row, const Waypoint& waypoint) {
    // Position, comment and columns, an absent comment kept absent (undo gives back exactly
    // what was); the kind stays the row's own.
    if (!itinerary_.setLongitude(row, waypoint.longitude) || !itinerary_.setLatitude(row, waypoint.latitude)) return;
    if (waypoint.comment ? !itinerary_.setComment(row, waypoint.comment->data(), waypoint.comment->size())
                         : !itinerary_.clearComment(row))
        return;
    if (waypoint.height) itinerary_.setHeight(row, *waypoint.height);
    else itinerary_.clearHeight(row);
    if (waypoint.time) itinerary_.setTime(row, *waypoint.time);
    else itinerary_.clearTime(row);
    if (waypoint.pointType != itinerary_.pointTypeAt(row)) itinerary_.setPointType(row, waypoint.pointType);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole});
    refreshColumns();
}

int32_t WaypointListModel::appendRoute(const Itinerary& other) {
    const int32_t first = rows_;
    if (other.count() == 0) return -1;
    beginInsertRows(QModelIndex(), first, first + other.count() - 1);
    const bool appended = itinerary_.appendPart(other) != 0;
    rows_ = itinerary_.count();
    endInsertRows();
    partsChangedFrom(first);
    return appended ? first : -1;
}

void WaypointListModel::truncate(int32_t first) {
    if (first < 0 || first >= rows_) return;
    std::vector<int32_t> kept(static_cast<size_t>(first));
    std::iota(kept.begin(), kept.end(), 0);
    beginRemoveRows(QModelIndex(), first, rows_ - 1);
    itinerary_.keepOnly(kept);
    rows_ = itinerary_.count();
    endRemoveRows();
    partsChangedFrom(first);
}

bool WaypointListModel::splitPart(int32_t row) {
    if (!itinerary_.splitPartAt(row)) return false;
    partsChangedFrom(row);
    return true;
}

void WaypointListModel::joinPart(int32_t row) {
    const int32_t part = itinerary_.partOf(row);
    if (part < 1 || itinerary_.partStart(part) != row || !itinerary_.joinPartToPrevious(part)) return;
    partsChangedFrom(row);
}

PartsRecord WaypointListModel::parts() const {
    PartsRecord record;
    for (int32_t p = 0; p < itinerary_.partCount(); ++p) {
        const std::optional<std::string_view> name = itinerary_.partName(p);
        record.parts.emplace_back(itinerary_.partStart(p), name ? std::optional<std::string>(*name) : std::nullopt);
    }
    return record;
}

void WaypointListModel::restoreParts(const PartsRecord& record) {
    if (parts() == record) return;
    itinerary_.clearParts();
    for (const auto& [start, name] : record.parts) {
        const std::optional<std::string_view> named = name ? std::optional<std::string_view>(*name) : std::nullopt;
        if (start == 0)
            itinerary_.setPartName(0, named);
        else
            itinerary_.splitPartAt(start, named);
    }
    partsChangedFrom(0);
}

std::vector<Waypoint> WaypointListModel::keepOnly(const SimplifyOutcome& outcome) {
    std::vector<Waypoint> former;
    former.reserve(size_t(itinerary_.count()));
    for (int32_t i = 0; i < itinerary_.count(); ++i) former.push_back(itinerary_.waypointCopyAt(i));
    beginResetModel();
    if (!keepWaypoints(itinerary_, outcome)) former.clear();
    rows_ = itinerary_.count();
    columns_ = wantedColumns();
    endResetModel();
    return former;
}

void WaypointListModel::replaceAll(std::vector<Waypoint> waypoints) {
    beginResetModel();
    // From the end, so that each removal costs nothing to shift.
    while (itinerary_.count() > 0) itinerary_.removeAt(itinerary_.lastIndex());
    itinerary_.reserve(waypoints.size());
    for (Waypoint& waypoint : waypoints) itinerary_.append(std::move(waypoint));
    rows_ = itinerary_.count();
    columns_ = wantedColumns();
    endResetModel();
}

HeightsRecord WaypointListModel::heights() const {
    HeightsRecord record;
    record.heights.reserve(size_t(rows_));
    for (int32_t i = 0; i < rows_; ++i) {
        const std::optional<double> height = itinerary_.heightAt(i);
        record.heights.push_back(height ? float(*height) : std::nanf(""));
    }
    record.side = itinerary_.sideWaypoints();
    return record;
}

void WaypointListModel::setHeights(const HeightsRecord& record) {
    const bool none = std::all_of(record.heights.begin(), record.heights.end(), [](float h) { return std::isnan(h); });
    // A route that had no height has no height column again.
    if (none) itinerary_.clearHeights();
    else
        for (int32_t i = 0; i < rows_ && size_t(i) < record.heights.size(); ++i) {
            if (std::isnan(record.heights[size_t(i)])) itinerary_.clearHeight(i);
            else itinerary_.setHeight(i, double(record.heights[size_t(i)]));
        }
    itinerary_.clearSideWaypoints();
    for (const Waypoint& waypoint : record.side) itinerary_.addSideWaypoint(waypoint);
    heightsChanged();
}

HeightFill WaypointListModel::fillHeights(ElevationTiles& tiles) {
    const HeightFill fill = mirovan::fillHeights(itinerary_, tiles, false);
    heightsChanged();
    return fill;
}

void WaypointListModel::heightsChanged() {
    refreshColumns();
    const int column = columnOf(Column::height);
    if (column >= 0 && rows_ > 0) emit dataChanged(index(0, column), index(rows_ - 1, column), {Qt::DisplayRole});
}

TidyRecord WaypointListModel::tidy() {
    TidyRecord record;
    // Positions and kinds read alone: a whole waypoint's view (comment, height, time, type)
    // would cost every command a million of them for nothing.
    auto unplaced = [this](int32_t i) { return itinerary_.longitudeAt(i) == 0.0f && itinerary_.latitudeAt(i) == 0.0f; };
    int32_t keeps = 0;
    for (int32_t i = 0; i < itinerary_.count(); ++i) keeps += unplaced(i) ? 0 : 1;
    // The kinds the normalisation gives; only those it changes are kept (after the first tidy
    // of a route, two or three).
    auto normalKind = [keeps](int32_t at) {
        return at == 0 ? kindDeparture : at == keeps - 1 ? kindDestination : kindOrdinary;
    };
    int32_t kept = 0;
    for (int32_t i = 0; i < itinerary_.count(); ++i) {
        if (unplaced(i)) {
            record.dropped.emplace_back(i, itinerary_.waypointCopyAt(i));
        } else {
            if (const int32_t kind = itinerary_.kindAt(i); kind != normalKind(kept)) record.kinds.emplace_back(kept, kind);
            ++kept;
        }
    }
    const bool drops = !record.dropped.empty();
    // A dropped row or a few are announced as such; more (rare: only (0, 0) waypoints drop)
    // start the list again.
    const bool fewDrops = record.dropped.size() <= 16;
    if (drops && !fewDrops) beginResetModel();
    if (drops && fewDrops) {
        for (auto at = record.dropped.rbegin(); at != record.dropped.rend(); ++at) {
            beginRemoveRows(QModelIndex(), at->first, at->first);
            itinerary_.removeAt(at->first);
            rows_ = itinerary_.count();
            endRemoveRows();
        }
    }
    itinerary_.normalise(true);
    rows_ = itinerary_.count();
    if (drops && !fewDrops) {
        columns_ = wantedColumns();
        endResetModel();
    }
    if (drops && fewDrops) partsChangedFrom(record.dropped.front().first);
    return record;
}

void WaypointListModel::restore(TidyRecord record) {
    for (const auto& [at, kind] : record.kinds) itinerary_.setKind(at, kind);
    if (!record.dropped.empty()) {
        std::vector<Waypoint> whole;
        whole.reserve(size_t(itinerary_.count()) + record.dropped.size());
        int32_t next = 0;
        for (auto& [at, waypoint] : record.dropped) {
            while (int32_t(whole.size()) < at && next < itinerary_.count()) whole.push_back(itinerary_.waypointCopyAt(next++));
            whole.push_back(std::move(waypoint));
        }
        while (next < itinerary_.count()) whole.push_back(itinerary_.waypointCopyAt(next++));
        // replaceAll keeps the name: the itinerary's name is not a waypoint.
        replaceAll(std::move(whole));
    }
    if (record.hadSource)
        itinerary_.setSource(record.source.data(), uint32_t(record.source.size()), record.sourceTag);
}

void WaypointListModel::dropSource(TidyRecord& record) {
    uint32_t size = 0;
    int32_t tag = 0;
    const uint8_t* source = itinerary_.getSource(&size, &tag);
    if (!source) return;
    record.hadSource = true;
    record.source.assign(source, source + size);
    record.sourceTag = tag;
    itinerary_.clearSource();
}

}  // namespace mirovan
