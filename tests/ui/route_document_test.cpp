// The route document without a window: one load path that leaves nothing of the last file
// when a load fails, the edits on its undo stack, the "edited since export" state, the route
// name, and the one signal that announces each change.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include "support/test_support.h"
#include "ui/edit_commands.h"
#include "ui/route_document.h"
#include "ui/ui_support.h"
#include "ui/waypoint_list_model.h"
#include "ui_test_support.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

using Change = RouteDocument::Change;

// The announcements of `spy`, as (change, row) pairs.
std::vector<std::pair<Change, int32_t>> announced(QSignalSpy& spy) {
    std::vector<std::pair<Change, int32_t>> result;
    for (const QList<QVariant>& arguments : spy)
        result.emplace_back(arguments.at(0).value<Change>(), arguments.at(1).value<int32_t>());
    spy.clear();
    return result;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class RouteDocumentTests : public QObject {
    Q_OBJECT
private slots:
    void aLoadTakesTheFileAndItsName() {
        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("Trip.itn")).toStdString();
        QVERIFY(writeTomTomRoute(path, {{1, 1, "A"}, {2, 2, "B"}}));
        RouteDocument document;
        QVERIFY(!document.hasRoute());
        QSignalSpy spy(&document, &RouteDocument::changed);
        QCOMPARE(document.load(path).result, 0);
        QCOMPARE(announced(spy), (std::vector<std::pair<Change, int32_t>>{{Change::replaced, -1}}));
        QCOMPARE(document.currentPath(), path);
        QCOMPARE(document.routeName(), QStringLiteral("Trip"));
        QVERIFY(document.hasRoute());
        QVERIFY(!document.hasUnexportedEdits());
        QCOMPARE(document.itinerary().count(), 2);
        QCOMPARE(document.model().rowCount(), 2);
    }

    // Whatever makes the second load fail, nothing of the first file is left: not its
    // waypoints, rows, path, name or history.
    void aFailedLoadLeavesNothingOfTheFileBefore_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");  // empty: no file at all
        QTest::newRow("broken GPX") << "broken.gpx" << QByteArray("<gpx><rte>");
        QTest::newRow("GPX without a route") << "empty.gpx" << QByteArray("<gpx></gpx>");
        QTest::newRow("unknown extension") << "notes.xyz" << QByteArray("+100000|+200000|A|4|\n");
        QTest::newRow("missing file") << "gone.itn" << QByteArray();
    }
    void aFailedLoadLeavesNothingOfTheFileBefore() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const std::string good = folder.filePath(QStringLiteral("Trip.itn")).toStdString();
        QVERIFY(writeTomTomRoute(good, {{1, 1, "A"}, {2, 2, "B"}}));
        const QString bad = folder.filePath(name);
        if (!bytes.isEmpty()) QVERIFY(writeBytes(bad, bytes));
        RouteDocument document;
        QCOMPARE(document.load(good).result, 0);
        document.push(makeRemoveCommand(document.editTarget(), 0, uiText(TextId::remove)));
        QSignalSpy spy(&document, &RouteDocument::changed);
        const DispatchResult failed = document.load(bad.toStdString());
        QCOMPARE(failed.result, 1);
        QVERIFY(failed.messageId != TextId::none);
        QCOMPARE(announced(spy), (std::vector<std::pair<Change, int32_t>>{{Change::replaced, -1}}));
        QCOMPARE(document.itinerary().count(), 0);
        QCOMPARE(document.model().rowCount(), 0);
        QVERIFY(document.currentPath().empty());
        QVERIFY(document.routeName().isEmpty());
        QVERIFY(!document.hasRoute());
        QVERIFY(!document.hasUnexportedEdits());
        QCOMPARE(document.undoStack().count(), 0);
    }

    // An edit is announced with the row to select, and an edit since the load or the last
    // export is what the question before closing asks about; a failed export leaves it so.
    void editsAreAnnouncedAndCountUntilExported() {
        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("Trip.itn")).toStdString();
        QVERIFY(writeTomTomRoute(path, {{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}}));
        RouteDocument document;
        QCOMPARE(document.load(path).result, 0);
        QSignalSpy spy(&document, &RouteDocument::changed);
        document.push(makeMoveCommand(document.editTarget(), 0, 3, QStringLiteral("Down")));
        QCOMPARE(announced(spy), (std::vector<std::pair<Change, int32_t>>{{Change::edited, 2}}));
        QCOMPARE(WaypointListModel::commentText(document.itinerary(), 2), QStringLiteral("A"));
        QVERIFY(document.hasUnexportedEdits());
        document.undoStack().undo();
        QCOMPARE(announced(spy), (std::vector<std::pair<Change, int32_t>>{{Change::edited, 0}}));
        QVERIFY(!document.hasUnexportedEdits());
        document.undoStack().redo();
        spy.clear();

        const size_t itn = size_t(writerRowFor("itn"));
        const std::string nowhere = folder.filePath(QStringLiteral("missing/Out.itn")).toStdString();
        QVERIFY(document.exportTo(nowhere, itn, 0).result != 0);
        QVERIFY(document.hasUnexportedEdits());
        const std::string written = folder.filePath(QStringLiteral("Out.itn")).toStdString();
        QCOMPARE(document.exportTo(written, itn, 0).result, 0);
        QVERIFY(!document.hasUnexportedEdits());
        QCOMPARE(QString::fromStdString(test::readBytes(written)),
                 QStringLiteral("+200000|+0200000|B|4|\n+300000|+0300000|C|1|\n+100000|+0100000|A|3|\n"));
        QVERIFY(spy.isEmpty());  // an export changes nothing shown
    }

    // Typing merges into one undoable rename; the name written is the typed one, or the file
    // title when none was typed, and the itinerary keeps it.
    void theRouteNameIsAnUndoableEdit() {
        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("Trip.itn")).toStdString();
        QVERIFY(writeTomTomRoute(path, {{1, 1, "A"}}));
        RouteDocument document;
        QCOMPARE(document.load(path).result, 0);
        QSignalSpy spy(&document, &RouteDocument::changed);
        document.rename(QStringLiteral("Tr"));
        document.rename(QString::fromUtf8("Trôs"));
        document.rename(QString::fromUtf8("Trôs"));  // no change, no edit
        QCOMPARE(announced(spy), (std::vector<std::pair<Change, int32_t>>{{Change::renamed, -1}, {Change::renamed, -1}}));
        QCOMPARE(document.undoStack().count(), 1);
        QCOMPARE(document.nameRouteForExport(), std::string("Tr\xc3\xb4s"));
        QCOMPARE(std::string(document.itinerary().getName()), std::string("Tr\xc3\xb4s"));
        document.undoStack().undo();
        QCOMPARE(announced(spy), (std::vector<std::pair<Change, int32_t>>{{Change::renamed, -1}}));
        QCOMPARE(document.routeName(), QStringLiteral("Trip"));
        document.rename(QString());
        QCOMPARE(document.nameRouteForExport(), std::string("Trip"));
    }

    // A route handed over makes the document's route; a clear takes everything away.
    void aReplacedRouteAndAClear() {
        RouteDocument document;
        QSignalSpy spy(&document, &RouteDocument::changed);
        Itinerary route;
        for (int i = 1; i <= 3; ++i) {
            const int32_t at = route.append();
            route.setLongitude(at, float(i));
            route.setLatitude(at, float(i));
        }
        document.replace(std::move(route), 1);
        QCOMPARE(announced(spy), (std::vector<std::pair<Change, int32_t>>{{Change::replaced, 1}}));
        QCOMPARE(document.model().rowCount(), 3);
        QVERIFY(document.hasRoute());
        document.push(makeInvertCommand(document.editTarget()));
        spy.clear();
        document.clear();
        QCOMPARE(announced(spy), (std::vector<std::pair<Change, int32_t>>{{Change::replaced, -1}}));
        QCOMPARE(document.model().rowCount(), 0);
        QVERIFY(!document.hasRoute() && !document.hasUnexportedEdits());
        QCOMPARE(document.undoStack().count(), 0);
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(RouteDocumentTests)

}  // namespace mirovan::uitest

#include "route_document_test.moc"
