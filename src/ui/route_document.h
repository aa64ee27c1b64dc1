// The route behind the main window, without widgets: the itinerary, its list model, the undo
// stack of its edits, the path it was loaded from, the route name and whether the edits were
// exported, with load and export through the format table. Every change is announced by the
// one signal `changed`, which the window follows.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <string>

#include "core/format_registry.h"
#include "core/itinerary.h"
#include "ui/edit_commands.h"

class QUndoCommand;
class QUndoStack;

namespace mirovan {

class WaypointListModel;

class RouteDocument : public QObject {
    Q_OBJECT
public:
    // What a change touched: the waypoints (an edit, or its undo), the whole route (a load, a
    // clear, a change made behind the document's back), or only the route name.
    enum class Change { edited, replaced, renamed };
    Q_ENUM(Change)

    explicit RouteDocument(QObject* parent = nullptr);
    ~RouteDocument() override;

    const Itinerary& itinerary() const { return itinerary_; }
    WaypointListModel& model() { return *model_; }
    QUndoStack& undoStack() { return *undoStack_; }
    // What an edit command works on (make it with the makers of edit_commands.h, then push it).
    const EditTarget& editTarget() const { return editTarget_; }

    // The file of the last successful load; empty before, and after a failed load or a clear.
    const std::string& currentPath() const { return currentPath_; }
    // The route name as typed (the name read from the file after a load).
    const QString& routeName() const { return routeName_; }
    // True once there is a route to show: after a successful load, a change behind the
    // document's back or any edit; false at first and after a failed load or a clear.
    bool hasRoute() const { return hasRoute_; }
    // True when an edit was made since the load or the last successful export.
    bool hasUnexportedEdits() const;

    // The one load path: empties the document (history included), then reads `path` through
    // the format table. On success the path and the file's route name are kept; on failure the
    // document stays empty. Announces `replaced` once. The result and message of the dispatch.
    DispatchResult load(const std::string& path);
    // Writes the itinerary with the writer of table row `row` and its option; on success the
    // edits count as exported.
    DispatchResult exportTo(const std::string& path, size_t row, int32_t option);
    // The route name to write: the typed one, or the file title when none. The itinerary
    // takes it, and keeps it even when the export is then cancelled.
    std::string nameRouteForExport();
    // Empties the document: no route, path, name or history. Announces `replaced`.
    void clear();

    // Runs an edit made on editTarget() and keeps it for undo. The document takes the command.
    void push(QUndoCommand* command);
    // The route name typed into `name` from the name before: one undoable edit, merged with
    // the typing just before it. Announces `renamed`.
    void rename(const QString& name);
    // Takes a route built elsewhere (a tool, a test) as the document's, beside load: the list
    // shows it whole and `replaced` is announced with `select`. The path, the typed name and
    // the history stay.
    void replace(Itinerary&& route, int32_t select);

signals:
    // `select` is the row to select after the change, -1 for none (for `renamed`, -1 too:
    // the selection stays).
    void changed(mirovan::RouteDocument::Change what, int32_t select);

private:
    void announce(Change what, int32_t select);
    // No route, path, name or history, and the list emptied; announces nothing.
    void empty();
    void showName(const QString& name);

    Itinerary itinerary_;
    WaypointListModel* model_;
    QUndoStack* undoStack_;
    EditTarget editTarget_;
    std::string currentPath_;
    QString routeName_;
    bool hasRoute_ = false;
};

}  // namespace mirovan
