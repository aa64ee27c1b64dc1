#include "ui/edit_commands.h"

#include <utility>

#include "ui/ui_support.h"

namespace mirovan {
namespace {

// An edit of the route: `apply` changes the waypoints and returns the row to select, `revert`
// takes the change back once the tidy is undone and returns the row to select. The parts as
// they were before are put back after the revert: a part emptied by an edit is gone from the
// itinerary, and a revert through whole waypoints knows nothing of parts.
class RouteCommand : public QUndoCommand {
public:
    RouteCommand(EditTarget target, const QString& name, bool tidies) : target_(std::move(target)), tidies_(tidies) {
        setText(name);
    }
    void redo() final {
        parts_ = target_.model.parts();
        const int32_t row = apply();
        record_ = {};
        if (tidies_) record_ = target_.model.tidy();
        target_.model.dropSource(record_);
        target_.changed(row);
    }
    void undo() final {
        // The tidy came last, so it goes first.
        target_.model.restore(std::move(record_));
        record_ = {};
        const int32_t row = revert();
        target_.model.restoreParts(parts_);
        parts_ = {};
        target_.changed(row);
    }

protected:
    virtual int32_t apply() = 0;
    virtual int32_t revert() = 0;
    WaypointListModel& model() { return target_.model; }

private:
    EditTarget target_;
    bool tidies_;
    TidyRecord record_;
    PartsRecord parts_;
};

class MoveCommand final : public RouteCommand {
public:
    MoveCommand(EditTarget target, int32_t from, int32_t to, const QString& name)
        : RouteCommand(std::move(target), name, true), from_(from), to_(to) {}

private:
    // Where the moved waypoint lands, and the move that brings it back.
    int32_t landing() const { return to_ > from_ ? to_ - 1 : to_; }
    int32_t apply() override {
        model().moveWaypoint(from_, to_);
        return landing();
    }
    int32_t revert() override {
        model().moveWaypoint(landing(), to_ > from_ ? from_ : from_ + 1);
        return from_;
    }
    int32_t from_, to_;
};

class InsertCommand final : public RouteCommand {
public:
    InsertCommand(EditTarget target, int32_t at, Waypoint waypoint, const QString& name)
        : RouteCommand(std::move(target), name, true), at_(at), waypoint_(std::move(waypoint)) {}

private:
    int32_t apply() override { return model().insertWaypoint(at_, waypoint_); }
    int32_t revert() override {
        model().takeWaypoint(at_);
        return -1;
    }
    int32_t at_;
    Waypoint waypoint_;
};

class RemoveCommand final : public RouteCommand {
public:
    RemoveCommand(EditTarget target, int32_t at, const QString& name) : RouteCommand(std::move(target), name, true), at_(at) {}

private:
    int32_t apply() override {
        removed_ = model().takeWaypoint(at_);
        return -1;
    }
    int32_t revert() override { return model().insertWaypoint(at_, std::move(removed_)); }
    int32_t at_;
    Waypoint removed_;
};

class InvertCommand final : public RouteCommand {
public:
    explicit InvertCommand(EditTarget target) : RouteCommand(std::move(target), uiText(TextId::invert), true) {}

private:
    int32_t apply() override {
        model().invert();
        return -1;
    }
    int32_t revert() override {
        model().invert();
        return -1;
    }
};

class ModifyCommand final : public RouteCommand {
public:
    ModifyCommand(EditTarget target, int32_t row, Waypoint before, Waypoint after, const QString& name)
        : RouteCommand(std::move(target), name, false), row_(row), before_(std::move(before)),
          after_(std::move(after)) {}

private:
    int32_t apply() override {
        model().setWaypoint(row_, after_);
        return row_;
    }
    int32_t revert() override {
        model().setWaypoint(row_, before_);
        return row_;
    }
    int32_t row_;
    Waypoint before_, after_;
};

class SimplifyCommand final : public RouteCommand {
public:
    SimplifyCommand(EditTarget target, SimplifyOutcome outcome)
        : RouteCommand(std::move(target), uiText(TextId::simplify), false), outcome_(std::move(outcome)) {}

private:
    int32_t apply() override {
        former_ = model().keepOnly(outcome_);
        return -1;
    }
    int32_t revert() override {
        if (!former_.empty()) model().replaceAll(std::move(former_));
        former_ = {};
        return -1;
    }
    SimplifyOutcome outcome_;
    std::vector<Waypoint> former_;
};

class HeightsCommand final : public RouteCommand {
public:
    HeightsCommand(EditTarget target, HeightsRecord before, HeightsRecord after)
        : RouteCommand(std::move(target), uiText(TextId::fillHeights), false), before_(std::move(before)),
          after_(std::move(after)) {}

private:
    int32_t apply() override {
        model().setHeights(after_);
        return -1;
    }
    int32_t revert() override {
        model().setHeights(before_);
        return -1;
    }
    HeightsRecord before_, after_;
};

class AppendCommand final : public RouteCommand {
public:
    AppendCommand(EditTarget target, Itinerary route)
        : RouteCommand(std::move(target), uiText(TextId::appendFile), true), route_(std::move(route)) {}

private:
    int32_t apply() override {
        first_ = model().rowCount();
        return model().appendRoute(route_);
    }
    int32_t revert() override {
        model().truncate(first_);
        return -1;
    }
    Itinerary route_;
    int32_t first_ = 0;
};

class SplitCommand final : public RouteCommand {
public:
    SplitCommand(EditTarget target, int32_t row) : RouteCommand(std::move(target), uiText(TextId::splitHere), false), row_(row) {}

private:
    int32_t apply() override {
        model().splitPart(row_);
        return row_;
    }
    int32_t revert() override {
        model().joinPart(row_);
        return row_;
    }
    int32_t row_;
};

constexpr int routeNameCommandId = 1;

class RouteNameCommand final : public QUndoCommand {
public:
    RouteNameCommand(std::function<void(const QString&)> show, const QString& before, const QString& after)
        : show_(std::move(show)), before_(before), after_(after) {
        setText(uiText(TextId::rename));
    }
    int id() const override { return routeNameCommandId; }
    bool mergeWith(const QUndoCommand* other) override {
        if (other->id() != id()) return false;
        after_ = static_cast<const RouteNameCommand*>(other)->after_;
        return true;
    }
    void redo() override {
        // Pushed after the typing: the edit already shows the name, and its cursor stays.
        if (shown_) {
            shown_ = false;
            return;
        }
        show_(after_);
    }
    void undo() override { show_(before_); }

private:
    std::function<void(const QString&)> show_;
    QString before_, after_;
    bool shown_ = true;
};

}  // namespace

QUndoCommand* makeMoveCommand(EditTarget target, int32_t from, int32_t to, const QString& name) {
    return new MoveCommand(std::move(target), from, to, name);
}

QUndoCommand* makeInsertCommand(EditTarget target, int32_t at, Waypoint waypoint, const QString& name) {
    return new InsertCommand(std::move(target), at, std::move(waypoint), name);
}

QUndoCommand* makeRemoveCommand(EditTarget target, int32_t at, const QString& name) {
    return new RemoveCommand(std::move(target), at, name);
}

QUndoCommand* makeInvertCommand(EditTarget target) { return new InvertCommand(std::move(target)); }

QUndoCommand* makeModifyCommand(EditTarget target, int32_t row, Waypoint before, Waypoint after, const QString& name) {
    return new ModifyCommand(std::move(target), row, std::move(before), std::move(after), name);
}

QUndoCommand* makeSimplifyCommand(EditTarget target, SimplifyOutcome outcome) {
    return new SimplifyCommand(std::move(target), std::move(outcome));
}

QUndoCommand* makeHeightsCommand(EditTarget target, HeightsRecord before, HeightsRecord after) {
    return new HeightsCommand(std::move(target), std::move(before), std::move(after));
}

QUndoCommand* makeAppendCommand(EditTarget target, Itinerary route) {
    return new AppendCommand(std::move(target), std::move(route));
}

QUndoCommand* makeSplitCommand(EditTarget target, int32_t row) { return new SplitCommand(std::move(target), row); }

QUndoCommand* makeRouteNameCommand(std::function<void(const QString&)> show, const QString& before,
                                   const QString& after) {
    return new RouteNameCommand(std::move(show), before, after);
}

}  // namespace mirovan
