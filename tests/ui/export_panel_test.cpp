// The export options panel: what it shows for each output format, the split presets and
// count, the option that reaches the writer, the format list and the template seam.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTest>

#include "core/format_registry.h"
#include "dialog_fixture.h"
#include "formats/journey/journey_template.h"
#include "support/test_support.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

// Chooses a format-table row in the format list: false when the list does not offer it.
bool chooseRow(MainDialog& w, int row) {
    const int entry = control<QComboBox>(w, "formatList")->findData(row);
    if (entry < 0) return false;
    control<QComboBox>(w, "formatList")->setCurrentIndex(entry);
    return true;
}

QString oneLine(const QString& text) { return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

class ExportPanelTests : public QObject {
    Q_OBJECT
private slots:
    void panelPerFormat_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("caption");  // empty: the group box is hidden
        QTest::addColumn<QString>("check");    // empty: the check box is hidden
        QTest::addColumn<bool>("split");
        QTest::newRow("gpx") << rowForKey("gpx") << "Options" << "Remove commas" << false;
        QTest::newRow("itn") << rowForKey("tomtom") << "Split" << "" << true;
        QTest::newRow("kml") << rowForKey("kml") << "Options" << "Remove accents" << false;
        QTest::newRow("mag") << rowForKey("magellan") << "Options" << "eXplorist" << false;
        QTest::newRow("kmz") << rowForKey("kmz") << "Options" << "Remove accents" << false;
        QTest::newRow("geojson") << rowForKey("geojson") << "" << "" << false;
        QTest::newRow("gpx11") << rowForKey("gpx11") << "Options" << "Route instead of track" << false;
        for (const char* key : {"autoroute", "pcx5", "ozi", "ozice", "navigon", "destinator", "csv", "tcx", "bcr", "rdn"})
            QTest::newRow(key) << rowForKey(key) << "" << "" << false;
    }
    void panelPerFormat() {
        QFETCH(int, row);
        QFETCH(QString, caption);
        QFETCH(QString, check);
        QFETCH(bool, split);
        DialogFixture f;
        MainDialog& w = f.window();
        QVERIFY(chooseRow(w, row));
        QCOMPARE(control<QGroupBox>(w, "optionPanel")->isVisibleTo(&w), !caption.isEmpty());
        QCOMPARE(control<QGroupBox>(w, "optionPanel")->title(), caption);
        QCOMPARE(control<QCheckBox>(w, "optionCheck")->isVisibleTo(&w), !check.isEmpty());
        QCOMPARE(oneLine(control<QCheckBox>(w, "optionCheck")->text()), check);
        QCOMPARE(control<QComboBox>(w, "splitPresetList")->isVisibleTo(&w), split);
        QCOMPARE(control<QLineEdit>(w, "splitCountEdit")->isVisibleTo(&w), split);
        QVERIFY(!control<QLabel>(w, "templateKindLabel")->isVisibleTo(&w));
        QVERIFY(!control<QPushButton>(w, "changeTemplateButton")->isVisibleTo(&w));
    }

    void checkTextsFollowTheLanguageAndFitTheirPlace() {
        DialogFixture f(Language::French);
        QVERIFY(chooseRow(f.window(), rowForKey("kml")));
        QCOMPARE(oneLine(f.get<QCheckBox>("optionCheck")->text()), QStringLiteral("Enlever les accents"));
        QCOMPARE(f.get<QGroupBox>("optionPanel")->title(), QStringLiteral("Options"));
        QVERIFY(f.get<QCheckBox>("optionCheck")->sizeHint().width() <= f.get<QCheckBox>("optionCheck")->width());
    }

    void theTickSurvivesFormatChangesAndReachesEveryOtherWriter() {
        DialogFixture f;
        MainDialog& w = f.window();
        const int gpx = rowForKey("gpx"), kml = rowForKey("kml"), csv = rowForKey("csv");
        QVERIFY(chooseRow(w, gpx));
        control<QCheckBox>(w, "optionCheck")->setChecked(true);
        QVERIFY(chooseRow(w, kml));
        QVERIFY(control<QCheckBox>(w, "optionCheck")->isChecked());
        QVERIFY(chooseRow(w, csv));
        QVERIFY(!control<QCheckBox>(w, "optionCheck")->isVisibleTo(&w));
        QCOMPARE(exportPanel(w).writerOption(size_t(csv)), 1);
        QCOMPARE(exportPanel(w).writerOption(size_t(gpx)), 1);
        control<QCheckBox>(w, "optionCheck")->setChecked(false);
        QCOMPARE(exportPanel(w).writerOption(size_t(kml)), 0);
    }

    void splitPresets_data() {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("option");
        QTest::newRow("No") << 0 << "0" << 0;
        QTest::newRow("Tomtom 3") << 1 << "16" << 16;
        QTest::newRow("Tomtom 5") << 2 << "48" << 48;
        QTest::newRow("TomTom since 2014") << 3 << "255" << 255;
    }
    void splitPresets() {
        QFETCH(int, preset);
        QFETCH(QString, count);
        QFETCH(int, option);
        DialogFixture f;
        MainDialog& w = f.window();
        control<QComboBox>(w, "splitPresetList")->setCurrentIndex(preset);
        QCOMPARE(control<QLineEdit>(w, "splitCountEdit")->text(), count);
        QVERIFY(!control<QLineEdit>(w, "splitCountEdit")->isEnabled());
        QCOMPARE(exportPanel(w).writerOption(size_t(writerRowFor("itn"))), option);
    }

    // Every split preset shows whole in the closed list, in either language, and the group,
    // the right column's buttons and the window make room for it.
    void splitPresetsShowWhole_data() {
        QTest::addColumn<Language>("language");
        QTest::newRow("English") << Language::English;
        QTest::newRow("French") << Language::French;
    }
    void splitPresetsShowWhole() {
        QFETCH(Language, language);
        DialogFixture f(language);
        MainDialog& w = f.window();
        QVERIFY(chooseRow(w, writerRowFor("itn")));
        auto* presets = f.get<QComboBox>("splitPresetList");
        QStyleOptionComboBox option;
        option.initFrom(presets);
        option.editable = false;
        const QRect textArea =
            presets->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, presets);
        for (int entry = 0; entry < presets->count(); ++entry)
            QVERIFY2(presets->fontMetrics().horizontalAdvance(presets->itemText(entry)) <= textArea.width(),
                     qPrintable(presets->itemText(entry)));
        QVERIFY(presets->itemText(3).startsWith(QStringLiteral("TomTom (2014")));
        auto* group = f.get<QGroupBox>("optionPanel");
        const QRect groupInWindow(group->mapTo(&w, QPoint(0, 0)), group->size());
        QVERIFY(group->rect().contains(presets->geometry().translated(-group->pos())));
        auto* exportButton = f.get<QPushButton>("exportButton");
        QCOMPARE(exportButton->geometry().left(), groupInWindow.left());
        QCOMPARE(exportButton->geometry().right(), groupInWindow.right());
        QCOMPARE(f.get<QPushButton>("openButton")->width(), exportButton->width());
        QVERIFY(groupInWindow.right() < w.minimumWidth());
        QVERIFY(f.get<QTreeView>("waypointList")->geometry().right() < groupInWindow.left());
    }

    void manualCountKeepsItsTextAndTakesFourDigits() {
        DialogFixture f;
        MainDialog& w = f.window();
        const size_t itn = size_t(writerRowFor("itn"));
        QComboBox* presets = control<QComboBox>(w, "splitPresetList");
        presets->setCurrentIndex(2);
        presets->setCurrentIndex(presets->count() - 1);
        QVERIFY(control<QLineEdit>(w, "splitCountEdit")->isEnabled());
        QCOMPARE(control<QLineEdit>(w, "splitCountEdit")->text(), QStringLiteral("48"));
        control<QLineEdit>(w, "splitCountEdit")->clear();
        QCOMPARE(exportPanel(w).writerOption(itn), 0);
        QTest::keyClicks(control<QLineEdit>(w, "splitCountEdit"), QStringLiteral("12a-345"));
        QCOMPARE(control<QLineEdit>(w, "splitCountEdit")->text(), QStringLiteral("1234"));
        QCOMPARE(exportPanel(w).writerOption(itn), 1234);
        // The typed count survives a change of format.
        QVERIFY(chooseRow(w, rowForKey("gpx")));
        QVERIFY(chooseRow(w, int(itn)));
        QCOMPARE(control<QLineEdit>(w, "splitCountEdit")->text(), QStringLiteral("1234"));
        QVERIFY(control<QLineEdit>(w, "splitCountEdit")->isEnabled());
    }

    void formatListHoldsTheWritableRowsAndKeepsItsPosition() {
        DialogFixture f(Language::French);
        MainDialog& w = f.window();
        std::vector<int> rows;
        for (size_t row = 0; row < formatTable().size(); ++row)
            if (formatTable()[row].writer) rows.push_back(int(row));
        QCOMPARE(control<QComboBox>(w, "formatList")->count(), int(rows.size()));
        for (int entry = 0; entry < control<QComboBox>(w, "formatList")->count(); ++entry) {
            QCOMPARE(control<QComboBox>(w, "formatList")->itemData(entry).toInt(), rows[size_t(entry)]);
            QCOMPARE(control<QComboBox>(w, "formatList")->itemText(entry), QString::fromStdString(formatDescription(size_t(rows[size_t(entry)]))));
        }
        const int last = control<QComboBox>(w, "formatList")->count() - 1;
        control<QComboBox>(w, "formatList")->setCurrentIndex(last);
        exportPanel(w).fillFormatList();
        QCOMPARE(control<QComboBox>(w, "formatList")->currentIndex(), last);
    }

    void firstEntryIsNamedAfterTheTemplate_data() {
        QTest::addColumn<QByteArray>("templatePath");
        QTest::addColumn<QString>("entry");
        QTest::newRow("no template") << QByteArray() << "AutoRoute (*.axe)";
        QTest::newRow("MapPoint") << QByteArray("/t/trip.ptt") << "MapPoint (*.ptm)";
        QTest::newRow("capitals") << QByteArray("/t/trip.PTT") << "AutoRoute (*.axe)";
        QTest::newRow("unknown") << QByteArray("/t/trip.xyz") << "AutoRoute (*.axe)";
    }
    void firstEntryIsNamedAfterTheTemplate() {
        QFETCH(QByteArray, templatePath);
        QFETCH(QString, entry);
        test::SettingsFolder settings;
        if (!templatePath.isEmpty())
            QVERIFY(settings.writeSettings(("[Software\\Mirovan]\r\nTemplate=" + templatePath + "\r\n").toStdString()));
        DialogFixture f;
        QComboBox* formats = f.get<QComboBox>("formatList");
        const int journey = formats->findData(rowForKey("autoroute"));
        QVERIFY(journey >= 0);
        QCOMPARE(formats->itemText(journey), entry);
    }

    // The window and the journey writer read the same stored setting: what the window shows
    // for the template is always what the writer will use.
    void theStoredTemplateSettingNamesTheJourneyEntryAndTheKind() {
        test::SettingsFolder settings;
        QVERIFY(settings.writeSettings("[Software\\Mirovan]\r\nTemplate=/t/trip.ptt\r\n"));
        DialogFixture f(Language::French);
        MainDialog& w = f.window();
        QComboBox* formats = f.get<QComboBox>("formatList");
        QLabel* kind = f.get<QLabel>("templateKindLabel");
        const int journey = formats->findData(rowForKey("autoroute"));
        QCOMPARE(exportPanel(w).templatePath(), std::string("/t/trip.ptt"));
        QCOMPARE(formats->itemText(journey), QStringLiteral("MapPoint (*.ptm)"));
        QCOMPARE(kind->text(), QStringLiteral("MapPoint"));
        formats->setCurrentIndex(journey);

        f.templateAnswers = {QStringLiteral("/t/trip.stt")};
        exportPanel(w).changeTemplate();
        QCOMPARE(readTemplateSetting().value_or(""), std::string("/t/trip.stt"));
        QCOMPARE(formats->itemText(journey), QStringLiteral("Streets & Trips (*.est)"));
        QCOMPARE(kind->text(), QStringLiteral("Streets & Trips"));
        QCOMPARE(formats->currentIndex(), journey);
        QVERIFY(!kind->isVisibleTo(&w) && !f.get<QPushButton>("changeTemplateButton")->isVisibleTo(&w));

        // A path the setting cannot hold (the file trims the blank) is not stored, and the
        // window goes on showing the template the writer still uses.
        f.templateAnswers = {QStringLiteral(" /t/blank.ptt")};
        exportPanel(w).changeTemplate();
        QCOMPARE(readTemplateSetting().value_or(""), std::string("/t/trip.stt"));
        QCOMPARE(exportPanel(w).templatePath(), std::string("/t/trip.stt"));
        QCOMPARE(formats->itemText(journey), QStringLiteral("Streets & Trips (*.est)"));

        // A template of another kind is named as unknown; cancelling changes nothing.
        f.templateAnswers = {QStringLiteral("/t/trip.xyz"), QString()};
        exportPanel(w).changeTemplate();
        QCOMPARE(kind->text(), QStringLiteral("Inconnu"));
        exportPanel(w).changeTemplate();
        QCOMPARE(exportPanel(w).templatePath(), std::string("/t/trip.xyz"));

        // An empty choice clears the setting: the embedded template again.
        f.templateAnswers = {QStringLiteral("")};
        exportPanel(w).changeTemplate();
        QVERIFY(!readTemplateSetting());
        QVERIFY(exportPanel(w).templatePath().empty());
        QCOMPARE(formats->itemText(journey), QStringLiteral("AutoRoute (*.axe)"));
        QCOMPARE(kind->text(), QString::fromUtf8("Intégré"));
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(ExportPanelTests)

}  // namespace mirovan::uitest

#include "export_panel_test.moc"
