// Real files through the window: open a TomTom itinerary, edit it, export it, with the file
// dialogs answered at their seams; the option of the panel reaching the writer.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "core/format_registry.h"
#include "dialog_fixture.h"
#include "support/test_support.h"
#include "ui_test_support.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

class RoundTripTests : public QObject {
    Q_OBJECT
private slots:
    void openEditAndExport() {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("Trip.itn"));
        // Coordinates exact in binary, so that the expected lines do not depend on rounding.
        QVERIFY(writeTomTomRoute(source.toStdString(), {{2.5f, 48.75f, "Paris"}, {4.25f, 45.5f, "Lyon"},
                                                         {5.375f, 43.25f, "Marseille"}}));
        DialogFixture f;
        f.openAnswers.push_back(source);
        f.get<QPushButton>("openButton")->click();
        QCOMPARE(f.listRows(), 3);

        f.selectRow(2);
        f.get<QPushButton>("upButton")->click();  // Paris, Marseille, Lyon; Marseille selected
        f.edits.push_back({true, 6.125f, 45.625f, "Chamb\xc3\xa9ry"});
        f.get<QPushButton>("insertButton")->click();  // before Marseille
        f.selectRow(0);
        QTest::keyClick(f.get<QTreeView>("waypointList"), Qt::Key_Delete);
        f.get<QLineEdit>("routeNameEdit")->setText(QStringLiteral("Alpes"));

        const QString target = folder.filePath(QStringLiteral("Alpes.itn"));
        f.saveAnswers.push_back(target);
        f.get<QPushButton>("exportButton")->click();
        QVERIFY(f.messages.empty());
        QCOMPARE(f.saveNames.back(), QStringLiteral("Alpes"));
        QCOMPARE(test::readBytes(target.toStdString()), std::string("+612500|+4562500|Chamb\xe9ry|4|\n"
                                                                  "+537500|+4325000|Marseille|1|\n"
                                                                  "+425000|+4550000|Lyon|3|\n"));
    }

    // Names in any script typed into the Modify dialog are shown as typed and written: whole to
    // GPX 1.1, to itn as far as Windows-1252 holds them, the loss said after that export only.
    void namesInAnyScriptAreTypedShownAndExported() {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("Trip.itn"));
        QVERIFY(writeTomTomRoute(source.toStdString(), {{2.5f, 48.75f, "Paris"}, {4.25f, 45.5f, "Lyon"}}));
        DialogFixture f;
        QCOMPARE(f->loadFile(source.toStdString()), 0);
        const QString typed[] = {QString::fromUtf8("Москва"), QString::fromUtf8("東京 Tōkyō")};
        for (int row = 0; row < 2; ++row) {
            f.typeIntoWaypointDialog = [&](QDialog& dialog) {
                auto* comment = dialog.findChild<QLineEdit*>(QStringLiteral("commentEdit"));
                comment->selectAll();
                // One key a character, as a keyboard of that script sends it (keyClicks takes
                // ASCII only).
                for (const QChar character : typed[row])
                    QTest::sendKeyEvent(QTest::Click, comment, Qt::Key_unknown, QString(character), Qt::NoModifier);
            };
            f.selectRow(row);
            QTest::keyClick(f.get<QTreeView>("waypointList"), Qt::Key_Return);
            QCOMPARE(f.cell(row, 0), typed[row]);
        }
        auto* formats = f.get<QComboBox>("formatList");

        formats->setCurrentIndex(formats->findData(rowForKey("gpx11")));
        const QString gpx = folder.filePath(QStringLiteral("Trip.gpx"));
        f.saveAnswers.push_back(gpx);
        f->exportCommand();
        QVERIFY(f.messages.empty());
        Itinerary back;
        QCOMPARE(loadFile(gpx.toStdString(), back).result, 0);
        QCOMPARE(QString::fromUtf8(back.commentAt(0)), typed[0]);
        QCOMPARE(QString::fromUtf8(back.commentAt(1)), typed[1]);

        formats->setCurrentIndex(formats->findData(rowForKey("tomtom")));
        const QString itn = folder.filePath(QStringLiteral("Out.itn"));
        f.saveAnswers.push_back(itn);
        f->exportCommand();
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages.back().icon, QMessageBox::Warning);
        QCOMPARE(f.messages.back().text,
                 QStringLiteral("Out.itn: 2 names lost letters: TomTom 3, 5 & 6, Go, Rider, One (*.itn) holds Windows-1252 only"));
        QCOMPARE(test::readBytes(itn.toStdString()), std::string("+250000|+4875000|??????|4|\n+425000|+4550000|?? T?ky?|3|\n"));
    }

    void theSplitCountReachesTheWriter() {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("Long.itn"));
        std::vector<Point> points;
        for (int i = 0; i < 40; ++i) points.push_back({1.0f + float(i), 45.0f, "P"});
        QVERIFY(writeTomTomRoute(source.toStdString(), points));
        DialogFixture f;
        QCOMPARE(f->loadFile(source.toStdString()), 0);
        f.get<QComboBox>("splitPresetList")->setCurrentIndex(1);  // Tomtom 3: 16 waypoints a file
        f.saveAnswers.push_back(folder.filePath(QStringLiteral("out.itn")));
        f->exportCommand();
        QVERIFY(f.messages.empty());
        const QStringList written = QDir(folder.path()).entryList({QStringLiteral("out*")}, QDir::Files, QDir::Name);
        QCOMPARE(written, (QStringList{"out_1.itn", "out_2.itn", "out_3.itn"}));
        const std::string firstPart = test::readBytes(folder.filePath(QStringLiteral("out_1.itn")).toStdString());
        QCOMPARE(std::count(firstPart.begin(), firstPart.end(), '\n'), 16);
    }

    // The ticked box reaches the GPX writer, which then drops the commas of the names; once
    // cleared, the commas are written again.
    void theCheckBoxReachesTheWriter() {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("Trip.itn"));
        QVERIFY(writeTomTomRoute(source.toStdString(), {{2.5f, 48.75f, "Paris, Notre-Dame"}, {4.25f, 45.5f, "Lyon"}}));
        DialogFixture f;
        QCOMPARE(f->loadFile(source.toStdString()), 0);
        f.get<QComboBox>("formatList")->setCurrentIndex(f.get<QComboBox>("formatList")->findData(writerRowFor("gpx")));
        QVERIFY(f.get<QCheckBox>("optionCheck")->isVisibleTo(&f.window()));
        QTest::mouseClick(f.get<QCheckBox>("optionCheck"), Qt::LeftButton, {}, QPoint(4, f.get<QCheckBox>("optionCheck")->height() / 2));
        QVERIFY(f.get<QCheckBox>("optionCheck")->isChecked());
        const QString ticked = folder.filePath(QStringLiteral("ticked.gpx"));
        const QString cleared = folder.filePath(QStringLiteral("cleared.gpx"));
        f.saveAnswers = {ticked, cleared};
        f->exportCommand();
        f.get<QCheckBox>("optionCheck")->setChecked(false);
        f->exportCommand();
        QVERIFY(f.messages.empty());
        const std::string withTick = test::readBytes(ticked.toStdString());
        const std::string withoutTick = test::readBytes(cleared.toStdString());
        QVERIFY(withTick.find("<name>Paris Notre-Dame</name>") != std::string::npos);
        QVERIFY(withoutTick.find("<name>Paris, Notre-Dame</name>") != std::string::npos);
    }

    void aFailedExportShowsItsMessage() {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("Trip.itn"));
        QVERIFY(writeTomTomRoute(source.toStdString(), {{1, 1, "A"}}));
        DialogFixture f(Language::French);
        QCOMPARE(f->loadFile(source.toStdString()), 0);
        f.saveAnswers.push_back(folder.filePath(QStringLiteral("missing/folder/out.itn")));
        f->exportCommand();
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].text, QString::fromUtf8("Erreur d'ecriture du fichier."));
        QCOMPARE(f.messages[0].icon, QMessageBox::Critical);
        QVERIFY(f.get<QPushButton>("exportButton")->isEnabled());
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(RoundTripTests)

}  // namespace mirovan::uitest

#include "round_trip_test.moc"
