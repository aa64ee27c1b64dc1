// The waypoint dialog: its number reading, the inclusive range checks with their messages and
// focus, the 15-character fields, and what it stores.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <clocale>
#include <cmath>
#include <limits>

#include "core/texts.h"
#include "dialog_fixture.h"
#include "ui/waypoint_dialog.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

class WaypointDialogTests : public QObject {
    Q_OBJECT
private slots:
    void readsNumbersByTheCRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("value");
        const float infinity = std::numeric_limits<float>::infinity();
        QTest::newRow("plain") << "45.5" << 45.5f;
        QTest::newRow("blanks and sign") << " \t-12.25" << -12.25f;
        QTest::newRow("exponent") << "1.5e1" << 15.0f;
        QTest::newRow("exponent without digits") << "3e" << 3.0f;
        QTest::newRow("point first") << ".5" << 0.5f;
        QTest::newRow("point last") << "5." << 5.0f;
        QTest::newRow("stops at a comma") << "2,35" << 2.0f;
        QTest::newRow("stops at letters") << "12abc" << 12.0f;
        QTest::newRow("letters only") << "abc" << 0.0f;
        QTest::newRow("empty") << "" << 0.0f;
        QTest::newRow("sign only") << "-" << 0.0f;
        QTest::newRow("no hexadecimal") << "0x10" << 0.0f;
        QTest::newRow("no inf") << "inf" << 0.0f;
        QTest::newRow("no nan") << "nan" << 0.0f;
        QTest::newRow("too large") << "1e999" << infinity;
        QTest::newRow("beyond float") << "-1e300" << -infinity;
        QTest::newRow("single precision") << "90.000001" << 90.0f;
    }
    void readsNumbersByTheCRules() {
        QFETCH(QString, text);
        QFETCH(float, value);
        QCOMPARE(readCoordinate(text.toStdString()), value);
    }

    void readsAPointUnderACommaLocale() {
        const char* french = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
        if (!french) QSKIP("fr_FR.UTF-8 is not generated (scripts/bootstrap makes it)");
        const float value = readCoordinate("2.35");
        std::setlocale(LC_NUMERIC, "C");
        QCOMPARE(value, 2.35f);
    }

    void checksTheRanges_data() {
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::addColumn<int>("focus");        // 0 latitude, 1 longitude
        const QString latitudeMessage = QStringLiteral("Latitude value must lie between -90 and 90.");
        const QString longitudeMessage = QStringLiteral("Longitude value must lie between -180 and 180.");
        QTest::newRow("latitude 91") << "91" << "0" << latitudeMessage << 0;
        QTest::newRow("limits are inclusive") << "-90" << "180" << "" << 0;
        QTest::newRow("longitude 180.5") << "0" << "180.5" << longitudeMessage << 1;
        QTest::newRow("longitude -180.0001") << "0" << "-180.0001" << longitudeMessage << 1;
        QTest::newRow("90.000001 is 90 in single precision") << "90.000001" << "0" << "" << 0;
        QTest::newRow("90.0001") << "90.0001" << "0" << latitudeMessage << 0;
        QTest::newRow("both out: latitude first") << "-95" << "200" << latitudeMessage << 0;
        QTest::newRow("infinite") << "1e999" << "0" << latitudeMessage << 0;
        QTest::newRow("letters are 0") << "abc" << "" << "" << 0;
    }
    void checksTheRanges() {
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, message);
        QFETCH(int, focus);
        setLanguage(Language::English);
        Waypoint waypoint;
        waypoint.longitude = 7.0f;
        waypoint.latitude = 8.0f;
        WaypointDialog dialog(&waypoint, nullptr);
        std::vector<QString> shown;
        dialog.showError = [&shown](const QString& text) { shown.push_back(text); };
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        control<QLineEdit>(dialog, "latitudeEdit")->setText(latitude);
        control<QLineEdit>(dialog, "longitudeEdit")->setText(longitude);
        control<QPushButton>(dialog, "okButton")->click();
        if (message.isEmpty()) {
            QVERIFY(shown.empty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(waypoint.latitude, readCoordinate(latitude.toStdString()));
            QCOMPARE(waypoint.longitude, readCoordinate(longitude.toStdString()));
        } else {
            QCOMPARE(shown, std::vector<QString>{message});
            QVERIFY(dialog.isVisible());
            QCOMPARE(QApplication::focusWidget(), focus == 0 ? control<QLineEdit>(dialog, "latitudeEdit") : control<QLineEdit>(dialog, "longitudeEdit"));
            QCOMPARE(waypoint.latitude, 8.0f);
            QCOMPARE(waypoint.longitude, 7.0f);
        }
    }

    void messagesInFrench() {
        setLanguage(Language::French);
        WaypointDialog dialog(nullptr, nullptr);
        std::vector<QString> shown;
        dialog.showError = [&shown](const QString& text) { shown.push_back(text); };
        control<QLineEdit>(dialog, "longitudeEdit")->setText(QStringLiteral("-181"));
        dialog.accept();
        QCOMPARE(shown, std::vector<QString>{QString::fromUtf8("La longitude doit être comprise entre -180 et 180.")});
        setLanguage(Language::English);
    }

    void existingWaypointShowsSixDecimalsAndIsRoundedByOk() {
        setLanguage(Language::English);
        Waypoint waypoint;
        waypoint.longitude = 2.12345678f;
        waypoint.latitude = -0.5f;
        waypoint.kind = kindDestination;
        WaypointDialog dialog(&waypoint, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Modify"));
        QCOMPARE(control<QLineEdit>(dialog, "longitudeEdit")->text(), QStringLiteral("2.123457"));
        QCOMPARE(control<QLineEdit>(dialog, "latitudeEdit")->text(), QStringLiteral("-0.500000"));
        QCOMPARE(control<QLineEdit>(dialog, "commentEdit")->text(), QString());
        dialog.accept();
        QCOMPARE(waypoint.longitude, 2.123457f);
        QCOMPARE(waypoint.kind, kindDestination);
        // An absent comment comes back present and empty.
        QVERIFY(waypoint.comment.has_value());
        QCOMPARE(*waypoint.comment, std::string());
    }

    void aVeryLongCommentSurvivesOk() {
        Waypoint waypoint;
        const std::string comment(40000, 'c');
        setWaypointComment(waypoint, comment.data(), comment.size());
        WaypointDialog dialog(&waypoint, nullptr);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(waypoint.comment->size(), comment.size());
    }

    void newWaypointStartsEmptyAndKeepsUtf8() {
        setLanguage(Language::French);
        WaypointDialog dialog(nullptr, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Ajouter"));
        QVERIFY(control<QLineEdit>(dialog, "latitudeEdit")->text().isEmpty() && control<QLineEdit>(dialog, "longitudeEdit")->text().isEmpty());
        control<QLineEdit>(dialog, "latitudeEdit")->setText(QStringLiteral("45"));
        control<QLineEdit>(dialog, "longitudeEdit")->setText(QStringLiteral("6"));
        control<QLineEdit>(dialog, "commentEdit")->setText(QString::fromUtf8("Chambéry"));
        dialog.accept();
        QCOMPARE(dialog.accepted().latitude, 45.0f);
        QCOMPARE(*dialog.accepted().comment, std::string("Chamb\xc3\xa9ry"));
        setLanguage(Language::English);
    }

    void cancelLeavesTheWaypoint() {
        Waypoint waypoint;
        waypoint.latitude = 1.0f;
        WaypointDialog dialog(&waypoint, nullptr);
        control<QLineEdit>(dialog, "latitudeEdit")->setText(QStringLiteral("2"));
        control<QPushButton>(dialog, "cancelButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(waypoint.latitude, 1.0f);
        QVERIFY(!waypoint.comment.has_value());
    }

    // The height as the Modify dialog shows it and takes it back: in the interface language's
    // way, blank for none, an invalid one refused with the focus on it and the waypoint as it was.
    void showsAndTakesTheHeight_data() {
        QTest::addColumn<bool>("french");
        QTest::addColumn<double>("before");  // NaN: none
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");  // null: left as shown
        QTest::addColumn<double>("after");   // NaN: none
        QTest::addColumn<bool>("refused");
        const double none = std::nan("");
        QTest::newRow("left as shown keeps every bit") << false << 1234.567f * 1.0 << "1234.57" << QString() << 1234.567f * 1.0 << false;
        QTest::newRow("none shows blank") << false << none << "" << QString() << none << false;
        QTest::newRow("typed in English") << false << none << "" << "1234.5" << 1234.5 << false;
        QTest::newRow("typed in French") << true << 10.0 << "10" << "1234,5" << 1234.5 << false;
        QTest::newRow("French shows a comma") << true << 2.25 << "2,25" << QString() << 2.25 << false;
        QTest::newRow("below the sea") << false << none << "" << " -28 " << -28.0 << false;
        QTest::newRow("blanked: none") << false << 300.0 << "300" << "" << none << false;
        QTest::newRow("a point in French refused") << true << 10.0 << "10" << "1234.5" << 10.0 << true;
        QTest::newRow("letters refused") << false << 10.0 << "10" << "12a" << 10.0 << true;
        QTest::newRow("beyond the heights refused") << false << none << "" << "100001" << none << true;
        QTest::newRow("infinite refused") << false << none << "" << "1e999" << none << true;
    }
    void showsAndTakesTheHeight() {
        QFETCH(bool, french);
        QFETCH(double, before);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(double, after);
        QFETCH(bool, refused);
        setLanguage(french ? Language::French : Language::English);
        auto height = [](double metres) { return std::isnan(metres) ? std::optional<double>() : std::optional<double>(metres); };
        Waypoint waypoint;
        waypoint.latitude = 45.0f;
        waypoint.height = height(before);
        WaypointDialog dialog(&waypoint, nullptr);
        std::vector<QString> errors;
        dialog.showError = [&errors](const QString& text) { errors.push_back(text); };
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit* edit = control<QLineEdit>(dialog, "heightEdit");
        QCOMPARE(edit->text(), shown);
        if (!typed.isNull()) edit->setText(typed);
        dialog.accept();
        setLanguage(Language::English);
        QCOMPARE(errors.size(), size_t(refused ? 1 : 0));
        QCOMPARE(dialog.isVisible(), refused);
        if (refused) QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(waypoint.height, height(after));
    }

    void aNewWaypointTakesItsHeight() {
        WaypointDialog dialog(nullptr, nullptr);
        control<QLineEdit>(dialog, "latitudeEdit")->setText(QStringLiteral("45"));
        control<QLineEdit>(dialog, "heightEdit")->setText(QStringLiteral("812.5"));
        dialog.accept();
        QCOMPARE(dialog.accepted().height, std::optional<double>(812.5));
        WaypointDialog blank(nullptr, nullptr);
        blank.accept();
        QVERIFY(!blank.accepted().height);
    }

    void fieldsTakeFifteenCharactersAndTabInCreationOrder() {
        WaypointDialog dialog(nullptr, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QCOMPARE(QApplication::focusWidget(), control<QPushButton>(dialog, "okButton"));
        QTest::keyClicks(control<QLineEdit>(dialog, "latitudeEdit"), QStringLiteral("1234567890123456"));
        QCOMPARE(control<QLineEdit>(dialog, "latitudeEdit")->text(), QStringLiteral("123456789012345"));
        QCOMPARE(control<QLineEdit>(dialog, "longitudeEdit")->maxLength(), 15);
        QCOMPARE(control<QPushButton>(dialog, "okButton")->nextInFocusChain(), control<QPushButton>(dialog, "cancelButton"));
        QCOMPARE(control<QPushButton>(dialog, "cancelButton")->nextInFocusChain(), control<QLineEdit>(dialog, "latitudeEdit"));
        QCOMPARE(control<QLineEdit>(dialog, "latitudeEdit")->nextInFocusChain(), control<QLineEdit>(dialog, "longitudeEdit"));
        QCOMPARE(control<QLineEdit>(dialog, "longitudeEdit")->nextInFocusChain(), control<QLineEdit>(dialog, "heightEdit"));
        QCOMPARE(control<QLineEdit>(dialog, "heightEdit")->nextInFocusChain(), control<QLineEdit>(dialog, "commentEdit"));
        QVERIFY(control<QPushButton>(dialog, "okButton")->isDefault());
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(WaypointDialogTests)

}  // namespace mirovan::uitest

#include "waypoint_dialog_test.moc"
