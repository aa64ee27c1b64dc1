// The waypoint list of the main window as a model that owns the edits of the itinerary: every
// change goes through it with the begin/end notifications of the change, so that each edit
// costs the view only the rows it touches. Texts are made when the view asks for them, so a
// route of a million waypoints costs no text up front.
//
// Columns: comment, longitude, latitude, then the height while any waypoint has one, then the
// part while the route has several. The parts are a column rather than separator rows: a row
// stays a waypoint's index (the selection, the drags, the picture's rows and the commands need
// no mapping), and a row's part is a binary search among the parts' starts, made only for the
// rows shown.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/itinerary.h"
#include "core/simplify.h"
#include "elevation/elevation_tiles.h"

namespace mirovan {

// What a tidy (normalise with dropping) changed, so that it can be taken back exactly: the
// dropped (0, 0) waypoints at their former indices, the kinds it overwrote, and the journey
// bytes an edit drops.
struct TidyRecord {
    std::vector<std::pair<int32_t, Waypoint>> dropped;  // ascending former indices
    std::vector<std::pair<int32_t, int32_t>> kinds;     // index after the drop, former kind
    std::vector<uint8_t> source;
    int32_t sourceTag = 0;
    bool hadSource = false;
};

// The parts of a route, each by its first row and its name, to be put back after an edit.
struct PartsRecord {
    std::vector<std::pair<int32_t, std::optional<std::string>>> parts;
    bool operator==(const PartsRecord&) const = default;
};

// The heights of a route, to be put back exactly: every waypoint's as kept (NaN for none) and
// the waypoints beside the route.
struct HeightsRecord {
    std::vector<float> heights;
    std::vector<Waypoint> side;
};

class WaypointListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit WaypointListModel(Itinerary& itinerary, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    // A dragged row travels as its number; dropped within the list it becomes one
    // moveRequested, never the insert and remove of a plain item model.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The itinerary was replaced (a load): the list starts again from it.
    void reload();

    // The edits. Each keeps kinds as they are; the caller tidies when the command asks for it.
    // Takes the waypoint at `from` and puts it before position `to` (0 .. count); false when
    // that changes nothing.
    bool moveWaypoint(int32_t from, int32_t to);
    // Inserts before `at` (count: at the end); the index, or -1 when memory is exhausted.
    int32_t insertWaypoint(int32_t at, Waypoint waypoint);
    // Removes the waypoint at `at` and hands it back (kind included).
    Waypoint takeWaypoint(int32_t at);
    void invert();
    // Position, comment, height, time and course-point type of the waypoint at `row`, kind kept.
    void setWaypoint(int32_t row, const Waypoint& waypoint);
    // Appends the waypoints of `other` as new parts at the end (an unnamed first part takes its
    // route name); the first new row, or -1 when nothing changed.
    int32_t appendRoute(const Itinerary& other);
    // Drops the waypoints from `first` to the end.
    void truncate(int32_t first);
    // Makes `row` the first waypoint of a new part, unnamed; false when it is a part's first
    // already (or the route's). joinPart takes it back.
    bool splitPart(int32_t row);
    void joinPart(int32_t row);
    // The parts as they are, and the parts put back as recorded (nothing when they are so).
    PartsRecord parts() const;
    void restoreParts(const PartsRecord& record);
    // Keeps only the chosen waypoints; the former ones, in order, for taking it back.
    std::vector<Waypoint> keepOnly(const SimplifyOutcome& outcome);
    // Puts back every waypoint (what keepOnly handed out).
    void replaceAll(std::vector<Waypoint> waypoints);

    // The route's heights as they are, and put back as recorded.
    HeightsRecord heights() const;
    void setHeights(const HeightsRecord& record);
    // Gives every waypoint without a height (those beside the route too) the tiles' height.
    HeightFill fillHeights(ElevationTiles& tiles);

    // Normalises with dropping and says what it changed; restore takes it back.
    TidyRecord tidy();
    void restore(TidyRecord record);
    // Drops the kept journey bytes (an edited route is never written back from them) and says
    // what they were.
    void dropSource(TidyRecord& record);

    // Column texts: the comment up to its first zero byte, "%f" of each coordinate, the height
    // in metres to the centimetre in the interface language's way ("" for none), and the part's
    // number (with its name on the part's first row).
    static QString commentText(const Itinerary& itinerary, int32_t row);
    static QString coordinateText(float value);
    static QString heightText(std::optional<double> metres);
    static QString partText(const Itinerary& itinerary, int32_t row);
    // The optional columns, and where one is (-1: not shown).
    enum class Column { comment, longitude, latitude, height, part };
    int columnOf(Column column) const;

signals:
    // A drag within the list asks to move a row; the dialog makes it an undoable command.
    void moveRequested(int32_t from, int32_t to);

private:
    std::vector<Column> wantedColumns() const;
    // Shows the height and part columns as the route now needs them.
    void refreshColumns();
    // The height column of every row changed.
    void heightsChanged();
    // The part column from `first` to the end changed.
    void partsChangedFrom(int32_t first);

    Itinerary& itinerary_;
    int rows_ = 0;
    std::vector<Column> columns_;
};

}  // namespace mirovan
