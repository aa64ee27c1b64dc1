// The edits of the waypoint list as undoable commands: each does its change through the list
// model, tidies as the command asks, and keeps what it needs to take the change back exactly
// (kinds, dropped waypoints and journey bytes included).
#pragma once

#include <QString>
#include <QUndoCommand>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/simplify.h"
#include "ui/waypoint_list_model.h"

namespace mirovan {

// What a command works on: the model, and what the window does after every change (select
// `row`, -1 for none, and bring the lines, buttons and picture up to date).
struct EditTarget {
    WaypointListModel& model;
    std::function<void(int32_t row)> changed;
};

// Takes the waypoint at `from` before position `to`, then tidies (Up, Down, a drag).
QUndoCommand* makeMoveCommand(EditTarget target, int32_t from, int32_t to, const QString& name);
// Inserts before `at` (the count: at the end), then tidies. `name` is the command's name in
// the history: the button's, or the map's for the same edit made there.
QUndoCommand* makeInsertCommand(EditTarget target, int32_t at, Waypoint waypoint, const QString& name);
QUndoCommand* makeRemoveCommand(EditTarget target, int32_t at, const QString& name);
QUndoCommand* makeInvertCommand(EditTarget target);
// Gives the waypoint at `row` the position, comment and height of `after`; no tidy.
QUndoCommand* makeModifyCommand(EditTarget target, int32_t row, Waypoint before, Waypoint after, const QString& name);
// Keeps the waypoints of `outcome`; no tidy, so kinds stay on the kept points.
QUndoCommand* makeSimplifyCommand(EditTarget target, SimplifyOutcome outcome);
// Gives the route the heights of `after`, and those of `before` back on undo; no tidy.
QUndoCommand* makeHeightsCommand(EditTarget target, HeightsRecord before, HeightsRecord after);
// Appends `route` at the end as new parts (its first unnamed part named after it), then tidies.
QUndoCommand* makeAppendCommand(EditTarget target, Itinerary route);
// Makes `row` the first waypoint of a new part; no tidy.
QUndoCommand* makeSplitCommand(EditTarget target, int32_t row);
// The route name typed from `before` to `after`, already shown by `show` when pushed.
// Consecutive typing merges into one command.
QUndoCommand* makeRouteNameCommand(std::function<void(const QString&)> show, const QString& before,
                                   const QString& after);

}  // namespace mirovan
