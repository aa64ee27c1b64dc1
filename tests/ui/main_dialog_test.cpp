// The main window: start-up states in both languages, the list, its refresh and selection
// rules, loading with its messages, Open and Export with their filters, and closing.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QTreeView>

#include "core/format_registry.h"
#include "dialog_fixture.h"
#include "ui/window_program.h"
#include "ui/ui_support.h"
#include "ui_test_support.h"
#include "ui_tests.h"

Q_DECLARE_METATYPE(mirovan::Language)

namespace mirovan::uitest {
namespace {

class MainDialogTests : public QObject {
    Q_OBJECT
private slots:
    void startUpStates_data() {
        QTest::addColumn<Language>("language");
        // Exit, Open, Export, format label, name (with access keys), Up .. Invert, split, the
        // list's first column, the context menu's first entry
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("English") << Language::English
                                 << QStringList{"E&xit", "&Open", "&Export", "Export file &format :", "&Name :", "Up",
                                                "Down", "Insert", "Remove", "Invert", "Split", "No", "Comment",
                                                "&About Mirovan..."};
        QTest::newRow("French") << Language::French
                                << QStringList{"&Quitter", "&Ouvrir", "&Exporter", "&Format d'exportation :", "&Nom :",
                                               "Monter", "Descendre", "Ajouter", "Supprimer", "Inverser", "Scinder",
                                               "Non", "Description", "&A propos de Mirovan..."};
    }
    void startUpStates() {
        QFETCH(Language, language);
        QFETCH(QStringList, texts);
        DialogFixture f(language);
        MainDialog& w = f.window();
        QCOMPARE(w.windowTitle(), QStringLiteral("Mirovan v1.55"));
        QStringList shown;
        for (const char* name : {"exitButton", "openButton", "exportButton"}) shown << control<QPushButton>(w, name)->text();
        for (const char* name : {"formatLabel", "nameLabel", "upLabel", "downLabel", "insertLabel", "removeLabel", "invertLabel"})
            shown << control<QLabel>(w, name)->text();
        shown << control<QGroupBox>(w, "optionPanel")->title() << control<QComboBox>(w, "splitPresetList")->currentText()
              << control<QTreeView>(w, "waypointList")->model()->headerData(0, Qt::Horizontal).toString()
              << w.actions().first()->text();
        QCOMPARE(shown, texts);
        // The access keys of the window differ from one another.
        QSet<QChar> keys;
        for (const QString& shownText : shown.mid(0, 5)) {
            const qsizetype at = shownText.indexOf(QLatin1Char('&'));
            QVERIFY2(at >= 0 && at + 1 < shownText.size(), qPrintable(shownText));
            keys.insert(shownText[at + 1].toLower());
        }
        keys.insert(control<QPushButton>(w, "changeTemplateButton")->text().section(QLatin1Char('&'), 1).front().toLower());
        QCOMPARE(keys.size(), 6);
        QCOMPARE(f.listRows(), 0);
        QVERIFY(control<QLabel>(w, "fileLine")->text().isEmpty());
        QVERIFY(control<QLabel>(w, "countLine")->text().isEmpty());
        QVERIFY(control<QLineEdit>(w, "routeNameEdit")->text().isEmpty());
        for (const char* off : {"exportButton", "upButton", "downButton", "removeButton", "invertButton"})
            QVERIFY2(!control<QPushButton>(w, off)->isEnabled(), off);
        QVERIFY(control<QPushButton>(w, "insertButton")->isEnabled());
        QCOMPARE(exportPanel(w).selectedFormatRow(), writerRowFor("itn"));
        QVERIFY(control<QGroupBox>(w, "optionPanel")->isVisibleTo(&w));
        QVERIFY(!control<QCheckBox>(w, "optionCheck")->isVisibleTo(&w));
        QVERIFY(!control<QCheckBox>(w, "optionCheck")->isChecked());
        QCOMPARE(control<QLineEdit>(w, "splitCountEdit")->text(), QStringLiteral("0"));
        QVERIFY(!control<QLineEdit>(w, "splitCountEdit")->isEnabled());
        QVERIFY(!control<QPushButton>(w, "changeTemplateButton")->isVisibleTo(&w));
        QVERIFY(!control<QLabel>(w, "templateKindLabel")->isVisibleTo(&w));
        QVERIFY(control<QPushButton>(w, "openButton")->isDefault());
        // The layout is the smallest size; the window may grow and be maximised.
        QCOMPARE(w.size(), w.minimumSize());
        QVERIFY(w.maximumSize().width() > w.minimumSize().width());
        QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
        // The About entry sits first in the context menu (its text is checked above), and F1 opens it.
        QCOMPARE(w.contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(w.actions().first()->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void tabOrderFollowsCreationAndFocusStartsOnExit() {
        DialogFixture f;
        MainDialog& w = f.window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QCOMPARE(QApplication::focusWidget(), control<QPushButton>(w, "exitButton"));
        std::vector<QWidget*> expected;
        for (const char* name : {"exitButton", "openButton", "exportButton", "waypointList", "optionCheck", "formatList",
                                 "splitPresetList", "splitCountEdit", "insertButton", "removeButton", "upButton",
                                 "downButton", "donateButton", "invertButton", "changeTemplateButton", "routeNameEdit"})
            expected.push_back(control<QWidget>(w, name));
        QWidget* exit = expected.front();
        std::vector<QWidget*> chain{exit};
        for (QWidget* at = exit->nextInFocusChain(); at != exit; at = at->nextInFocusChain())
            if (at->focusPolicy() & Qt::TabFocus && w.isAncestorOf(at))
                chain.push_back(at);
        QCOMPARE(chain, expected);
    }

    // Enter presses the push button that has the focus, as in a dialog box; elsewhere it
    // presses the default button, Open.
    void enterPressesTheFocusedButtonElseOpen() {
        DialogFixture f;
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f->activateWindow();
        QCOMPARE(QApplication::focusWidget(), f.get<QPushButton>("exitButton"));
        QTest::keyClick(f.get<QPushButton>("exitButton"), Qt::Key_Return);
        QVERIFY(f.openFilters.empty());
        QCOMPARE(f->result(), int(QDialog::Accepted));

        DialogFixture g;
        g.setRoute({{1, 1, "A"}, {2, 2, "B"}});
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.window()));
        g->activateWindow();
        g.selectRow(0);
        g.get<QPushButton>("downButton")->setFocus();
        QTest::keyClick(g.get<QPushButton>("downButton"), Qt::Key_Return);
        QVERIFY(g.openFilters.empty());
        QCOMPARE(g.comments(), (std::vector<std::string>{"B", "A"}));
        g.get<QLineEdit>("routeNameEdit")->setFocus();
        QTest::keyClick(g.get<QLineEdit>("routeNameEdit"), Qt::Key_Return);
        QCOMPARE(g.openFilters.size(), size_t(1));
    }

    void listShowsWaypointsInTheNumberFormat() {
        DialogFixture f;
        f.setRoute({{2.35f, -0.5f, "Pont-Neuf"}, {0.0f, 1.0f, nullptr}});
        QCOMPARE(f.cell(0, 0), QStringLiteral("Pont-Neuf"));
        QCOMPARE(f.cell(0, 1), QStringLiteral("2.350000"));
        QCOMPARE(f.cell(0, 2), QStringLiteral("-0.500000"));
        QCOMPARE(f.cell(1, 0), QString());
        QCOMPARE(f.cell(1, 1), QStringLiteral("0.000000"));
        const QAbstractItemModel* model = f.get<QTreeView>("waypointList")->model();
        QCOMPARE(model->data(model->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
    }

    void commentsAreUtf8AndEndAtAZeroByte() {
        DialogFixture f;
        f.setRoute({{1, 1, nullptr}}, -1, [](Itinerary& route) { route.setComment(0, "H\xc3\xb4tel\0rest", 11); });
        QCOMPARE(f.cell(0, 0), QString::fromUtf8("Hôtel"));
    }

    void aReplacedRouteShrinksAndGrowsTheList() {
        DialogFixture f;
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}, {4, 4, "D"}, {5, 5, "E"}});
        QCOMPARE(f.listRows(), 5);
        f.setRoute({{7, 7, "F"}, {8, 8, "G"}});
        QCOMPARE(f.listRows(), 2);
        QCOMPARE(f.cell(0, 0), QStringLiteral("F"));
        QCOMPARE(f.cell(1, 1), QStringLiteral("8.000000"));
        QCOMPARE(f.get<QLabel>("countLine")->text(), QStringLiteral("Waypoints : 2"));
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}});
        QCOMPARE(f.listRows(), 3);
        QCOMPARE(f.cell(2, 0), QStringLiteral("C"));
        QVERIFY(f.get<QPushButton>("invertButton")->isEnabled());
        QVERIFY(f.get<QPushButton>("exportButton")->isEnabled());
        f.setRoute({});
        QCOMPARE(f.listRows(), 0);
        QCOMPARE(f.get<QLabel>("countLine")->text(), QStringLiteral("Waypoints : 0"));
        QVERIFY(!f.get<QPushButton>("exportButton")->isEnabled());
        QVERIFY(!f.get<QPushButton>("invertButton")->isEnabled());
    }

    void aReplacedRouteRepaintsTheRowsOnScreen() {
        DialogFixture f;
        // 500 rows, the first and the last comment as given.
        auto handOver = [&f](const char* first, const char* last) {
            Itinerary route;
            for (int i = 0; i < 500; ++i) {
                const int32_t at = route.append();
                route.setLongitude(at, float(i) * 0.01f);
                route.setLatitude(at, 45.0f);
                route.setCommentText(at, i == 0 ? first : i == 499 ? last : "Same");
            }
            f->document().replace(std::move(route), -1);
        };
        handOver("Same", "Same");
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f.get<QTreeView>("waypointList")->scrollToBottom();
        QApplication::processEvents();
        // What the screen shows, not a fresh rendering: a row that is not repainted stays old.
        auto onScreen = [&f] { return f->screen()->grabWindow(f->winId()).toImage(); };
        const QImage before = onScreen();
        // The list starts again at the top; at the bottom, the last row shows its new text.
        handOver("Same", "Changed at the end");
        f.get<QTreeView>("waypointList")->scrollToBottom();
        QApplication::processEvents();
        QVERIFY(onScreen() != before);
        // A row off screen shows its new text once it is scrolled to.
        handOver("Changed at the start", "Changed at the end");
        f.get<QTreeView>("waypointList")->scrollToTop();
        QCOMPARE(f.cell(0, 0), QStringLiteral("Changed at the start"));
    }

    void aReplacedRouteSelectsOnlyARowItHas() {
        DialogFixture f;
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}}, 1);
        QCOMPARE(f->selectedRow(), 1);
        QVERIFY(f.get<QPushButton>("upButton")->isEnabled());
        QVERIFY(!f.get<QPushButton>("downButton")->isEnabled());
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}}, 2);
        QCOMPARE(f->selectedRow(), -1);
        QVERIFY(!f.get<QPushButton>("removeButton")->isEnabled());
    }

    void selectionEnablesUpDownRemove_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        QTest::newRow("first of three") << 3 << 0 << false << true;
        QTest::newRow("middle") << 3 << 1 << true << true;
        QTest::newRow("last") << 3 << 2 << true << false;
        QTest::newRow("only") << 1 << 0 << false << false;
    }
    void selectionEnablesUpDownRemove() {
        QFETCH(int, points);
        QFETCH(int, row);
        QFETCH(bool, up);
        QFETCH(bool, down);
        DialogFixture f;
        if (points == 1)
            f.setRoute({{1, 1, "A"}});
        else
            f.setRoute({{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}});
        f.selectRow(row);
        QCOMPARE(f.get<QPushButton>("upButton")->isEnabled(), up);
        QCOMPARE(f.get<QPushButton>("downButton")->isEnabled(), down);
        QVERIFY(f.get<QPushButton>("removeButton")->isEnabled());
        f.get<QTreeView>("waypointList")->selectionModel()->clearSelection();
        for (const char* off : {"upButton", "downButton", "removeButton"}) QVERIFY2(!f.get<QPushButton>(off)->isEnabled(), off);
    }

    void loadReportsWhatTheDispatchSays_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextId>("messageId");
        QTest::addColumn<int>("icon");
        QTest::newRow("unknown extension") << "notes.xyz" << QByteArray("x") << TextId::unknownFormat << int(QMessageBox::Critical);
        QTest::newRow("empty itn") << "empty.itn" << QByteArray() << TextId::readFailed << int(QMessageBox::Critical);
        QTest::newRow("itn without a line") << "short.itn" << QByteArray("text") << TextId::noItinerary << int(QMessageBox::Warning);
    }
    void loadReportsWhatTheDispatchSays() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(TextId, messageId);
        QFETCH(int, icon);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        DialogFixture f(Language::French);
        f.setRoute({{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}});
        f.selectRow(1);
        QVERIFY(f->loadFile(path.toStdString()) != 0);
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].text, QString::fromUtf8(text(messageId)));
        QCOMPARE(int(f.messages[0].icon), icon);
        QCOMPARE(f.listRows(), 0);
        QVERIFY(f->document().currentPath().empty());
        // The emptied list has no row selected, so no command on a row is offered.
        QCOMPARE(f->selectedRow(), -1);
        for (const char* off : {"upButton", "downButton", "removeButton"}) QVERIFY2(!f.get<QPushButton>(off)->isEnabled(), off);
    }

    void loadShowsTheRoute() {
        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("Trip.itn")).toStdString();
        QVERIFY(writeTomTomRoute(path, {{2.35f, 48.85f, "Paris"}}));
        DialogFixture f;
        QCOMPARE(f->loadFile(path), 0);
        QVERIFY(f.messages.empty());
        QCOMPARE(f->document().currentPath(), path);
        QCOMPARE(f.get<QLabel>("fileLine")->text(), QStringLiteral("File : ") + QString::fromStdString(path));
        QCOMPARE(f.get<QLineEdit>("routeNameEdit")->text(), QStringLiteral("Trip"));
        QCOMPARE(f.get<QLabel>("countLine")->text(), QStringLiteral("Waypoints : 1"));
        QVERIFY(f.get<QPushButton>("exportButton")->isEnabled());
        QVERIFY(!f.get<QPushButton>("invertButton")->isEnabled());
        QCOMPARE(f->selectedRow(), -1);
        QVERIFY(f.get<QPushButton>("openButton")->isEnabled());
    }

    void startFileIsLoadedOnlyWhenItExists() {
        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("Trip.itn")).toStdString();
        QVERIFY(writeTomTomRoute(path, {{2.35f, 48.85f, "Paris"}, {3, 47, "Auxerre"}}));
        DialogFixture f;
        loadStartFile(f.window(), {path + ".missing"});
        QCOMPARE(f.listRows(), 0);
        QVERIFY(f.messages.empty());
        loadStartFile(f.window(), {path});
        QCOMPARE(f.listRows(), 2);
    }

    void aLongRouteNameIsShownWholeButTypingStopsAtOneHundred() {
        QTemporaryDir folder;
        const std::string longTitle(120, 'n');
        const std::string path = folder.filePath(QString::fromStdString(longTitle + ".itn")).toStdString();
        QVERIFY(writeTomTomRoute(path, {{1, 1, "A"}}));
        DialogFixture f;
        QCOMPARE(f->loadFile(path), 0);
        QCOMPARE(f.get<QLineEdit>("routeNameEdit")->text().size(), 120);
        f.get<QLineEdit>("routeNameEdit")->setFocus();
        f.get<QLineEdit>("routeNameEdit")->end(false);
        QTest::keyClicks(f.get<QLineEdit>("routeNameEdit"), "xy");
        QCOMPARE(f.get<QLineEdit>("routeNameEdit")->text().size(), 120);
        QTest::keyClick(f.get<QLineEdit>("routeNameEdit"), Qt::Key_Backspace);
        QCOMPARE(f.get<QLineEdit>("routeNameEdit")->text().size(), 119);
        f.get<QLineEdit>("routeNameEdit")->selectAll();
        QTest::keyClicks(f.get<QLineEdit>("routeNameEdit"), QString(99, QLatin1Char('a')) + QStringLiteral("bc"));
        QCOMPARE(f.get<QLineEdit>("routeNameEdit")->text(), QString(99, QLatin1Char('a')) + QStringLiteral("b"));
    }

    // A paste that would pass 100 characters is cut to the room left, as a limited edit does.
    void aPasteIsCutToOneHundred() {
        DialogFixture f;
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f->activateWindow();
        QLineEdit* name = f.get<QLineEdit>("routeNameEdit");
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Tour: "));
        QApplication::clipboard()->setText(QString(150, QLatin1Char('p')));
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(name->text(), QStringLiteral("Tour: ") + QString(94, QLatin1Char('p')));
        QCOMPARE(name->cursorPosition(), 100);
        // Into the middle, over a selection: the selection goes, the rest of the paste fits.
        name->setSelection(0, 6);
        QApplication::clipboard()->setText(QStringLiteral("Long tour: "));
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(name->text(), QStringLiteral("Long t") + QString(94, QLatin1Char('p')));
        QCOMPARE(name->cursorPosition(), 6);
    }

    // Longer than a line edit holds by default (32767 characters): still shown and exported whole.
    void aVeryLongRouteNameIsKeptWhole() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Long.gpx"));
        const QByteArray name(40000, 'n');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><gpx><rte><name>" + name +
                   "</name><rtept lat=\"1\" lon=\"2\"><name>A</name></rtept></rte></gpx>");
        file.close();
        DialogFixture f;
        QCOMPARE(f->loadFile(path.toStdString()), 0);
        QCOMPARE(f.get<QLineEdit>("routeNameEdit")->text().size(), name.size());
        f->exportCommand();  // cancelled; the name is taken all the same
        uint32_t length = 0;
        f->document().itinerary().getName(&length);
        QCOMPARE(qsizetype(length), name.size());
    }

    void openFilterInQtForm() {
        DialogFixture f(Language::French);
        f->openCommand();  // cancelled: nothing loads
        QCOMPARE(f.openFilters.size(), size_t(1));
        const QStringList filters = f.openFilters[0].split(QStringLiteral(";;"));
        QVERIFY(filters.first().startsWith(QStringLiteral("Tous les formats (")));
        QVERIFY(filters.first().contains(QStringLiteral("*.itn")));
        QVERIFY(filters.contains(QStringLiteral("TomTom 3, 5 & 6, Go, Rider, One (*.itn)")));
        QCOMPARE(filters.last(), QStringLiteral("Tous les fichiers (*)"));
        QCOMPARE(qtFilter("MapSource (*.mps, *.gdb)|*.mps;*.gdb|All files (*.*)|*.*||"),
                 QStringLiteral("MapSource (*.mps *.gdb);;All files (*)"));
    }

    void openClearsTheLinesBeforeLoading() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Trip.itn"));
        QVERIFY(writeTomTomRoute(path.toStdString(), {{1, 1, "A"}, {2, 2, "B"}}));
        DialogFixture f;
        f.openAnswers = {path, folder.filePath(QStringLiteral("broken.itn"))};
        f->openCommand();
        QCOMPARE(f.listRows(), 2);
        f->openCommand();  // the second file does not exist
        QCOMPARE(f.messages.size(), size_t(1));
        QVERIFY(f.get<QLabel>("fileLine")->text().isEmpty());
        QVERIFY(f.get<QLabel>("countLine")->text().isEmpty());
        QVERIFY(f.get<QLineEdit>("routeNameEdit")->text().isEmpty());
        QVERIFY(!f.get<QPushButton>("exportButton")->isEnabled());
        QCOMPARE(f.listRows(), 0);
    }

    void exportProposesTheRouteNameOrTheFileTitle() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Trip.itn"));
        QVERIFY(writeTomTomRoute(path.toStdString(), {{1, 1, "A"}, {2, 2, "B"}}));
        DialogFixture f;
        QCOMPARE(f->loadFile(path.toStdString()), 0);
        f.get<QLineEdit>("routeNameEdit")->clear();
        f->exportCommand();  // cancelled
        QCOMPARE(f.saveNames.back(), QStringLiteral("Trip"));
        QCOMPARE(f.saveSuffixes.back(), QStringLiteral("itn"));
        QCOMPARE(f.saveFilters.back(), QStringLiteral("TomTom 3, 5 & 6, Go, Rider, One (*.itn);;All files (*)"));
        QCOMPARE(QString::fromLatin1(f->document().itinerary().getName()), QStringLiteral("Trip"));
        f.get<QLineEdit>("routeNameEdit")->setText(QString::fromUtf8("Côte d'Azur"));
        f->exportCommand();
        QCOMPARE(f.saveNames.back(), QString::fromUtf8("Côte d'Azur"));
        QCOMPARE(std::string(f->document().itinerary().getName()), std::string("C\xc3\xb4te d'Azur"));
    }

    // A GPX route longer than Garmin's units take is written all the same, with a warning box;
    // as a track it is written without one.
    void exportWarnsOfAGpxRouteTooLongForGarminUnits() {
        QTemporaryDir folder;
        QFile source(folder.filePath(QStringLiteral("long.itn")));
        QVERIFY(source.open(QIODevice::WriteOnly));
        for (int i = 0; i <= 250; ++i) source.write(QByteArray::number(200000 + i) + "|4500000|P|0|\r\n");
        source.close();
        DialogFixture f;
        QCOMPARE(f->loadFile(source.fileName().toStdString()), 0);
        const int row = rowForKey("gpx11");
        auto* formats = f.get<QComboBox>("formatList");
        formats->setCurrentIndex(formats->findData(row));
        const std::string target = folder.filePath(QStringLiteral("long.gpx")).toStdString();
        f.get<QCheckBox>("optionCheck")->setChecked(false);
        QCOMPARE(f->exportFile(target, size_t(row)), 0);
        QVERIFY(f.messages.empty());
        f.get<QCheckBox>("optionCheck")->setChecked(true);
        QCOMPARE(f->exportFile(target, size_t(row)), 0);
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages.back().icon, QMessageBox::Warning);
        QCOMPARE(f.messages.back().text, QStringLiteral("long.gpx: 1 waypoint beyond 250: ") + uiTextWith(TextId::gpxRouteLimitReason, QStringLiteral("250")));
    }

    void closingClearsTheDocument() {
        DialogFixture f;
        f.setRoute({{1, 1, "A"}});
        f.get<QPushButton>("exitButton")->click();
        QCOMPARE(f->result(), int(QDialog::Accepted));
        QCOMPARE(f->document().itinerary().count(), 0);

        DialogFixture g;
        g.setRoute({{1, 1, "A"}});
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.window()));
        QTest::keyClick(&g.window(), Qt::Key_Escape);
        QCOMPARE(g->result(), int(QDialog::Rejected));
        g.setRoute({{1, 1, "A"}});
        g->show();
        g->close();
        QCOMPARE(g->document().itinerary().count(), 0);
    }

    // Without a display a QApplication would abort the program: every run of the command
    // line that opens no window must end by itself, converting or not.
    void theBatchRunsWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");  // "@" stands for the folder of Trip.itn
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reports");
        QTest::newRow("converts") << QStringList{"@/*.ITN", "csv"} << 0 << false;
        QTest::newRow("French, converts") << QStringList{"LANG_FRENCH", "@/*.itn", "gpx"} << 0 << false;
        QTest::newRow("no writer") << QStringList{"@/*.itn", "gdb"} << 2 << true;
        QTest::newRow("nothing matches") << QStringList{"@/*.gpx", "itn"} << 2 << true;
        QTest::newRow("formats") << QStringList{"--formats"} << 0 << false;
    }
    void theBatchRunsWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(bool, reports);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Trip.itn"));
        QVERIFY(writeTomTomRoute(path.toStdString(), {{1, 1, "A"}, {2, 2, "B"}}));
        for (QString& argument : arguments) argument.replace(QLatin1Char('@'), folder.path());
        QProcess batch;
        batch.setProcessEnvironment(environment);
        batch.start(QStringLiteral(MIROVAN_EXECUTABLE), arguments);
        QVERIFY(batch.waitForFinished(20000));
        QCOMPARE(batch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(batch.exitCode(), status);
        QCOMPARE(batch.readAllStandardError().isEmpty(), !reports);
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(MainDialogTests)

}  // namespace mirovan::uitest

#include "main_dialog_test.moc"
