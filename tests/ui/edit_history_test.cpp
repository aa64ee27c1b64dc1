// The edit history: every command of the list undoes and redoes exactly (order, positions,
// comments, kinds, dropped waypoints and kept journey bytes; heights, times and parts), through
// the context menu's entries and their keys; a load starts a new history; closing with edits not
// exported asks.
#include <QAction>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>
#include <map>
#include <optional>

#include "dialog_fixture.h"
#include "ui/waypoint_list_model.h"
#include "ui_test_support.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

enum class Edit { Up, Down, Insert, InsertZero, Remove, Invert, Modify, Drag, Simplify, Split, Append };

// A route of two points in a file called Trail.itn, for Append (written once).
QString trailFile() {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Trail.itn"));
    if (!QFile::exists(path) && !writeTomTomRoute(path.toStdString(), {{5, 5, "T1"}, {6, 6, "T2"}})) return {};
    return path;
}

// Everything an edit may change: each waypoint as "comment kind longitude latitude", then the
// kept journey bytes.
QStringList state(DialogFixture& f) {
    QStringList rows;
    const Itinerary& route = f->document().itinerary();
    for (int32_t i = 0; i < route.count(); ++i) {
        const char* comment = route.commentAt(i);
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(comment ? QString::fromLatin1(comment) : QStringLiteral("-"))
                    .arg(route.kindAt(i))
                    .arg(double(route.longitudeAt(i)))
                    .arg(double(route.latitudeAt(i)));
    }
    uint32_t size = 0;
    int32_t tag = 0;
    const uint8_t* source = route.getSource(&size, &tag);
    rows << (source ? QStringLiteral("source %1 %2").arg(size).arg(tag) : QStringLiteral("no source"));
    return rows;
}

// `state` with each waypoint's height and time, then the parts as "part START NAME".
QStringList wholeState(DialogFixture& f) {
    QStringList rows = state(f);
    const Itinerary& route = f->document().itinerary();
    for (int32_t i = 0; i < route.count(); ++i) {
        const std::optional<double> height = route.heightAt(i);
        const std::optional<int64_t> time = route.timeAt(i);
        rows << QStringLiteral("%1 height %2 time %3")
                    .arg(i)
                    .arg(height ? QString::number(*height) : QStringLiteral("-"))
                    .arg(time ? QString::number(*time) : QStringLiteral("-"));
    }
    for (int32_t p = 0; p < route.partCount(); ++p) {
        const std::optional<std::string_view> name = route.partName(p);
        rows << QStringLiteral("part %1 %2").arg(route.partStart(p)).arg(name ? QString::fromUtf8(name->data(), qsizetype(name->size())) : QStringLiteral("-"));
    }
    return rows;
}

void run(DialogFixture& f, Edit edit) {
    switch (edit) {
    case Edit::Up:
        f.selectRow(2);
        f.get<QPushButton>("upButton")->click();
        break;
    case Edit::Down:
        f.selectRow(0);
        f.get<QPushButton>("downButton")->click();
        break;
    case Edit::Insert:
    case Edit::InsertZero:
        f.selectRow(1);
        f.edits.push_back(edit == Edit::Insert ? PlannedEdit{true, 5, 5, "N"} : PlannedEdit{true, 0, 0, "Z"});
        f.get<QPushButton>("insertButton")->click();
        break;
    case Edit::Remove:
        f.selectRow(3);
        f.get<QPushButton>("removeButton")->click();
        break;
    case Edit::Invert: f.get<QPushButton>("invertButton")->click(); break;
    case Edit::Modify:
        f.selectRow(1);
        f.edits.push_back({true, 7, 8, "M"});
        f->modifyWaypoint(1);
        break;
    case Edit::Drag: {
        // What the list does when a row is dragged below the last one.
        QAbstractItemModel* model = f.get<QTreeView>("waypointList")->model();
        std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(0, 0)}));
        QVERIFY(!model->dropMimeData(dragged.get(), Qt::MoveAction, model->rowCount(), 0, QModelIndex()));
        break;
    }
    case Edit::Simplify:
        f.simplifications.push_back(SimplifyOutcome{{0, 2, 4}, 10.0, false});
        f->simplifyRoute();
        break;
    case Edit::Split:
        f.selectRow(1);
        f.get<QAction>("splitHereAction")->trigger();
        break;
    case Edit::Append:
        f.openAnswers.push_back(trailFile());
        f.get<QAction>("appendFileAction")->trigger();
        break;
    }
}

}  // namespace
}  // namespace mirovan::uitest

Q_DECLARE_METATYPE(mirovan::uitest::Edit)

namespace mirovan::uitest {
namespace {

// Each command once, with the name undo gives it.
void addCommandRows() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("undoText");
    QTest::newRow("Up") << Edit::Up << "Undo Up";
    QTest::newRow("Down") << Edit::Down << "Undo Down";
    QTest::newRow("Insert") << Edit::Insert << "Undo Insert";
    QTest::newRow("Insert at (0, 0)") << Edit::InsertZero << "Undo Insert";
    QTest::newRow("Remove") << Edit::Remove << "Undo Remove";
    QTest::newRow("Invert") << Edit::Invert << "Undo Invert";
    QTest::newRow("Modify") << Edit::Modify << "Undo Modify";
    QTest::newRow("Drag") << Edit::Drag << "Undo Move";
    QTest::newRow("Simplify") << Edit::Simplify << "Undo Simplify";
    QTest::newRow("Split here") << Edit::Split << "Undo Split here";
    QTest::newRow("Append a file") << Edit::Append << "Undo Append a file";
}

class EditHistoryTests : public QObject {
    Q_OBJECT
private slots:
    // From A, an unplaced (0, 0) point, B, C, D with a kind of its own on B and journey bytes
    // kept: the tidy after most commands drops the unplaced point, resets B's kind and drops
    // the bytes, and undo must bring all of it back.
    void undoAndRedoEachCommand_data() { addCommandRows(); }
    void undoAndRedoEachCommand() {
        QFETCH(Edit, edit);
        QFETCH(QString, undoText);
        DialogFixture f;
        f.setRoute({{1, 1, "A"}, {0, 0, "O"}, {2, 2, "B"}, {3, 3, "C"}, {4, 4, "D"}}, -1, [](Itinerary& route) {
            route.setKind(2, 9);
            const uint8_t journey[] = {1, 2, 3};
            route.setSource(journey, 3, 5);
        });
        const QStringList before = state(f);
        run(f, edit);
        const QStringList after = state(f);
        QVERIFY(after != before);
        QVERIFY(after.last() == QStringLiteral("no source"));
        QAction* undo = f.get<QAction>("undoAction");
        QCOMPARE(undo->text(), undoText);
        undo->trigger();
        QCOMPARE(state(f), before);
        QCOMPARE(f.listRows(), f->document().itinerary().count());
        f.get<QAction>("redoAction")->trigger();
        QCOMPARE(state(f), after);
        QCOMPARE(f.listRows(), f->document().itinerary().count());
        // The list shows what the route holds, row by row.
        for (int row = 0; row < f.listRows(); ++row)
            QCOMPARE(f.cell(row, 0), QString::fromLatin1(f->document().itinerary().commentAt(row)));
    }

    // A route of two named parts, A O B | C D, with heights and times on A, B and D: every
    // command carries each waypoint's height and time with it, the list's height column shows
    // them, and undo and redo give back the heights, the times and the parts exactly.
    void heightsTimesAndPartsFollowEachCommand_data() { addCommandRows(); }
    void heightsTimesAndPartsFollowEachCommand() {
        QFETCH(Edit, edit);
        QFETCH(QString, undoText);
        DialogFixture f;
        f.setRoute({{1, 1, "A"}, {0, 0, "O"}, {2, 2, "B"}, {3, 3, "C"}, {4, 4, "D"}}, -1, [](Itinerary& route) {
            for (int32_t i : {0, 2, 4}) {
                route.setHeight(i, 100.5 * (i + 1));
                route.setTime(i, 1000 * (i + 1));
            }
            route.setPartName(0, "Day 1");
            route.splitPartAt(3, "Day 2");
        });
        std::map<std::string, std::pair<std::optional<double>, std::optional<int64_t>>> carried;
        const Itinerary& route = f->document().itinerary();
        for (int32_t i = 0; i < route.count(); ++i) carried[route.commentAt(i)] = {route.heightAt(i), route.timeAt(i)};
        const QStringList before = wholeState(f);
        run(f, edit);
        const QStringList after = wholeState(f);
        QVERIFY(after != before);
        const WaypointListModel& model = f->document().model();
        const int heightColumn = model.columnOf(WaypointListModel::Column::height);
        QVERIFY(heightColumn >= 0);
        for (int32_t i = 0; i < route.count(); ++i) {
            const auto known = carried.find(route.commentAt(i));
            if (known != carried.end()) {
                QCOMPARE(route.heightAt(i), known->second.first);
                QCOMPARE(route.timeAt(i), known->second.second);
            }
            const std::optional<double> height = route.heightAt(i);
            QCOMPARE(f.cell(i, heightColumn), height ? QString::number(*height) : QString());
        }
        QCOMPARE(f.get<QAction>("undoAction")->text(), undoText);
        f.get<QAction>("undoAction")->trigger();
        QCOMPARE(wholeState(f), before);
        f.get<QAction>("redoAction")->trigger();
        QCOMPARE(wholeState(f), after);
    }

    // Append puts the file's route at the end as a part named after the file, Split makes the
    // selected waypoint a part's first; the part column shows where each part begins, and goes
    // when one part is left.
    void appendAndSplitMarkThePartsInTheList() {
        DialogFixture f;
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}});
        const WaypointListModel& model = f->document().model();
        QCOMPARE(model.columnOf(WaypointListModel::Column::part), -1);
        f.openAnswers.push_back(trailFile());
        f.get<QAction>("appendFileAction")->trigger();
        QCOMPARE(f.comments(), (std::vector<std::string>{"A", "B", "C", "T1", "T2"}));
        const int part = model.columnOf(WaypointListModel::Column::part);
        QCOMPARE(part, 3);
        QCOMPARE(model.headerData(part, Qt::Horizontal).toString(), QStringLiteral("Part"));
        QCOMPARE(f.cell(2, part), QStringLiteral("1"));
        QCOMPARE(f.cell(3, part), QStringLiteral("2 Trail"));
        QCOMPARE(f.cell(4, part), QStringLiteral("2"));
        // The first of a part is no place to split; the one after it is.
        f.selectRow(3);
        QVERIFY(!f.get<QAction>("splitHereAction")->isEnabled());
        f.selectRow(1);
        QVERIFY(f.get<QAction>("splitHereAction")->isEnabled());
        f.get<QAction>("splitHereAction")->trigger();
        QCOMPARE(f->document().itinerary().partCount(), 3);
        QCOMPARE(f.cell(1, part), QStringLiteral("2"));
        QCOMPARE(f.cell(4, part), QStringLiteral("3"));
        f.get<QAction>("undoAction")->trigger();
        f.get<QAction>("undoAction")->trigger();
        QCOMPARE(f.comments(), (std::vector<std::string>{"A", "B", "C"}));
        QCOMPARE(model.columnOf(WaypointListModel::Column::part), -1);
        QCOMPARE(model.columnCount(), 3);
        // A file that cannot be read changes nothing and says why.
        f.openAnswers.push_back(QStringLiteral("/nonexistent/None.itn"));
        f.get<QAction>("appendFileAction")->trigger();
        QCOMPARE(f.comments(), (std::vector<std::string>{"A", "B", "C"}));
        QCOMPARE(f.messages.size(), size_t(1));
        // Nothing was pushed: the two undone commands still wait to be redone.
        QCOMPARE(f->document().undoStack().count(), 2);
        QCOMPARE(f->document().undoStack().index(), 0);
    }

    // What the screen shows follows an edit and its undo, for the rows in sight.
    void theListOnScreenFollowsInvertAndItsUndo() {
        DialogFixture f;
        Itinerary route;
        for (int i = 0; i < 500; ++i) {
            const int32_t at = route.append();
            route.setLongitude(at, float(i + 1) * 0.01f);
            route.setLatitude(at, 45.0f);
            route.setCommentText(at, i < 250 ? "First half" : "Second half");
        }
        f->document().replace(std::move(route), -1);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        QTreeView* list = f.get<QTreeView>("waypointList");
        list->scrollToBottom();
        auto onScreen = [&f] { return f->screen()->grabWindow(f->winId()).toImage(); };
        QTest::qWait(20);
        const QImage before = onScreen();
        f.get<QPushButton>("invertButton")->click();
        QTRY_VERIFY(onScreen() != before);
        f.get<QAction>("undoAction")->trigger();
        QTRY_COMPARE(onScreen(), before);
    }

    void keysUndoAndRedoAndTheEntriesAreFrench() {
        DialogFixture f(Language::French);
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}});
        f.selectRow(0);
        f.get<QPushButton>("removeButton")->click();
        QCOMPARE(f.comments(), (std::vector<std::string>{"B", "C"}));
        QCOMPARE(f.get<QAction>("undoAction")->text(), QStringLiteral("Annuler Supprimer"));
        QTreeView* list = f.get<QTreeView>("waypointList");
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.comments(), (std::vector<std::string>{"A", "B", "C"}));
        QCOMPARE(f.get<QAction>("redoAction")->text(), QStringLiteral("Rétablir Supprimer"));
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.comments(), (std::vector<std::string>{"B", "C"}));
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f.comments(), (std::vector<std::string>{"B", "C"}));
        // Both entries sit in the context menu.
        QVERIFY(f->actions().contains(f.get<QAction>("undoAction")));
        QVERIFY(f->actions().contains(f.get<QAction>("redoAction")));
    }

    // Typing a name is one command however many keys it took, and undo gives the name back.
    void routeNameTypingIsOneCommand() {
        DialogFixture f;
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        QLineEdit* name = f.get<QLineEdit>("routeNameEdit");
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Tour"));
        QCOMPARE(f->document().undoStack().count(), 1);
        QCOMPARE(f.get<QAction>("undoAction")->text(), QStringLiteral("Undo Rename"));
        f.get<QAction>("undoAction")->trigger();
        QCOMPARE(name->text(), QString());
        f.get<QAction>("redoAction")->trigger();
        QCOMPARE(name->text(), QStringLiteral("Tour"));
    }

    void aLoadStartsANewHistory() {
        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("Trip.itn")).toStdString();
        QVERIFY(writeTomTomRoute(path, {{1, 1, "A"}, {2, 2, "B"}}));
        DialogFixture f;
        QCOMPARE(f->loadFile(path), 0);
        f.get<QPushButton>("invertButton")->click();
        QVERIFY(f->document().undoStack().canUndo());
        QCOMPARE(f->loadFile(path), 0);
        QVERIFY(!f->document().undoStack().canUndo());
        QVERIFY(f->document().undoStack().isClean());
        QCOMPARE(f.get<QAction>("undoAction")->isEnabled(), false);
    }

    // Every way of closing asks once while edits are not exported; Cancel keeps the window,
    // Export that is cancelled keeps it too, Discard closes.
    void closingWithUnexportedEditsAsks() {
        DialogFixture f;
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}});
        f.get<QPushButton>("invertButton")->click();
        const std::function<void()> ways[] = {
            [&] { f.get<QPushButton>("exitButton")->click(); },
            [&] { QTest::keyClick(&f.window(), Qt::Key_Escape); },
            [&] { f->close(); },
            [&] { QTest::keyClick(f.get<QPushButton>("exitButton"), Qt::Key_Q, Qt::ControlModifier); },
            [&] { QTest::keyClick(f.get<QPushButton>("exitButton"), Qt::Key_W, Qt::ControlModifier); },
        };
        int asked = 0;
        for (const auto& close : ways) {
            f.closeAnswers = {QMessageBox::Cancel};
            close();
            QCOMPARE(f.closeQuestions, ++asked);
            QVERIFY(f->isVisible());
        }
        f.closeAnswers = {QMessageBox::Save};  // the Export dialog is cancelled
        f->close();
        QVERIFY(f->isVisible());
        QCOMPARE(f.saveFilters.size(), size_t(1));
        f.closeAnswers = {QMessageBox::Discard};
        f->close();
        QVERIFY(!f->isVisible());
        QCOMPARE(f.closeQuestions, asked + 2);
    }

    void noQuestionOnceExportedOrUndoneOrUnedited() {
        QTemporaryDir folder;
        // A shown window with a two-point route, inverted when `edited`.
        auto start = [](DialogFixture& f, bool edited) {
            f->show();
            f.setRoute({{1, 1, "A"}, {2, 2, "B"}});
            if (edited) f.get<QPushButton>("invertButton")->click();
        };
        DialogFixture unedited;
        start(unedited, false);
        unedited.get<QPushButton>("exitButton")->click();
        QCOMPARE(unedited.closeQuestions, 0);
        QVERIFY(!unedited->isVisible());

        DialogFixture undone;
        start(undone, true);
        undone.get<QAction>("undoAction")->trigger();
        undone.get<QPushButton>("exitButton")->click();
        QCOMPARE(undone.closeQuestions, 0);
        QVERIFY(!undone->isVisible());

        DialogFixture exported;
        start(exported, true);
        exported.saveAnswers = {folder.filePath(QStringLiteral("out.itn"))};
        QVERIFY(exported->exportCommand());
        exported.get<QPushButton>("exitButton")->click();
        QCOMPARE(exported.closeQuestions, 0);

        // Export from the question writes and closes.
        DialogFixture answered;
        start(answered, true);
        answered.closeAnswers = {QMessageBox::Save};
        answered.saveAnswers = {folder.filePath(QStringLiteral("closing.itn"))};
        answered->close();
        QCOMPARE(answered.closeQuestions, 1);
        QVERIFY(!answered->isVisible());
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("closing.itn"))));
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(EditHistoryTests)

}  // namespace mirovan::uitest

#include "edit_history_test.moc"
