// Editing on the route picture, through the window: each gesture (a drag of a dot, a click,
// Escape, a pan, a click on a leg or near a dot, Delete, the context menu) against the undo
// stack's top command, the selected row and the positions, then an exact undo and redo; where a
// drag lands across the antimeridian and beyond the top of the world; no drag or insertion
// while the dots are hidden.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QUndoStack>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/sphere.h"
#include "core/texts.h"
#include "dialog_fixture.h"
#include "ui/route_document.h"
#include "ui/route_picture.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

// One waypoint as stored, compared exactly.
struct Stored {
    std::string comment;  // "-" for none
    int32_t kind;
    float longitude, latitude;
    bool operator==(const Stored&) const = default;
};

std::vector<Stored> stored(DialogFixture& f) {
    std::vector<Stored> rows;
    const Itinerary& route = f->document().itinerary();
    for (int32_t i = 0; i < route.count(); ++i) {
        const char* comment = route.commentAt(i);
        rows.push_back({comment ? comment : "-", route.kindAt(i), route.longitudeAt(i), route.latitudeAt(i)});
    }
    return rows;
}

// The window with its picture shown beside the list, holding `points`.
struct MapWindow {
    explicit MapWindow(std::initializer_list<Point> points, Language language = Language::English) : f(language) {
        f->show();
        f->resize(f->minimumSize() + QSize(300, 200));
        f->setPictureShown(true);
        if (points.size() > 0) f.setRoute(points);
        picture = f.get<RoutePicture>("routePicture");
    }
    QUndoStack& history() { return f->document().undoStack(); }

    // Mouse events at exact positions, so that a drag lands where the test aims.
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, picture->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(picture, &event);
    }
    void press(QPointF at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void moveTo(QPointF at, Qt::MouseButtons buttons = Qt::LeftButton) {
        send(QEvent::MouseMove, at, Qt::NoButton, buttons);
    }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    // A hover to `at` (the ghost dot follows it), then a click there.
    void click(QPointF at) {
        moveTo(at, Qt::NoButton);
        press(at);
        release(at);
    }
    void drag(QPointF from, QPointF to) {
        press(from);
        moveTo((from + to) / 2);
        moveTo(to);
        release(to);
    }

    DialogFixture f;
    RoutePicture* picture;
};

// The position a widget pixel shows, worked out from the view apart from the picture's own
// inverse: the pixel's offset from a waypoint's dot, in world units, added to its projection.
LonLat positionBeside(const RoutePicture& picture, const Itinerary& route, int row, QPointF pixel) {
    const QPointF offset = (pixel - picture.pixelOf(row)) / picture.scale();
    double longitude = double(route.longitudeAt(row)) + offset.x() * 360.0;
    if (longitude > 180.0) longitude -= 360.0;
    if (longitude < -180.0) longitude += 360.0;
    return {longitude, latitudeOfWebMercatorY(webMercatorY(double(route.latitudeAt(row))) + offset.y())};
}

enum class Gesture { drag, shortDrag, escape, pan, clickOnLeg, clickNearDot, deleteKey, contextMenu };

struct GestureCase {
    const char* label;
    Gesture gesture;
    TextId command;     // the top command's name after the gesture; none: no command
    int selected;       // the row selected afterwards, -1 for none
    int32_t count;      // the waypoints afterwards
};

const GestureCase gestureCases[] = {
    {"a drag moves the dot's waypoint", Gesture::drag, TextId::moveWaypointOnMap, 1, 4},
    {"a click below the drag distance selects", Gesture::shortDrag, TextId::none, 1, 4},
    {"Escape cancels the drag", Gesture::escape, TextId::none, -1, 4},
    {"a press on the empty map pans", Gesture::pan, TextId::none, -1, 4},
    {"a click on a leg inserts there", Gesture::clickOnLeg, TextId::insertWaypointOnMap, 2, 5},
    {"a click near a dot selects it", Gesture::clickNearDot, TextId::none, 1, 4},
    {"Delete removes the selected dot", Gesture::deleteKey, TextId::removeWaypointOnMap, -1, 3},
    {"the context menu removes the dot", Gesture::contextMenu, TextId::removeWaypointOnMap, -1, 3},
};

class MapEditingTests : public QObject {
    Q_OBJECT
private slots:
    void gestures_data() {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < std::size(gestureCases); ++i) QTest::newRow(gestureCases[i].label) << int(i);
    }
    void gestures() {
        QFETCH(int, index);
        const GestureCase& c = gestureCases[index];
        MapWindow w({{2.0f, 48.0f, "A"}, {3.0f, 47.0f, "B"}, {4.0f, 45.5f, "C"}, {5.0f, 44.0f, "D"}});
        RoutePicture& picture = *w.picture;
        const Itinerary& route = w.f->document().itinerary();
        QVERIFY(picture.dotsShown());
        const std::vector<Stored> before = stored(w.f);
        const QPointF dot = picture.pixelOf(1);
        const QPointF legMiddle = (picture.pixelOf(1) + picture.pixelOf(2)) / 2;
        const QPointF offRoute = dot + QPointF(-80, 40);
        QVERIFY(QLineF(picture.pixelOf(1), picture.pixelOf(2)).length() > 60);
        QCOMPARE(picture.rowAt(offRoute), -1);
        const QPointF shift(30, 20);
        const QPointF firstDot = picture.pixelOf(0);
        std::optional<LonLat> expected;  // where the edited waypoint lands
        switch (c.gesture) {
        case Gesture::drag:
            expected = positionBeside(picture, route, 1, dot + shift);
            w.press(dot);
            w.moveTo(dot + shift / 2);
            // During the drag the itinerary is untouched: the overlay alone moves.
            QCOMPARE(picture.draggedRow(), 1);
            QCOMPARE(stored(w.f), before);
            w.moveTo(dot + shift);
            w.release(dot + shift);
            break;
        case Gesture::shortDrag:
            QVERIFY(QApplication::startDragDistance() > 2);
            w.drag(dot, dot + QPointF(1, 1));
            break;
        case Gesture::escape:
            w.press(dot);
            w.moveTo(dot + shift);
            QCOMPARE(picture.draggedRow(), 1);
            QTest::keyClick(&picture, Qt::Key_Escape);
            QCOMPARE(picture.draggedRow(), -1);
            w.moveTo(dot + 2 * shift);
            w.release(dot + 2 * shift);
            QVERIFY(w.f->isVisible());  // the window keeps Escape while a drag takes it
            break;
        case Gesture::pan:
            w.drag(offRoute, offRoute + shift);
            QCOMPARE(picture.pixelOf(0), firstDot + shift);
            break;
        case Gesture::clickOnLeg: {
            // Three pixels beside the leg: the ghost dot sits on it, and the waypoint goes there.
            const QPointF along = picture.pixelOf(2) - picture.pixelOf(1);
            const QPointF beside = legMiddle + QPointF(-along.y(), along.x()) / QLineF({0, 0}, along).length() * 3.0;
            w.moveTo(beside, Qt::NoButton);
            QCOMPARE(picture.ghostRow(), 2);
            QVERIFY(QLineF(picture.ghostPixel(), legMiddle).length() < 1e-6);
            expected = positionBeside(picture, route, 1, legMiddle);
            w.click(beside);
            break;
        }
        case Gesture::clickNearDot: {
            // On the leg, inside a dot's clearance: the dot is meant, no ghost shows.
            const QPointF near = dot + (legMiddle - dot) / QLineF(dot, legMiddle).length() * 5.0;
            w.moveTo(near, Qt::NoButton);
            QCOMPARE(picture.ghostRow(), -1);
            w.click(near);
            break;
        }
        case Gesture::deleteKey:
            w.click(picture.pixelOf(2));
            QCOMPARE(w.f->selectedRow(), 2);
            QTest::keyClick(&picture, Qt::Key_Delete);
            break;
        case Gesture::contextMenu: {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, picture.pixelOf(2).toPoint(),
                                   picture.mapToGlobal(picture.pixelOf(2).toPoint()));
            QCoreApplication::sendEvent(&picture, &menu);
            QCOMPARE(w.f->selectedRow(), 2);
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(popup);
            QCOMPARE(popup->actions().size(), 1);
            QAction* remove = popup->actions().front();
            QCOMPARE(remove->text(), QString::fromUtf8(text(TextId::removeWaypointOnMap)));
            popup->close();
            remove->trigger();
            break;
        }
        }

        QCOMPARE(w.f->selectedRow(), c.selected);
        QCOMPARE(route.count(), c.count);
        if (c.command == TextId::none) {
            QCOMPARE(w.history().count(), 0);
            QCOMPARE(stored(w.f), before);
            return;
        }
        QCOMPARE(w.history().count(), 1);
        QCOMPARE(w.history().undoText(), QString::fromUtf8(text(c.command)));
        if (expected) {
            // Within a hundredth of a pixel of where it was let go (the view spans some 4 degrees).
            const int row = c.gesture == Gesture::drag ? 1 : 2;
            const double pixel = 360.0 / picture.scale();
            QVERIFY(std::abs(route.longitudeAt(row) - expected->longitude) < pixel / 100);
            QVERIFY(std::abs(route.latitudeAt(row) - expected->latitude) < pixel / 100);
        }
        if (c.gesture == Gesture::drag) {
            QCOMPARE(stored(w.f)[1].comment, std::string("B"));  // the comment is kept
            QCOMPARE(stored(w.f)[1].kind, before[1].kind);
        }
        if (c.gesture == Gesture::clickOnLeg) {
            QCOMPARE(stored(w.f)[2].comment, std::string());
            QCOMPARE(stored(w.f)[3], before[2]);
        }
        const std::vector<Stored> after = stored(w.f);
        w.history().undo();
        QCOMPARE(stored(w.f), before);
        w.history().redo();
        QCOMPARE(stored(w.f), after);
    }

    // The French names of the map's commands, as the history shows them.
    void commandNamesInFrench() {
        MapWindow w({{2.0f, 48.0f, "A"}, {3.0f, 47.0f, "B"}, {4.0f, 45.5f, "C"}}, Language::French);
        const QPointF dot = w.picture->pixelOf(1);
        w.drag(dot, dot + QPointF(25, 0));
        QCOMPARE(w.history().undoText(), QString::fromUtf8("Déplacer le point"));
        w.click((w.picture->pixelOf(0) + w.picture->pixelOf(1)) / 2);
        QCOMPARE(w.history().undoText(), QString::fromUtf8("Ajouter un point"));
        QTest::keyClick(w.picture, Qt::Key_Delete);
        QCOMPARE(w.history().undoText(), QString::fromUtf8("Supprimer le point"));
        setLanguage(Language::English);
    }

    // Where a drag lands: the longitude comes back into -180 .. 180 over the antimeridian, the
    // latitude stops at Web Mercator's limit beyond the top of the world.
    void dragsLandOnTheEarth_data() {
        QTest::addColumn<float>("longitude");  // of the dragged waypoint, the first
        QTest::addColumn<float>("latitude");
        QTest::addColumn<float>("otherLongitude");  // of the second
        QTest::addColumn<float>("otherLatitude");
        QTest::addColumn<double>("east");   // the drag, in degrees of longitude
        QTest::addColumn<double>("north");  // in pixels
        QTest::addColumn<double>("expectedLongitude");
        QTest::addColumn<double>("expectedLatitude");  // NaN: worked out from the pixels
        const double nan = std::nan("");
        QTest::newRow("east over 180") << 179.9f << -17.0f << -179.9f << -17.1f << 0.15 << 0.0 << -179.95 << nan;
        QTest::newRow("west over 180") << -179.9f << -17.0f << 179.9f << -17.1f << -0.15 << 0.0 << 179.95 << nan;
        QTest::newRow("beyond the top of the world")
            << 10.0f << 84.5f << 12.0f << 84.9f << 0.5 << 2000.0 << 10.5 << webMercatorLatitudeLimit;
        QTest::newRow("beyond the bottom of the world")
            << 10.0f << -84.5f << 12.0f << -84.9f << 0.0 << -2000.0 << 10.0 << -webMercatorLatitudeLimit;
    }
    void dragsLandOnTheEarth() {
        QFETCH(float, longitude);
        QFETCH(float, latitude);
        QFETCH(float, otherLongitude);
        QFETCH(float, otherLatitude);
        QFETCH(double, east);
        QFETCH(double, north);
        QFETCH(double, expectedLongitude);
        QFETCH(double, expectedLatitude);
        MapWindow w({{longitude, latitude, "here"}, {otherLongitude, otherLatitude, "there"}});
        RoutePicture& picture = *w.picture;
        const Itinerary& route = w.f->document().itinerary();
        const std::vector<Stored> before = stored(w.f);
        const QPointF dot = picture.pixelOf(0);
        const QPointF to = dot + QPointF(east / 360.0 * picture.scale(), -north);
        if (std::isnan(expectedLatitude)) expectedLatitude = positionBeside(picture, route, 0, to).latitude;
        w.drag(dot, to);
        QCOMPARE(w.history().count(), 1);
        const double landedLongitude = route.longitudeAt(0);
        const double landedLatitude = route.latitudeAt(0);
        QVERIFY2(landedLongitude >= -180 && landedLongitude <= 180, qPrintable(QString::number(landedLongitude)));
        QVERIFY2(std::abs(landedLatitude) <= double(float(webMercatorLatitudeLimit)), qPrintable(QString::number(landedLatitude)));
        // Within a pixel of the place aimed at (the cursor's position is whole pixels).
        const double pixel = 360.0 / picture.scale();
        QVERIFY2(std::abs(landedLongitude - expectedLongitude) < pixel, qPrintable(QString::number(landedLongitude, 'f', 6)));
        QVERIFY2(std::abs(landedLatitude - expectedLatitude) < 1e-4 + pixel, qPrintable(QString::number(landedLatitude, 'f', 6)));
        QCOMPARE(stored(w.f)[0].comment, std::string("here"));
        w.history().undo();
        QCOMPARE(stored(w.f), before);
    }

    // With more visible waypoints than dots are drawn for, a press on the route pans and a
    // click on it inserts nothing.
    void noDragOrInsertWithoutDots() {
        // Every waypoint half a degree from the one before: each on a pixel of its own.
        MapWindow w({});
        Itinerary route;
        for (int i = 0; i < 3000; ++i) {
            const int32_t at = route.append();
            route.setLongitude(at, -2.0f + float(i) * 0.002f);
            route.setLatitude(at, 45.0f + float(i % 2) * 0.5f);
        }
        route.normalise(false);
        w.f->document().replace(std::move(route), -1);
        RoutePicture& picture = *w.picture;
        QVERIFY(!picture.dotsShown());
        const QPointF dot = picture.pixelOf(1500);
        w.drag(dot, dot + QPointF(30, 20));
        QCOMPARE(picture.pixelOf(1500), dot + QPointF(30, 20));  // panned
        const QPointF leg = (picture.pixelOf(700) + picture.pixelOf(701)) / 2;
        w.moveTo(leg, Qt::NoButton);
        QCOMPARE(picture.ghostRow(), -1);
        w.click(leg);
        QCOMPARE(w.history().count(), 0);
        QCOMPARE(w.f->document().itinerary().count(), 3000);
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(MapEditingTests)

}  // namespace mirovan::uitest

#include "map_editing_test.moc"
