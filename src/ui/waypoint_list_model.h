// The waypoint list of the main window as a model that owns the edits of the itinerary: every
// change goes through it with the begin/end notifications of the change, so that each edit
// costs the view only the rows it touches. Texts are made when the view asks for them, so a
// route of a million waypoints costs no text up front.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

#include "core/itinerary.h"
#include "core/simplify.h"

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
    // Position and comment of the waypoint at `row`, kind kept.
    void setWaypoint(int32_t row, const Waypoint& waypoint);
    // Keeps only the chosen waypoints; the former ones, in order, for taking it back.
    std::vector<Waypoint> keepOnly(const SimplifyOutcome& outcome);
    // Puts back every waypoint (what keepOnly handed out).
    void replaceAll(std::vector<Waypoint> waypoints);

    // Normalises with dropping and says what it changed; restore takes it back.
    TidyRecord tidy();
    void restore(TidyRecord record);
    // Drops the kept journey bytes (an edited route is never written back from them) and says
    // what they were.
    void dropSource(TidyRecord& record);

    // Column texts: the comment up to its first zero byte, and "%f" of each coordinate.
    static QString commentText(const Itinerary& itinerary, int32_t row);
    static QString coordinateText(float value);

signals:
    // A drag within the list asks to move a row; the dialog makes it an undoable command.
    void moveRequested(int32_t from, int32_t to);

private:
    Itinerary& itinerary_;
    int rows_ = 0;
};

}  // namespace mirovan
