// The About box and the web links: caption, version line, the addresses of the build
// settings, and the donation picture of the language.
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "dialog_fixture.h"
#include "ui/about_dialog.h"
#include "ui/ui_support.h"
#include "ui_tests.h"

Q_DECLARE_METATYPE(mirovan::Language)

namespace mirovan::uitest {
namespace {

class AboutTests : public QObject {
    Q_OBJECT
private slots:
    void captionAndLinks_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("mapCredit");
        QTest::newRow("English") << Language::English << "About Mirovan..." << "Made with Natural Earth";
        QTest::newRow("French") << Language::French << "A propos de Mirovan..." << "Réalisé avec Natural Earth";
    }
    void captionAndLinks() {
        QFETCH(Language, language);
        QFETCH(QString, caption);
        QFETCH(QString, mapCredit);
        setLanguage(language);
        std::vector<QUrl> opened;
        AboutDialog about(nullptr, [&opened](const QUrl& address) { opened.push_back(address); });
        QCOMPARE(about.windowTitle(), caption);
        QCOMPARE(control<QLabel>(about, "versionLabel")->text(), QStringLiteral("Mirovan v1.55"));
        QCOMPARE(control<QPushButton>(about, "homeButton")->text().replace(QLatin1String("&&"), QLatin1String("&")), QString::fromUtf8(MIROVAN_HOME_URL_TEXT));
        control<QPushButton>(about, "homeButton")->click();
        control<QPushButton>(about, "donateButton")->click();
        QCOMPARE(opened, (std::vector<QUrl>{QUrl(QStringLiteral(MIROVAN_HOME_URL_TEXT)), QUrl(QStringLiteral(MIROVAN_DONATE_URL_TEXT))}));
        QVERIFY(control<QPushButton>(about, "donateButton")->isDefault());
        QCOMPARE(control<QPushButton>(about, "donateButton")->icon().pixmap(QSize(67, 31)).toImage(), donationPicture(language).toImage());
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QCOMPARE(control<QLabel>(about, "mapCreditLabel")->text(), mapCredit);
        QVERIFY(about.rect().contains(control<QLabel>(about, "mapCreditLabel")->geometry()));
        control<QPushButton>(about, "okButton")->click();
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    void bothDonationButtonsOpenTheSameAddress() {
        DialogFixture f(Language::French);
        f.get<QPushButton>("donateButton")->click();
        QCOMPARE(f.openedAddresses, std::vector<QUrl>{QUrl(QStringLiteral(MIROVAN_DONATE_URL_TEXT))});
        QCOMPARE(f.get<QPushButton>("donateButton")->icon().pixmap(QSize(67, 31)).toImage(), donationPicture(Language::French).toImage());
        QVERIFY(donationPicture(Language::French).toImage() != donationPicture(Language::English).toImage());
    }

    void f1OpensTheAboutBox() {
        DialogFixture f;
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f->activateWindow();
        QString seen;
        QTimer::singleShot(0, [&seen] {
            if (auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget())) {
                seen = about->windowTitle();
                about->reject();
            }
        });
        QTest::keyClick(f.get<QPushButton>("exitButton"), Qt::Key_F1);
        QCOMPARE(seen, QStringLiteral("About Mirovan..."));
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(AboutTests)

}  // namespace mirovan::uitest

#include "about_test.moc"
