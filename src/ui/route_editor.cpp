#include "ui/route_editor.h"

#include <QApplication>
#include <algorithm>

namespace mirovan {
namespace {

constexpr double hitRadius = 8.0;      // pixels around a dot that a click still hits
constexpr double legReach = 6.0;       // pixels beside a leg where a click inserts a waypoint
constexpr double dotClearance = 10.0;  // no insertion this close to a dot: the dot is meant

const QColor selectedColour(0xff, 0x9a, 0x00);
const QColor ghostColour(0x1f, 0x5f, 0xbf, 0x90);

// The point of segment a-b nearest to p.
QPointF nearestOnSegment(QPointF a, QPointF b, QPointF p) {
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    if (!(lengthSquared > 0)) return a;
    const double t = std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0);
    return a + ab * t;
}

double squaredDistance(QPointF a, QPointF b) {
    const QPointF d = a - b;
    return QPointF::dotProduct(d, d);
}

}  // namespace

RouteEditor::RouteEditor(const RouteLayer& route, QObject* parent) : QObject(parent), route_(route) {}

int RouteEditor::rowAt(QPointF position, const map::MapView& view) const {
    const std::vector<QPointF>& projected = route_.points();
    int nearest = -1;
    double nearestDistance = hitRadius * hitRadius;
    for (size_t i = 0; i < projected.size(); ++i) {
        const double distance = squaredDistance(view.toPixel(projected[i]), position);
        // The first of several points on the same spot wins: its row comes first in the list.
        if (distance < nearestDistance || (nearest < 0 && distance <= nearestDistance)) {
            nearest = int(i);
            nearestDistance = distance;
        }
    }
    return nearest;
}

bool RouteEditor::legAt(QPointF position, const map::MapView& view, int& row, QPointF& foot) const {
    const RouteTrace& t = route_.traced(view);
    if (!t.dotsShown) return false;
    double nearest = legReach * legReach;
    row = -1;
    for (int end : t.legs) {
        const QPointF on = nearestOnSegment(route_.pixelOf(end - 1, view), route_.pixelOf(end, view), position);
        const double distance = squaredDistance(on, position);
        if (distance <= nearest) {
            nearest = distance;
            row = end;
            foot = on;
        }
    }
    if (row < 0) return false;
    // Beside a dot a click means the dot: no waypoint is put on top of one.
    for (int dot : t.dots)
        if (squaredDistance(route_.pixelOf(dot, view), foot) < dotClearance * dotClearance ||
            squaredDistance(route_.pixelOf(dot, view), position) < dotClearance * dotClearance)
            return false;
    return true;
}

void RouteEditor::setGhost(int row, QPointF pixel) {
    if (row == ghostRow_ && (row < 0 || pixel == ghostPixel_)) return;
    ghostRow_ = row;
    ghostPixel_ = pixel;
    emit changed();
}

void RouteEditor::endGesture() {
    pressed_ = false;
    dragging_ = false;
    pressRow_ = -1;
    if (dragRow_ >= 0) emit changed();
    dragRow_ = -1;
    setGhost(-1, {});
    emit cursorWanted(Qt::OpenHandCursor);
}

void RouteEditor::press(QPointF position, const map::MapView& view) {
    pressed_ = true;
    dragging_ = false;
    pressPosition_ = position;
    pressCentre_ = view.centre();
    // Only a dot drawn can be taken: with the line alone, a press pans.
    pressRow_ = route_.traced(view).dotsShown ? rowAt(position, view) : -1;
    if (pressRow_ >= 0) {
        setGhost(-1, {});
        dragOffset_ = route_.pixelOf(pressRow_, view) - position;
        return;
    }
    // A press with no hover before it (a touch, a tablet) finds the leg as a hover would.
    int row = -1;
    QPointF foot;
    if (legAt(position, view, row, foot)) setGhost(row, foot);
}

void RouteEditor::move(QPointF position, Qt::MouseButtons buttons, const map::MapView& view) {
    if (!pressed_) {
        int row = -1;
        QPointF foot;
        if (buttons == Qt::NoButton && legAt(position, view, row, foot))
            setGhost(row, foot);
        else
            setGhost(-1, {});
        return;
    }
    const QPointF moved = position - pressPosition_;
    if (!dragging_ && moved.manhattanLength() < QApplication::startDragDistance()) return;
    if (!dragging_) emit cursorWanted(Qt::ClosedHandCursor);
    dragging_ = true;
    setGhost(-1, {});
    if (pressRow_ >= 0) {
        // The itinerary stays as it is until the release: only the overlay moves.
        dragRow_ = pressRow_;
        dragPixel_ = position + dragOffset_;
        emit changed();
        return;
    }
    emit panRequested(pressCentre_ - moved / view.scale);
}

bool RouteEditor::release(QPointF position, const map::MapView& view) {
    if (!pressed_) return false;
    const bool dragged = dragging_;
    const int row = pressRow_;
    const int ghostRow = ghostRow_;
    const QPointF ghostPixel = ghostPixel_;
    const QPointF dropped = dragPixel_;
    endGesture();
    if (dragged) {
        if (row >= 0) {
            const LonLat at = view.positionAt(dropped);
            emit moveRequested(row, at.longitude, at.latitude);
        }
        return true;
    }
    if (row >= 0) {
        emit rowClicked(row);
        return true;
    }
    // A click where the ghost dot shows puts a waypoint there, in that leg.
    if (ghostRow >= 0 && squaredDistance(ghostPixel, position) <= legReach * legReach) {
        const LonLat at = view.positionAt(ghostPixel);
        emit insertRequested(ghostRow, at.longitude, at.latitude);
        return true;
    }
    const int clicked = rowAt(position, view);
    if (clicked >= 0) emit rowClicked(clicked);
    return true;
}

bool RouteEditor::cancel() {
    if (!pressed_) return false;
    endGesture();
    return true;
}

bool RouteEditor::removeSelected() {
    if (route_.selectedRow() < 0) return false;
    emit removeRequested(route_.selectedRow());
    return true;
}

void RouteEditor::paint(QPainter& painter, const map::MapView& view, double) {
    const int count = int(route_.points().size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (dragRow_ >= 0 && dragRow_ < count) {
        painter.setPen(QPen(selectedColour, 2, Qt::DashLine));
        if (route_.legEndsAt(dragRow_)) painter.drawLine(route_.pixelOf(dragRow_ - 1, view), dragPixel_);
        if (route_.legEndsAt(dragRow_ + 1)) painter.drawLine(dragPixel_, route_.pixelOf(dragRow_ + 1, view));
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(selectedColour);
        painter.drawEllipse(dragPixel_, 5.5, 5.5);
    } else if (ghostRow_ >= 0) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(ghostColour);
        painter.drawEllipse(ghostPixel_, 4.5, 4.5);
    }
    painter.restore();
}

}  // namespace mirovan
