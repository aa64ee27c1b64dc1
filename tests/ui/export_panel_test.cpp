// The export options panel: what it shows for each output format, the split presets and
// count, the option that reaches the writer, the format list and the template seam.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/format_registry.h"
#include "dialog_fixture.h"
#include "formats/journey/journey_template.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

// Puts a format-table row into the format list and chooses it, whether or not its writer has
// been built, so that the panel's layout per extension is seen for every row.
void chooseRow(MainDialog& w, int row) {
    int entry = w.formatList->findData(row);
    if (entry < 0) {
        w.formatList->addItem(QStringLiteral("row %1").arg(row), row);
        entry = w.formatList->count() - 1;
    }
    w.formatList->setCurrentIndex(entry);
}

// The template setting kept in a folder of its own for the life of the object, never in the
// system's configuration folder.
class OwnSettingsFolder {
public:
    OwnSettingsFolder() {
        before_ = qgetenv("MIROVAN_CONFIG_DIR");
        hadBefore_ = qEnvironmentVariableIsSet("MIROVAN_CONFIG_DIR");
        qputenv("MIROVAN_CONFIG_DIR", folder_.path().toUtf8());
    }
    ~OwnSettingsFolder() {
        if (hadBefore_)
            qputenv("MIROVAN_CONFIG_DIR", before_);
        else
            qunsetenv("MIROVAN_CONFIG_DIR");
    }
    bool write(const QByteArray& contents) {
        QDir().mkpath(folder_.filePath(QStringLiteral("mirovan")));
        QFile file(folder_.filePath(QStringLiteral("mirovan/settings.ini")));
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    }

private:
    QTemporaryDir folder_;
    QByteArray before_;
    bool hadBefore_ = false;
};

QString oneLine(const QString& text) { return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

class ExportPanelTests : public QObject {
    Q_OBJECT
private slots:
    void panelPerFormat_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("caption");  // empty: the group box is hidden
        QTest::addColumn<QString>("check");    // empty: the check box is hidden
        QTest::addColumn<bool>("split");
        QTest::newRow("gpx") << 7 << "Options" << "Remove commas" << false;
        QTest::newRow("itn") << 8 << "Split" << "" << true;
        QTest::newRow("kml") << 17 << "Options" << "Remove accents" << false;
        QTest::newRow("mag") << 13 << "Options" << "eXplorist" << false;
        for (int row : {0, 6, 9, 10, 14, 15, 16, 18, 19})
            QTest::newRow(formatTable()[size_t(row)].key) << row << "" << "" << false;
    }
    void panelPerFormat() {
        QFETCH(int, row);
        QFETCH(QString, caption);
        QFETCH(QString, check);
        QFETCH(bool, split);
        DialogFixture f;
        MainDialog& w = f.window();
        chooseRow(w, row);
        QCOMPARE(w.optionPanel->isVisibleTo(&w), !caption.isEmpty());
        QCOMPARE(w.optionPanel->title(), caption);
        QCOMPARE(w.optionCheck->isVisibleTo(&w), !check.isEmpty());
        QCOMPARE(oneLine(w.optionCheck->text()), check);
        QCOMPARE(w.splitPresetList->isVisibleTo(&w), split);
        QCOMPARE(w.splitCountEdit->isVisibleTo(&w), split);
        QVERIFY(!w.templateKindLabel->isVisibleTo(&w));
        QVERIFY(!w.changeTemplateButton->isVisibleTo(&w));
    }

    void checkTextsFollowTheLanguageAndFitTheirPlace() {
        DialogFixture f(Language::French);
        chooseRow(f.window(), 17);
        QCOMPARE(oneLine(f->optionCheck->text()), QStringLiteral("Enlever les accents"));
        QCOMPARE(f->optionPanel->title(), QStringLiteral("Options"));
        QVERIFY(f->optionCheck->sizeHint().width() <= f->optionCheck->width());
    }

    void theTickSurvivesFormatChangesAndReachesEveryOtherWriter() {
        DialogFixture f;
        MainDialog& w = f.window();
        chooseRow(w, 7);
        w.optionCheck->setChecked(true);
        chooseRow(w, 17);
        QVERIFY(w.optionCheck->isChecked());
        chooseRow(w, 16);
        QVERIFY(!w.optionCheck->isVisibleTo(&w));
        QCOMPARE(w.writerOption(16), 1);
        QCOMPARE(w.writerOption(7), 1);
        w.optionCheck->setChecked(false);
        QCOMPARE(w.writerOption(17), 0);
    }

    void splitPresets_data() {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("option");
        QTest::newRow("No") << 0 << "0" << 0;
        QTest::newRow("Tomtom 3") << 1 << "16" << 16;
        QTest::newRow("Tomtom 5") << 2 << "48" << 48;
    }
    void splitPresets() {
        QFETCH(int, preset);
        QFETCH(QString, count);
        QFETCH(int, option);
        DialogFixture f;
        MainDialog& w = f.window();
        w.splitPresetList->setCurrentIndex(preset);
        QCOMPARE(w.splitCountEdit->text(), count);
        QVERIFY(!w.splitCountEdit->isEnabled());
        QCOMPARE(w.writerOption(size_t(writerRowFor("itn"))), option);
    }

    void manualCountKeepsItsTextAndTakesFourDigits() {
        DialogFixture f;
        MainDialog& w = f.window();
        const size_t itn = size_t(writerRowFor("itn"));
        w.splitPresetList->setCurrentIndex(2);
        w.splitPresetList->setCurrentIndex(3);
        QVERIFY(w.splitCountEdit->isEnabled());
        QCOMPARE(w.splitCountEdit->text(), QStringLiteral("48"));
        w.splitCountEdit->clear();
        QCOMPARE(w.writerOption(itn), 0);
        QTest::keyClicks(w.splitCountEdit, QStringLiteral("12a-345"));
        QCOMPARE(w.splitCountEdit->text(), QStringLiteral("1234"));
        QCOMPARE(w.writerOption(itn), 1234);
        // The typed count survives a change of format.
        chooseRow(w, 7);
        chooseRow(w, int(itn));
        QCOMPARE(w.splitCountEdit->text(), QStringLiteral("1234"));
        QVERIFY(w.splitCountEdit->isEnabled());
    }

    void formatListHoldsTheWritableRowsAndKeepsItsPosition() {
        DialogFixture f(Language::French);
        MainDialog& w = f.window();
        std::vector<int> rows;
        for (size_t row = 0; row < formatTable().size(); ++row)
            if (formatTable()[row].writer) rows.push_back(int(row));
        QCOMPARE(w.formatList->count(), int(rows.size()));
        for (int entry = 0; entry < w.formatList->count(); ++entry) {
            QCOMPARE(w.formatList->itemData(entry).toInt(), rows[size_t(entry)]);
            QCOMPARE(w.formatList->itemText(entry), QString::fromStdString(formatDescription(size_t(rows[size_t(entry)]))));
        }
        const int last = w.formatList->count() - 1;
        w.formatList->setCurrentIndex(last);
        w.fillFormatList();
        QCOMPARE(w.formatList->currentIndex(), last);
    }

    void firstEntryIsNamedAfterTheTemplate_data() {
        QTest::addColumn<QString>("templatePath");
        QTest::addColumn<QString>("entry");
        QTest::newRow("no template") << "" << "AutoRoute (*.axe)";
        QTest::newRow("MapPoint") << "/t/trip.ptt" << "MapPoint (*.ptm)";
        QTest::newRow("capitals") << "/t/trip.PTT" << "AutoRoute (*.axe)";
        QTest::newRow("unknown") << "/t/trip.xyz" << "AutoRoute (*.axe)";
    }
    void firstEntryIsNamedAfterTheTemplate() {
        QFETCH(QString, templatePath);
        QFETCH(QString, entry);
        if (!formatTable()[0].writer) QSKIP("the journey writer is not in the format table yet");
        JourneyTemplateHooks hooks;
        hooks.read = [templatePath] { return templatePath.toStdString(); };
        hooks.formatTextFor = [](const std::string& extension) {
            return extension == "axt" ? 115u : extension == "ptt" ? 137u : extension == "stt" ? 138u : 0u;
        };
        DialogFixture f(Language::English, hooks);
        QCOMPARE(f->formatList->itemText(0), entry);
        QCOMPARE(f->formatList->itemData(0).toInt(), 0);
    }

    // The window and the journey writer read the same stored setting: what the window shows
    // for the template is always what the writer will use.
    void theStoredTemplateSettingNamesEntryZeroAndTheKind() {
        if (!formatTable()[0].writer) QSKIP("the journey writer is not in the format table yet");
        OwnSettingsFolder settings;
        QVERIFY(settings.write("[Software\\Mirovan]\r\nTemplate=/t/trip.ptt\r\n"));
        DialogFixture f(Language::French, journeyTemplateHooks());
        MainDialog& w = f.window();
        QCOMPARE(w.templatePath(), std::string("/t/trip.ptt"));
        QCOMPARE(w.formatList->itemText(0), QStringLiteral("MapPoint (*.ptm)"));
        QCOMPARE(w.templateKindLabel->text(), QStringLiteral("MapPoint"));
        w.formatList->setCurrentIndex(0);

        f.templateAnswers = {QStringLiteral("/t/trip.stt")};
        w.changeTemplate();
        QCOMPARE(readTemplateSetting().value_or(""), std::string("/t/trip.stt"));
        QCOMPARE(w.formatList->itemText(0), QStringLiteral("Streets & Trips (*.est)"));
        QCOMPARE(w.templateKindLabel->text(), QStringLiteral("Streets & Trips"));
        QCOMPARE(w.formatList->currentIndex(), 0);
        QVERIFY(!w.templateKindLabel->isVisibleTo(&w) && !w.changeTemplateButton->isVisibleTo(&w));

        // A path the setting cannot hold (the file trims the blank) is not stored, and the
        // window goes on showing the template the writer still uses.
        f.templateAnswers = {QStringLiteral(" /t/blank.ptt")};
        w.changeTemplate();
        QCOMPARE(readTemplateSetting().value_or(""), std::string("/t/trip.stt"));
        QCOMPARE(w.templatePath(), std::string("/t/trip.stt"));
        QCOMPARE(w.formatList->itemText(0), QStringLiteral("Streets & Trips (*.est)"));
        QCOMPARE(w.templateKindLabel->text(), QStringLiteral("Streets & Trips"));

        // An empty choice clears the setting: the embedded template again.
        f.templateAnswers = {QStringLiteral("")};
        w.changeTemplate();
        QVERIFY(!readTemplateSetting());
        QVERIFY(w.templatePath().empty());
        QCOMPARE(w.formatList->itemText(0), QStringLiteral("AutoRoute (*.axe)"));
        QCOMPARE(w.templateKindLabel->text(), QString::fromUtf8("Intégré"));
    }

    void changeTemplateStoresTheChoiceAndRefills() {
        std::vector<std::string> stored;
        int cleared = 0;
        JourneyTemplateHooks hooks;
        hooks.read = [&stored] { return stored.empty() ? std::string() : stored.back(); };
        hooks.store = [&stored](const std::string& path) { stored.push_back(path); };
        hooks.clear = [&cleared] { ++cleared; };
        hooks.kindLabelFor = [](const std::string& extension) {
            return extension == "stt" || extension == "STT" ? std::string("Streets && Trips") : std::string();
        };
        DialogFixture f(Language::French, hooks);
        QCOMPARE(f->templateKindLabel->text(), QString::fromUtf8("Intégré"));
        f.templateAnswers = {QStringLiteral("/t/trip.STT"), QStringLiteral("/t/trip.xyz")};
        f->formatList->setCurrentIndex(0);
        f->changeTemplate();
        QCOMPARE(stored, std::vector<std::string>{"/t/trip.STT"});
        QCOMPARE(f->templatePath(), std::string("/t/trip.STT"));
        QCOMPARE(f->templateKindLabel->text(), QStringLiteral("Streets & Trips"));
        QCOMPARE(f->formatList->currentIndex(), 0);
        f->changeTemplate();
        QCOMPARE(f->templateKindLabel->text(), QStringLiteral("Inconnu"));
        f->changeTemplate();  // cancelled
        QCOMPARE(stored.size(), size_t(2));
        QCOMPARE(cleared, 0);
        QVERIFY(!f->templateKindLabel->isVisibleTo(&f.window()));
    }
};

}  // namespace

QObject* makeExportPanelTests() { return new ExportPanelTests; }

}  // namespace mirovan::uitest

#include "export_panel_test.moc"
