#include "ui/route_picture.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/texts.h"
#include "ui/ui_support.h"

namespace mirovan {
namespace {

constexpr double fitMargin = 24.0;  // pixels kept free around a fitted route

}  // namespace

RoutePicture::RoutePicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("routePicture"));
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(120, 90);
    setCursor(Qt::OpenHandCursor);
    // The ghost dot follows the cursor over the legs.
    setMouseTracking(true);
    route_.setFont(font());
    connect(&tiles_, &map::TileLayer::tilesChanged, this, [this] {
        background_.invalidate();
        update();
    });
    connect(&editor_, &RouteEditor::rowClicked, this, &RoutePicture::rowClicked);
    connect(&editor_, &RouteEditor::moveRequested, this, &RoutePicture::moveRequested);
    connect(&editor_, &RouteEditor::insertRequested, this, &RoutePicture::insertRequested);
    connect(&editor_, &RouteEditor::removeRequested, this, &RoutePicture::removeRequested);
    connect(&editor_, &RouteEditor::changed, this, qOverload<>(&QWidget::update));
    connect(&editor_, &RouteEditor::cursorWanted, this, [this](Qt::CursorShape shape) { setCursor(shape); });
    connect(&editor_, &RouteEditor::panRequested, this, [this](QPointF centre) {
        fitted_ = false;
        setView(centre, scale_);
    });
    removeAction_ = new QAction(uiText(TextId::removeWaypointOnMap), this);
    removeAction_->setObjectName(QStringLiteral("removeWaypointAction"));
    removeAction_->setEnabled(false);
    connect(removeAction_, &QAction::triggered, &editor_, &RouteEditor::removeSelected);
}

QSize RoutePicture::sizeHint() const { return {360, 300}; }

void RoutePicture::setItinerary(const Itinerary* itinerary) {
    route_.setItinerary(itinerary);
    routeChanged();
    fitToRoute();
}

void RoutePicture::routeChanged() {
    const bool wasEmpty = route_.count() == 0;
    route_.routeChanged();
    // A gesture under way refers to rows that may have moved.
    editor_.endGesture();
    removeAction_->setEnabled(route_.selectedRow() >= 0);
    if (wasEmpty && route_.count() > 0) fitToRoute();
    update();
}

void RoutePicture::setView(QPointF centre, double scale) {
    if (std::isfinite(centre.x()) && std::isfinite(centre.y())) centre_ = centre;
    if (std::isfinite(scale)) scale_ = map::clampedScale(scale);
    update();
}

void RoutePicture::fitToRoute() {
    fitted_ = true;
    // The lengths stand in a band at the top: a fitted route stays below it, so that no
    // waypoint (a route's start is often in the north) hides under the text.
    const double lengthsBand = 2.0 * fontMetrics().lineSpacing() + 14.0;
    const map::MapView fitted = fittedView(route_.points(), width(), height(), fitMargin, lengthsBand);
    setView(fitted.centre(), fitted.scale);
}

void RoutePicture::setSelectedRow(int row) {
    route_.setSelectedRow(row);
    const int selected = route_.selectedRow();
    removeAction_->setEnabled(selected >= 0);
    const QRectF inside = QRectF(rect()).adjusted(fitMargin, fitMargin, -fitMargin, -fitMargin);
    if (selected >= 0 && !inside.contains(pixelOf(selected))) {
        fitted_ = false;
        setView(route_.points()[size_t(selected)], scale_);
    }
    update();
}

void RoutePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const map::MapView shown = view();
    const double ratio = devicePixelRatioF();
    // The background first, from its cache, and the route projected after it: the other way
    // round, a repaint after an edit is much slower (repaintMillionPointsAfterAnEdit).
    painter.drawImage(QPointF(0, 0), background_.compose(shown, ratio, backgroundLayers_));
    // The names keep off the route's dots and numbers, and hide under online tiles.
    const bool withRoute = !route_.points().empty();
    placeNames_.keepClear(withRoute ? route_.keptClear(shown) : std::vector<QRectF>());
    if (!tiles_.tilesShown()) placeNames_.paint(painter, shown, ratio);
    if (withRoute)
        for (map::MapLayer* layer : routeLayers_) layer->paint(painter, shown, ratio);
    attribution_.paint(painter, shown, ratio);
}

void RoutePicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fitted_) fitToRoute();
}

void RoutePicture::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y();
    if (notches == 0) return event->ignore();
    // One notch (120) zooms by the fourth root of 2; the world point under the cursor stays put.
    const QPointF cursor = event->position();
    map::MapView zoomed = view();
    zoomed.scale = map::clampedScale(scale_ * std::pow(2.0, notches / 480.0));
    fitted_ = false;
    setView(centre_ - (zoomed.toWorld(cursor) - view().toWorld(cursor)), zoomed.scale);
    event->accept();
}

void RoutePicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    editor_.press(event->position(), view());
}

void RoutePicture::mouseMoveEvent(QMouseEvent* event) {
    // A move during a press is the gesture's; a hover also goes on to the widget.
    const bool hover = !editor_.pressed();
    editor_.move(event->position(), event->buttons(), view());
    if (hover) QWidget::mouseMoveEvent(event);
}

void RoutePicture::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !editor_.release(event->position(), view())) QWidget::mouseReleaseEvent(event);
}

void RoutePicture::keyPressEvent(QKeyEvent* event) {
    const bool plain = event->modifiers() == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Home) return fitToRoute();
    // Escape cancels a drag under way; otherwise it is the window's, as is Delete without a selection.
    if (plain && event->key() == Qt::Key_Escape && editor_.cancel()) return;
    if (plain && event->key() == Qt::Key_Delete && route_.selectedRow() >= 0) return removeAction_->trigger();
    QWidget::keyPressEvent(event);
}

void RoutePicture::leaveEvent(QEvent* event) {
    editor_.leave();
    QWidget::leaveEvent(event);
}

void RoutePicture::contextMenuEvent(QContextMenuEvent* event) {
    // On a dot, the menu is about that waypoint: it becomes the selection first.
    const int row = dotsShown() ? rowAt(event->pos()) : -1;
    if (row >= 0 && row != route_.selectedRow()) emit rowClicked(row);
    if (route_.selectedRow() < 0) return event->ignore();
    if (!menu_) {
        menu_ = new QMenu(this);
        menu_->addAction(removeAction_);
    }
    menu_->popup(event->globalPos());
}

}  // namespace mirovan
