// Fill heights in the window: the elevation tiles' folder chosen and remembered, the heights a
// route lacks filled from a tilted plane made here as one undoable edit that gives back the
// heights exactly as they were, the points outside the tiles counted and the files that are no
// tiles listed with their reason.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <cmath>
#include <optional>
#include <vector>

#include "dialog_fixture.h"
#include "support/hgt_tiles.h"
#include "ui/waypoint_list_model.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

void writeBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// The heights of the route, then those of the waypoints beside it.
std::vector<std::optional<double>> heights(const Itinerary& route) {
    std::vector<std::optional<double>> all;
    for (int32_t i = 0; i < route.count(); ++i) all.push_back(route.heightAt(i));
    for (const Waypoint& side : route.sideWaypoints()) all.push_back(side.height);
    return all;
}

// The plane of the tile N45E006 at a point, as the itinerary keeps a height (a float).
double planeHeight(float longitude, float latitude) {
    return double(float(test::planeAtPoint(45, 6, 1201, longitude, latitude)));
}

class ElevationFillTests : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(tiles.isValid());
        writeBytes(tiles.filePath(QStringLiteral("N45E006.hgt")), test::hgtBytes(1201, test::planeAt));
        // Ten bytes: no grid of either resolution.
        writeBytes(tiles.filePath(QStringLiteral("N46E006.hgt")), std::string(10, '\0'));
    }

    // Heights filled where a point has none (beside the route too), a height the file gives
    // kept, a point outside the tiles counted; undo gives back every height as it was, redo the
    // filled ones.
    void fillsTheMissingHeightsAndUndoRestoresThem() {
        DialogFixture f;
        f.setRoute({{6.25f, 45.5f, "A"}, {6.75f, 45.25f, "B"}, {20.0f, 10.0f, "C"}, {6.5f, 45.75f, "D"}}, -1,
                   [](Itinerary& route) {
                       route.setHeight(1, 1234.5);
                       Waypoint side;
                       side.longitude = 6.125f;
                       side.latitude = 45.125f;
                       side.comment = "S";
                       route.addSideWaypoint(side);
                   });
        const std::vector<std::optional<double>> before = heights(f->document().itinerary());
        QAction* fill = f.get<QAction>("fillHeightsAction");
        QVERIFY(!fill->isEnabled());
        f.folderAnswers.push_back(tiles.path());
        f.get<QAction>("elevationFolderAction")->trigger();
        QVERIFY(fill->isEnabled());
        fill->trigger();

        const std::vector<std::optional<double>> filled{planeHeight(6.25f, 45.5f), 1234.5, std::nullopt,
                                                        planeHeight(6.5f, 45.75f), planeHeight(6.125f, 45.125f)};
        QCOMPARE(heights(f->document().itinerary()), filled);
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].icon, QMessageBox::Information);
        QCOMPARE(f.messages[0].text, QStringLiteral("Points given a height: 3\nPoints outside the elevation tiles: 1"));
        QCOMPARE(f.messages[0].detail, tiles.filePath(QStringLiteral("N46E006.hgt")) +
                                           QStringLiteral(": elevation tile skipped: 10 bytes: neither 1201 x 1201 "
                                                          "nor 3601 x 3601 heights"));
        QCOMPARE(f.cell(0, f->document().model().columnOf(WaypointListModel::Column::height)),
                 WaypointListModel::heightText(planeHeight(6.25f, 45.5f)));

        QCOMPARE(f->document().undoStack().undoText(), QStringLiteral("Fill heights"));
        f.get<QAction>("undoAction")->trigger();
        QCOMPARE(heights(f->document().itinerary()), before);
        f.get<QAction>("redoAction")->trigger();
        QCOMPARE(heights(f->document().itinerary()), filled);
    }

    // A route without any height has no height column again after the undo.
    void undoOnARouteWithoutHeightsTakesTheColumnAway() {
        DialogFixture f;
        f.setRoute({{6.25f, 45.5f, "A"}, {6.5f, 45.75f, "B"}});
        f.folderAnswers.push_back(tiles.path());
        f.get<QAction>("elevationFolderAction")->trigger();
        f.get<QAction>("fillHeightsAction")->trigger();
        const WaypointListModel& model = f->document().model();
        QVERIFY(model.columnOf(WaypointListModel::Column::height) >= 0);
        f.get<QAction>("undoAction")->trigger();
        QVERIFY(!f->document().itinerary().hasHeights());
        QCOMPARE(model.columnOf(WaypointListModel::Column::height), -1);
    }

    // A folder that cannot be listed, or holds no tile, is said as a warning and changes
    // nothing; neither does a route that lies wholly outside the tiles.
    void aFolderWithoutTilesChangesNothing_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("textEnd");
        QTest::newRow("missing") << QStringLiteral("missing") << int(QMessageBox::Warning) << QStringLiteral(")");
        QTest::newRow("no tile") << QStringLiteral("empty") << int(QMessageBox::Warning)
                                 << QStringLiteral(": no elevation tile in this folder");
        QTest::newRow("outside") << QString() << int(QMessageBox::Information)
                                 << QStringLiteral("Points given a height: 0\nPoints outside the elevation tiles: 1");
    }
    void aFolderWithoutTilesChangesNothing() {
        QFETCH(QString, folder);
        QFETCH(int, icon);
        QFETCH(QString, textEnd);
        QVERIFY(QDir(tiles.path()).mkpath(QStringLiteral("empty")));
        DialogFixture f;
        f.setRoute({{30.0f, 45.5f, "A"}});
        f.folderAnswers.push_back(folder.isEmpty() ? tiles.path() : tiles.filePath(folder));
        f.get<QAction>("elevationFolderAction")->trigger();
        f.get<QAction>("fillHeightsAction")->trigger();
        QCOMPARE(f->document().undoStack().count(), 0);
        QVERIFY(!f->document().itinerary().hasHeights());
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(int(f.messages[0].icon), icon);
        QVERIFY2(f.messages[0].text.endsWith(textEnd), qPrintable(f.messages[0].text));
    }

    // The folder chosen is offered again and kept for the next window; a cancel keeps it.
    void theFolderIsRemembered() {
        DialogFixture f;
        f.folderAnswers.push_back(tiles.path());
        f.get<QAction>("elevationFolderAction")->trigger();
        f.get<QAction>("elevationFolderAction")->trigger();
        QCOMPARE(f.foldersOffered, (std::vector<QString>{QString(), tiles.path()}));
        QCOMPARE(f->elevationFolder(), tiles.path());
        DesktopSeams seams;
        seams.availableArea = [] { return QRect(); };
        MainDialog again(seams);
        QCOMPARE(again.elevationFolder(), tiles.path());
        QVERIFY(!again.findChild<QAction*>(QStringLiteral("fillHeightsAction"))->isEnabled());
    }

private:
    QTemporaryDir tiles;
};

}  // namespace

MIROVAN_UI_TEST_CLASS(ElevationFillTests)

}  // namespace mirovan::uitest

#include "elevation_fill_test.moc"
