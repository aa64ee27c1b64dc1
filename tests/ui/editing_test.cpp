// Editing commands and their keys: Up, Down, Insert, Remove, Invert and Modify, the tidy that
// follows them, and the kept journey bytes that every change drops.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "dialog_fixture.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

using Comments = std::vector<std::string>;
using Kinds = std::vector<int32_t>;

enum class Command { UpButton, DownButton, InsertButton, RemoveButton, InvertButton, KeypadMinus, KeypadPlus, InsertKey, DeleteKey, MainPlus, MainMinus };

void run(DialogFixture& f, Command command) {
    QTreeView* list = f.get<QTreeView>("waypointList");
    switch (command) {
    case Command::UpButton: f.get<QPushButton>("upButton")->click(); break;
    case Command::DownButton: f.get<QPushButton>("downButton")->click(); break;
    case Command::InsertButton: f.get<QPushButton>("insertButton")->click(); break;
    case Command::RemoveButton: f.get<QPushButton>("removeButton")->click(); break;
    case Command::InvertButton: f.get<QPushButton>("invertButton")->click(); break;
    case Command::KeypadMinus: QTest::keyClick(list, Qt::Key_Minus, Qt::KeypadModifier); break;
    case Command::KeypadPlus: QTest::keyClick(list, Qt::Key_Plus, Qt::KeypadModifier); break;
    case Command::InsertKey: QTest::keyClick(list, Qt::Key_Insert); break;
    case Command::DeleteKey: QTest::keyClick(list, Qt::Key_Delete); break;
    case Command::MainPlus: QTest::keyClick(list, Qt::Key_Plus); break;
    case Command::MainMinus: QTest::keyClick(list, Qt::Key_Minus); break;
    }
}

}  // namespace
}  // namespace mirovan::uitest

Q_DECLARE_METATYPE(mirovan::uitest::Command)

namespace mirovan::uitest {
namespace {

class EditingTests : public QObject {
    Q_OBJECT
private slots:
    // Each case starts from A, B, C with journey bytes kept; the planned dialog (when the
    // command opens it) answers OK with N at (5, 5), or with (0, 0) for "zero".
    void commands_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("answer");  // "", "N" or "zero"
        QTest::addColumn<Comments>("comments");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<bool>("changed");

        const Comments abc{"A", "B", "C"};
        QTest::newRow("Up on row 1") << Command::UpButton << 1 << "" << Comments{"B", "A", "C"} << 0 << true;
        QTest::newRow("keypad minus on row 2") << Command::KeypadMinus << 2 << "" << Comments{"A", "C", "B"} << 1 << true;
        QTest::newRow("Up on the first row") << Command::UpButton << 0 << "" << abc << 0 << false;
        QTest::newRow("keypad minus on the first row") << Command::KeypadMinus << 0 << "" << abc << 0 << false;
        QTest::newRow("Down on row 0") << Command::DownButton << 0 << "" << Comments{"B", "A", "C"} << 1 << true;
        QTest::newRow("keypad plus on row 1") << Command::KeypadPlus << 1 << "" << Comments{"A", "C", "B"} << 2 << true;
        QTest::newRow("keypad plus on the last row") << Command::KeypadPlus << 2 << "" << abc << 2 << false;
        QTest::newRow("main keyboard plus does nothing") << Command::MainPlus << 1 << "" << abc << 1 << false;
        QTest::newRow("main keyboard minus does nothing") << Command::MainMinus << 1 << "" << abc << 1 << false;
        QTest::newRow("Insert with no selection") << Command::InsertButton << -1 << "N" << Comments{"A", "B", "C", "N"} << 3 << true;
        QTest::newRow("Insert key before row 2") << Command::InsertKey << 2 << "N" << Comments{"A", "B", "N", "C"} << 2 << true;
        QTest::newRow("Insert of (0, 0) is dropped") << Command::InsertButton << 1 << "zero" << abc << 1 << true;
        QTest::newRow("Insert of (0, 0), no selection") << Command::InsertButton << -1 << "zero" << abc << -1 << true;
        QTest::newRow("Insert cancelled") << Command::InsertButton << 1 << "" << abc << 1 << false;
        QTest::newRow("Remove row 1") << Command::RemoveButton << 1 << "" << Comments{"A", "C"} << -1 << true;
        QTest::newRow("Delete key on row 0") << Command::DeleteKey << 0 << "" << Comments{"B", "C"} << -1 << true;
        QTest::newRow("Delete key without selection") << Command::DeleteKey << -1 << "" << abc << -1 << false;
        QTest::newRow("Invert") << Command::InvertButton << 1 << "" << Comments{"C", "B", "A"} << -1 << true;
    }
    void commands() {
        QFETCH(Command, command);
        QFETCH(int, selected);
        QFETCH(QString, answer);
        QFETCH(Comments, comments);
        QFETCH(int, selectedAfter);
        QFETCH(bool, changed);
        DialogFixture f;
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}}, -1, [](Itinerary& route) {
            const uint8_t journey[] = {1, 2, 3};
            route.setSource(journey, 3, 7);
        });
        if (selected >= 0) f.selectRow(selected);
        if (answer == QLatin1String("N")) f.edits.push_back({true, 5.0f, 5.0f, "N"});
        if (answer == QLatin1String("zero")) f.edits.push_back({true, 0.0f, 0.0f, "Z"});
        if (answer.isEmpty()) f.edits.push_back({false});

        run(f, command);

        QCOMPARE(f.comments(), comments);
        QCOMPARE(f->selectedRow(), selectedAfter);
        QCOMPARE(f.listRows(), int(comments.size()));
        Kinds expectedKinds(comments.size(), kindOrdinary);
        expectedKinds.front() = kindDeparture;
        expectedKinds.back() = kindDestination;
        QCOMPARE(f.kinds(), expectedKinds);
        QCOMPARE(f->document().itinerary().getSource() == nullptr, changed);
        QCOMPARE(f.get<QPushButton>("upButton")->isEnabled(), selectedAfter > 0);
        QCOMPARE(f.get<QPushButton>("downButton")->isEnabled(), selectedAfter >= 0 && selectedAfter < int(comments.size()) - 1);
        QCOMPARE(f.get<QPushButton>("removeButton")->isEnabled(), selectedAfter >= 0);
        QVERIFY(f.get<QPushButton>("openButton")->isEnabled());
    }

    void theDialogOpensInsideTheBusyFrame() {
        DialogFixture f;
        f.setRoute({{1, 1, "A"}});
        f.edits.push_back({false});
        f.get<QPushButton>("insertButton")->click();
        QCOMPARE(f.enabledDuringEdit, std::vector<bool>{false});
        QCOMPARE(f.cursorDuringEdit, std::vector<Qt::CursorShape>{Qt::WaitCursor});
        QCOMPARE(f.editsWereNew, std::vector<bool>{true});
        QVERIFY(f.get<QPushButton>("openButton")->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    void removingTheOnlyWaypointEmptiesTheRoute() {
        DialogFixture f;
        f.setRoute({{1, 1, "A"}});
        f.selectRow(0);
        f.get<QPushButton>("removeButton")->click();
        QCOMPARE(f.listRows(), 0);
        QCOMPARE(f.get<QLabel>("countLine")->text(), QStringLiteral("Waypoints : 0"));
        QVERIFY(!f.get<QPushButton>("exportButton")->isEnabled());
        QVERIFY(!f.get<QPushButton>("invertButton")->isEnabled());
    }

    void modifyByDoubleClickKeepsKindsAndNoTidy() {
        DialogFixture f;
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}}, -1, [](Itinerary& route) {
            const uint8_t journey[] = {9};
            route.setSource(journey, 1, 1);
        });
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f.edits.push_back({true, 0.0f, 0.0f, "Zero"});
        const QRect row1 = f.get<QTreeView>("waypointList")->visualRect(f.get<QTreeView>("waypointList")->model()->index(1, 0));
        QTest::mouseClick(f.get<QTreeView>("waypointList")->viewport(), Qt::LeftButton, {}, row1.center());
        QTest::mouseDClick(f.get<QTreeView>("waypointList")->viewport(), Qt::LeftButton, {}, row1.center());
        QCOMPARE(f.editsWereNew, std::vector<bool>{false});
        QCOMPARE(f.comments(), (Comments{"A", "Zero", "C"}));
        QCOMPARE(f.kinds(), (Kinds{4, 1, 3}));
        QCOMPARE(f->selectedRow(), 1);
        QCOMPARE(f.cell(1, 1), QStringLiteral("0.000000"));
        QVERIFY(f->document().itinerary().getSource() == nullptr);
        // The next command that tidies drops the waypoint at (0, 0).
        f.get<QPushButton>("invertButton")->click();
        QCOMPARE(f.comments(), (Comments{"C", "A"}));
    }

    void modifyWithoutSelectionOrCancelledChangesNothing() {
        DialogFixture f;
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}}, -1, [](Itinerary& route) {
            const uint8_t journey[] = {9};
            route.setSource(journey, 1, 1);
        });
        f.edits.push_back({true, 5, 5, "X"});
        f->modifyWaypoint(0);  // no row selected
        QVERIFY(f.editsWereNew.empty());
        f.selectRow(0);
        f->modifyWaypoint(5);  // names no waypoint
        QVERIFY(f.editsWereNew.empty());
        f.edits.clear();
        f.edits.push_back({false});
        f->modifyWaypoint(0);
        QCOMPARE(f.comments(), (Comments{"A", "B"}));
        QVERIFY(f->document().itinerary().getSource() != nullptr);
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(EditingTests)

}  // namespace mirovan::uitest

#include "editing_test.moc"
