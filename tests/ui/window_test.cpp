// The window as a desktop program: files dropped on it, the keys of its commands, a size that
// grows from the layout and is kept, the route picture beside the list, the file line, the
// focus after a start with a file, and the route-name limit.
#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>

#include "core/format_registry.h"
#include "dialog_fixture.h"
#include "ui/window_program.h"
#include "ui/route_picture.h"
#include "ui/ui_support.h"
#include "ui_test_support.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

// Drags `files` over the window and drops them; whether the window took the drag.
bool dropFiles(QWidget& window, const QStringList& files) {
    QMimeData data;
    QList<QUrl> addresses;
    for (const QString& file : files) addresses << QUrl::fromLocalFile(file);
    data.setUrls(addresses);
    const QPoint where = window.rect().center();
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

class WindowTests : public QObject {
    Q_OBJECT
private slots:
    void aDroppedFileLoadsAndTheOthersAreNamedIgnored() {
        QTemporaryDir folder;
        const QString first = folder.filePath(QStringLiteral("First.itn"));
        const QString second = folder.filePath(QStringLiteral("Second.itn"));
        QVERIFY(writeTomTomRoute(first.toStdString(), {{1, 1, "A"}, {2, 2, "B"}}));
        QVERIFY(writeTomTomRoute(second.toStdString(), {{3, 3, "C"}}));
        DialogFixture f;
        for (QWidget* target : {static_cast<QWidget*>(&f.window()), f.get<QTreeView>("waypointList")->viewport()})
            QVERIFY(!dropFiles(*target, {folder.filePath(QStringLiteral("notes.xyz"))}));
        QCOMPARE(f.listRows(), 0);
        QVERIFY(dropFiles(f.window(), {first}));
        QCOMPARE(f->document().currentPath(), first.toStdString());
        QCOMPARE(f.get<QLabel>("countLine")->text(), QStringLiteral("Waypoints : 2"));
        // Over the list too, which takes drops of its own rows.
        QVERIFY(dropFiles(*f.get<QTreeView>("waypointList")->viewport(), {second, first, first}));
        QCOMPARE(f->document().currentPath(), second.toStdString());
        QCOMPARE(f.listRows(), 1);
        QVERIFY(f.get<QLabel>("countLine")->text().contains(QStringLiteral("Files ignored after the first: 2")));
        QCOMPARE(f.get<QLineEdit>("routeNameEdit")->text(), QStringLiteral("Second"));
    }

    // A reader's reason goes with the message as its detail.
    void aFailedLoadShowsTheMessageOnce() {
        QTemporaryDir folder;
        const QString broken = folder.filePath(QStringLiteral("broken.gpx"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<gpx><rte>");
        file.close();
        DialogFixture f;
        QVERIFY(dropFiles(f.window(), {broken}));
        QCOMPARE(f.messages.size(), size_t(1));
        QVERIFY(f->document().currentPath().empty());
        Itinerary scratch;
        const DispatchResult expected = loadFile(broken.toStdString(), scratch);
        QCOMPARE(f.messages[0].text, QString::fromUtf8(text(expected.messageId)));
        QCOMPARE(f.messages[0].detail, QString::fromStdString(expected.reason));
    }

    // Opened or dropped, a file that cannot be read after a good load leaves nothing of the
    // route before: no rows, no count, no file line, no name, and nothing to export.
    void anUnreadableFileAfterAGoodLoadLeavesNothingToExport_data() {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("dropped") << true << QStringList{QStringLiteral("broken.gpx")};
        QTest::newRow("dropped with others") << true << QStringList{QStringLiteral("broken.gpx"), QStringLiteral("Trip.itn")};
        QTest::newRow("opened") << false << QStringList{QStringLiteral("broken.gpx")};
    }
    void anUnreadableFileAfterAGoodLoadLeavesNothingToExport() {
        QFETCH(bool, dropped);
        QFETCH(QStringList, files);
        QTemporaryDir folder;
        const QString good = folder.filePath(QStringLiteral("Trip.itn"));
        QVERIFY(writeTomTomRoute(good.toStdString(), {{1, 1, "A"}, {2, 2, "B"}}));
        QFile broken(folder.filePath(QStringLiteral("broken.gpx")));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("<gpx><rte>") > 0);
        broken.close();
        DialogFixture f;
        QVERIFY(dropFiles(f.window(), {good}));
        QCOMPARE(f.get<QLabel>("countLine")->text(), QStringLiteral("Waypoints : 2"));
        QVERIFY(f.get<QPushButton>("exportButton")->isEnabled());
        f.selectRow(1);
        QStringList paths;
        for (const QString& file : files) paths << folder.filePath(file);
        if (dropped) {
            QVERIFY(dropFiles(f.window(), paths));
        } else {
            f.openAnswers = {paths.first()};
            f->openCommand();
        }
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.listRows(), 0);
        const QString ignored = files.size() > 1 ? QStringLiteral("Files ignored after the first: 1") : QString();
        QCOMPARE(f.get<QLabel>("countLine")->text(), ignored);
        QVERIFY(f->fileLineText().isEmpty());
        QVERIFY(f.get<QLineEdit>("routeNameEdit")->text().isEmpty());
        for (const char* name : {"exportButton", "invertButton", "removeButton", "upButton", "downButton"})
            QVERIFY2(!f.get<QPushButton>(name)->isEnabled(), name);
        // Nor does the export key write anything.
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        QTest::keyClick(f.get<QPushButton>("exitButton"), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(f.saveFilters.empty());
    }

    void keysRunTheCommands() {
        QTemporaryDir folder;
        DialogFixture f;
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}});
        QWidget* exit = f.get<QPushButton>("exitButton");
        QTest::keyClick(exit, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(f.openFilters.size(), size_t(1));
        QTest::keyClick(exit, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(exit, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(f.saveFilters.size(), size_t(2));
        f.simplifications.push_back(std::nullopt);  // cancelled
        QTest::keyClick(exit, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(f.simplifications.empty());
        QTest::keyClick(exit, Qt::Key_F3);
        QVERIFY(f->isPictureShown());
        QVERIFY(f.get<RoutePicture>("routePicture")->isVisible());
        QTest::keyClick(exit, Qt::Key_F3);
        QVERIFY(!f.get<RoutePicture>("routePicture")->isVisible());
        // Enter on a row opens Modify.
        QTreeView* list = f.get<QTreeView>("waypointList");
        list->setFocus();
        f.selectRow(1);
        f.edits.push_back({true, 9, 9, "Nine"});
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(f.editsWereNew, std::vector<bool>{false});
        QCOMPARE(f.comments(), (std::vector<std::string>{"A", "Nine", "C"}));
        QVERIFY(f.openFilters.size() == 1);
        f.closeAnswers = {QMessageBox::Discard};
        QTest::keyClick(exit, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!f->isVisible());
        QCOMPARE(f.closeQuestions, 1);
    }

    void simplifyIsAskedOnlyForARouteToSimplify() {
        DialogFixture f;
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}});
        f.simplifications.push_back(std::nullopt);
        f->simplifyRoute();
        QCOMPARE(f.simplifications.size(), size_t(1));  // two points: nothing to ask
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}});
        f->simplifyRoute();
        QVERIFY(f.simplifications.empty());
        QVERIFY(!f->document().undoStack().canUndo());
    }

    void theOpenDialogStartsWhereTheLastFileWas() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Trip.itn"));
        QVERIFY(writeTomTomRoute(path.toStdString(), {{1, 1, "A"}}));
        DialogFixture f;
        f->openCommand();
        QCOMPARE(f.openFolders.back(), QString());
        QCOMPARE(f->loadFile(path.toStdString()), 0);
        f->openCommand();
        QCOMPARE(f.openFolders.back(), QFileInfo(path).absolutePath());
    }

    // The layout is the smallest size: the list takes the extra height, and the extra width
    // while the picture is hidden; the picture takes it when shown.
    void theWindowGrows() {
        DialogFixture f;
        MainDialog& w = f.window();
        QTreeView* list = f.get<QTreeView>("waypointList");
        QPushButton* exportButton = f.get<QPushButton>("exportButton");
        QPushButton* open = f.get<QPushButton>("openButton");
        const QRect listAt = list->geometry(), exportAt = exportButton->geometry(), openAt = open->geometry();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(w.minimumSize() + QSize(300, 200));
        QCOMPARE(list->geometry(), QRect(listAt.topLeft(), listAt.size() + QSize(300, 200)));
        QCOMPARE(exportButton->geometry(), exportAt.translated(300, 200));
        QCOMPARE(open->geometry(), openAt.translated(300, 0));

        const int leastWithoutPicture = w.minimumWidth();
        w.setPictureShown(true);
        auto* picture = f.get<RoutePicture>("routePicture");
        QVERIFY(picture->isVisible());
        QCOMPARE(list->width(), listAt.width());
        QCOMPARE(list->height(), listAt.height() + 200);
        QVERIFY(picture->width() >= 300);
        QVERIFY(picture->geometry().left() > list->geometry().right());
        QVERIFY(picture->geometry().right() < open->geometry().left());
        // Shown, the picture adds its least width to the window's.
        QVERIFY(w.minimumWidth() > leastWithoutPicture);
        w.setPictureShown(false);
        QCOMPARE(w.minimumWidth(), leastWithoutPicture);
        QCOMPARE(list->width(), w.width() - w.minimumWidth() + listAt.width());
        // The export panel's group keeps to the right edge, by the Export button.
        QCOMPARE(f.get<QGroupBox>("optionPanel")->mapTo(&w, QPoint(0, 0)).x() + f.get<QGroupBox>("optionPanel")->width(),
                 exportButton->geometry().right() + 1);
    }

    // F3 keeps the window within the screen's room: a wide window grows only to the screen's
    // edge, moving left where it must, and the list and the picture share its width; F3 again
    // gives back what it took.
    void thePictureKeepsTheWindowOnTheScreen_data() {
        QTest::addColumn<int>("widthBefore");
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("shared");
        QTest::newRow("room to grow") << 700 << 0 << false;
        QTest::newRow("moves left") << 1000 << 300 << false;
        QTest::newRow("grows to the edge") << 1200 << 0 << true;
        QTest::newRow("already screen-wide") << 1350 << 30 << true;
    }
    void thePictureKeepsTheWindowOnTheScreen() {
        QFETCH(int, widthBefore);
        QFETCH(int, left);
        QFETCH(bool, shared);
        const QRect screen(0, 0, 1400, 900);
        DialogFixture f(Language::English, {}, screen);
        MainDialog& w = f.window();
        QTreeView* list = f.get<QTreeView>("waypointList");
        QVERIFY(w.isPictureShown());  // a first start with room for it
        w.setPictureShown(false);
        const int leastList = list->width();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(widthBefore, w.height());
        w.move(left, 20);
        QTest::keyClick(f.get<QPushButton>("exitButton"), Qt::Key_F3);
        auto* picture = f.get<RoutePicture>("routePicture");
        QVERIFY(picture->isVisible());
        QVERIFY2(screen.contains(w.frameGeometry()), qPrintable(QStringLiteral("%1 wide at %2").arg(w.frameGeometry().width()).arg(w.frameGeometry().left())));
        QVERIFY(w.width() > widthBefore);
        QVERIFY(picture->width() >= picture->minimumWidth());
        QVERIFY(picture->geometry().right() < f.get<QPushButton>("openButton")->geometry().left());
        QCOMPARE(list->width() > leastList, shared);
        QTest::keyClick(f.get<QPushButton>("exitButton"), Qt::Key_F3);
        QCOMPARE(w.width(), widthBefore);
    }

    // The picture shows at the first start where the screen has room for the window with it,
    // and the choice is kept for the next start.
    void thePictureShowsAtTheFirstStartWhenThereIsRoom_data() {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<bool>("shown");
        QTest::newRow("wide screen") << 1920 << true;
        QTest::newRow("narrow screen") << 640 << false;
    }
    void thePictureShowsAtTheFirstStartWhenThereIsRoom() {
        QFETCH(int, screenWidth);
        QFETCH(bool, shown);
        {
            DialogFixture f(Language::English, {}, QRect(0, 0, screenWidth, 1000));
            QCOMPARE(f->isPictureShown(), shown);
            f->show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
            QVERIFY(f->width() <= screenWidth || !shown);
            f->setPictureShown(!shown);
            f.get<QPushButton>("exitButton")->click();
        }
        MainDialog again;
        QCOMPARE(again.isPictureShown(), !shown);
        QSettings(QSettings::UserScope, QStringLiteral("mirovan"), QStringLiteral("window")).clear();
    }

    // Size, place and the picture are the user's, from one start to the next.
    void sizeAndPictureAreKept() {
        QSize grown;
        {
            DialogFixture f;
            f->show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
            QVERIFY(!f->isPictureShown());  // hidden at the first start
            f->setPictureShown(true);
            grown = f->minimumSize() + QSize(40, 60);
            f->resize(grown);
            f.get<QPushButton>("exitButton")->click();
        }
        MainDialog again;
        QVERIFY(again.isPictureShown());
        QCOMPARE(again.size(), grown);
        QSettings(QSettings::UserScope, QStringLiteral("mirovan"), QStringLiteral("window")).clear();
    }

    void aClickOnThePictureSelectsTheRow() {
        DialogFixture f;
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}});
        auto* picture = f.get<RoutePicture>("routePicture");
        emit picture->rowClicked(2);
        QCOMPARE(f->selectedRow(), 2);
        emit picture->rowClicked(7);  // no such row: the selection stays
        QCOMPARE(f->selectedRow(), 2);
    }

    // The other way: the selected row's waypoint is the picture's, and after a load the whole
    // route is in view.
    void theSelectedRowIsThePicturesAndALoadFitsTheRoute() {
        DialogFixture f;
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f->setPictureShown(true);
        f.setRoute({{2.35f, 48.85f, "Paris"}, {4.83f, 45.76f, "Lyon"}, {7.27f, 43.7f, "Nice"}});
        auto* picture = f.get<RoutePicture>("routePicture");
        f.selectRow(1);
        QCOMPARE(picture->selectedRow(), 1);
        f.selectRow(2);
        QCOMPARE(picture->selectedRow(), 2);
        for (int row = 0; row < 3; ++row)
            QVERIFY2(QRectF(picture->rect()).contains(picture->pixelOf(row)), qPrintable(QString::number(row)));
    }

    // Started with a file, the focus starts on Exit as without one: Return does not open the
    // Open dialog.
    void focusStartsOnExitAfterAStartFile() {
        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("Trip.itn")).toStdString();
        QVERIFY(writeTomTomRoute(path, {{1, 1, "A"}, {2, 2, "B"}}));
        for (const std::string& start : {path, folder.filePath(QStringLiteral("broken.itn")).toStdString()}) {
            if (start != path) QVERIFY(writeTomTomRoute(start, {}));
            DialogFixture f;
            loadStartFile(f.window(), {start});
            f->show();
            QVERIFY(QTest::qWaitForWindowActive(&f.window()));
            QCOMPARE(QApplication::focusWidget(), f.get<QPushButton>("exitButton"));
        }
    }

    // A long path is elided in the middle, so that the file name stays in sight; the tooltip
    // holds it whole.
    void theFileLineKeepsTheFileName() {
        QTemporaryDir folder;
        const QString deep = folder.filePath(QString(120, QLatin1Char('d')));
        QVERIFY(QDir().mkpath(deep));
        const QString path = deep + QStringLiteral("/Paris-Marseille.itn");
        QVERIFY(writeTomTomRoute(path.toStdString(), {{1, 1, "A"}}));
        DialogFixture f;
        QCOMPARE(f->loadFile(path.toStdString()), 0);
        QLabel* line = f.get<QLabel>("fileLine");
        QCOMPARE(f->fileLineText(), QStringLiteral("File : ") + path);
        QCOMPARE(line->toolTip(), f->fileLineText());
        QVERIFY(line->text().endsWith(QStringLiteral("Paris-Marseille.itn")));
        QVERIFY(line->text().contains(QChar(0x2026)));
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
        QVERIFY(line->geometry().right() < f.get<QPushButton>("donateButton")->geometry().left());
    }

    // The window opens centred on its screen at the first start.
    void theWindowStartsCentred() {
        DialogFixture f;
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        const QPoint offset = f->frameGeometry().center() - f->screen()->availableGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
    }

    // A failed load before the window is shown (a file given on the command line) shows its
    // box once the window is there, over it, rather than in a corner of the screen.
    void aMessageBeforeTheWindowWaitsForIt() {
        QTemporaryDir folder;
        const std::string broken = folder.filePath(QStringLiteral("broken.itn")).toStdString();
        QVERIFY(writeTomTomRoute(broken, {}));
        setLanguage(Language::English);
        MainDialog w;
        // Whenever a box opens, the watch notes what it saw and closes it.
        struct Seen {
            bool windowShown;
            QString text;
            QPoint offset;
        };
        std::vector<Seen> seen;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seen.push_back({w.isVisible(), box->text(), box->frameGeometry().center() - w.frameGeometry().center()});
            box->accept();
        });
        watch.start(50);
        QVERIFY(w.loadFile(broken) != 0);
        QVERIFY(seen.empty());
        w.show();
        QTRY_COMPARE(seen.size(), size_t(1));
        QVERIFY(seen[0].windowShown);
        QCOMPARE(seen[0].text, QString::fromUtf8(text(TextId::readFailed)));
        QVERIFY2(seen[0].offset.manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1, %2").arg(seen[0].offset.x()).arg(seen[0].offset.y())));
    }

    void routeNameLimit_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursorAfter");
        const QString ninetyNine(99, QLatin1Char('a'));
        const QString hundredTwenty(120, QLatin1Char('n'));
        QTest::newRow("short") << "Tour" << "Tours" << 5 << "Tours" << 5;
        QTest::newRow("reaches the limit") << ninetyNine << ninetyNine + "b" << 100 << ninetyNine + "b" << 100;
        QTest::newRow("typing past it") << ninetyNine + "b" << ninetyNine + "bc" << 101 << ninetyNine + "b" << 100;
        QTest::newRow("a long name may shrink") << hundredTwenty << hundredTwenty.left(119) << 119
                                                << hundredTwenty.left(119) << 119;
        QTest::newRow("a long name may not grow") << hundredTwenty << hundredTwenty + "x" << 121 << hundredTwenty << 120;
        QTest::newRow("paste cut to the room") << "Tour: " << "Tour: " + QString(150, QLatin1Char('p')) << 156
                                               << "Tour: " + QString(94, QLatin1Char('p')) << 100;
        QTest::newRow("paste over a selection")
            << "Tour: " + QString(94, QLatin1Char('p')) << "Long tour: " + QString(94, QLatin1Char('p')) << 11
            << "Long t" + QString(94, QLatin1Char('p')) << 6;
        QTest::newRow("a pasted emoji goes whole or not at all")
            << ninetyNine << ninetyNine + QString::fromUtf8("\xF0\x9F\x9A\xB2") << 101 << ninetyNine << 99;
        QTest::newRow("paste into the middle") << QString(98, QLatin1Char('a'))
                                               << "aaXYZ" + QString(96, QLatin1Char('a')) << 5
                                               << "aaXY" + QString(96, QLatin1Char('a')) << 4;
    }
    void routeNameLimit() {
        QFETCH(QString, before);
        QFETCH(QString, edited);
        QFETCH(int, cursor);
        QFETCH(QString, text);
        QFETCH(int, cursorAfter);
        const LimitedName limited = limitRouteName(before, edited, cursor);
        QCOMPARE(limited.text, text);
        QCOMPARE(int(limited.cursor), cursorAfter);
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(WindowTests)

}  // namespace mirovan::uitest

#include "window_test.moc"
