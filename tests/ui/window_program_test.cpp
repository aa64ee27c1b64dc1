// The window program's set-up: Qt's own dialogs and buttons speak the interface language.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTest>
#include <QTranslator>

#include "ui/window_program.h"
#include "ui_tests.h"

Q_DECLARE_METATYPE(mirovan::Language)

namespace mirovan::uitest {
namespace {

class WindowProgramTests : public QObject {
    Q_OBJECT
private slots:
    void qtDialogsFollowTheInterfaceLanguage_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("French") << Language::French << true << "Annuler";
        QTest::newRow("English") << Language::English << false << "Cancel";
    }
    void qtDialogsFollowTheInterfaceLanguage() {
        QFETCH(Language, language);
        QFETCH(bool, installed);
        QFETCH(QString, cancel);
        const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (installed && !QFileInfo::exists(translations + QStringLiteral("/qtbase_fr.qm")))
            QSKIP("Qt's French translations (qt6-translations-l10n) are not installed");
        QCOMPARE(installQtTranslations(*QCoreApplication::instance(), language), installed);
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Cancel);
        const QString shown = box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&'));
        // Each translator removes itself from the application as it is deleted.
        qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
        QCOMPARE(shown, cancel);
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(WindowProgramTests)

}  // namespace mirovan::uitest

#include "window_program_test.moc"
