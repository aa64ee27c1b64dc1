// The Simplify dialog: the limits its fields give, the count and error it shows for them,
// what OK and Cancel return, and its French texts.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "core/texts.h"
#include "ui/route_picture.h"
#include "ui/simplify_dialog.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

void fillLine(Itinerary& route, int32_t n) {
    route.clear();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t at = route.append();
        route.setLongitude(at, 2.0f + float(i) * 0.01f);
        route.setLatitude(at, 45.0f + float((i * 7) % 5) * 0.002f);
    }
    route.normalise(false);
}

class SimplifyDialogTests : public QObject {
    Q_OBJECT
private slots:
    void showsTheOutcomeOfTheLimitsAsked_data() {
        QTest::addColumn<bool>("byCount");
        QTest::addColumn<QString>("count");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<int>("maxWaypoints");
        QTest::addColumn<double>("toleranceMetres");
        QTest::newRow("a preset") << true << "32" << 0.0 << 32 << 0.0;
        QTest::newRow("a number typed") << true << "100" << 0.0 << 100 << 0.0;
        QTest::newRow("a tolerance") << false << "" << 25.5 << 0 << 25.5;
    }
    void showsTheOutcomeOfTheLimitsAsked() {
        QFETCH(bool, byCount);
        QFETCH(QString, count);
        QFETCH(double, tolerance);
        QFETCH(int, maxWaypoints);
        QFETCH(double, toleranceMetres);
        setLanguage(Language::English);
        Itinerary route;
        fillLine(route, 300);
        SimplifyDialog dialog(route, nullptr);
        if (byCount) {
            dialog.countBox->setEditText(count);
        } else {
            dialog.toleranceChoice->click();
            QVERIFY(!dialog.countBox->isEnabled());
            dialog.toleranceBox->setValue(tolerance);
        }
        const SimplifyLimits limits = dialog.limits();
        QCOMPARE(limits.maxWaypoints, maxWaypoints);
        QCOMPARE(limits.toleranceMetres, toleranceMetres);
        const SimplifyOutcome expected = chooseWaypoints(route, limits);
        QCOMPARE(dialog.outcome().kept, expected.kept);
        QCOMPARE(dialog.keptLine->text(), QStringLiteral("Waypoints kept: %1").arg(expected.kept.size()));
        QCOMPARE(dialog.errorLine->text(), QStringLiteral("Largest error: %1 m").arg(localNumber(expected.largestErrorMetres, 1)));
        QVERIFY(dialog.okButton->isEnabled());
    }

    void aCountBelowTwoCannotBeApplied() {
        Itinerary route;
        fillLine(route, 10);
        SimplifyDialog dialog(route, nullptr);
        dialog.countBox->lineEdit()->clear();
        QTest::keyClicks(dialog.countBox->lineEdit(), QStringLiteral("1"));
        QVERIFY(!dialog.okButton->isEnabled());
        QVERIFY(dialog.keptLine->text().isEmpty());
        QTest::keyClicks(dialog.countBox->lineEdit(), QStringLiteral("2"));
        QVERIFY(dialog.okButton->isEnabled());
        QCOMPARE(dialog.limits().maxWaypoints, 12);
    }

    void askReturnsTheOutcomeOnOkAndNothingOnCancel_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void askReturnsTheOutcomeOnOkAndNothingOnCancel() {
        QFETCH(bool, ok);
        Itinerary route;
        fillLine(route, 50);
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<SimplifyDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            dialog->countBox->setEditText(QStringLiteral("16"));
            (ok ? dialog->okButton : dialog->cancelButton)->click();
            answered = true;
        });
        const std::optional<SimplifyOutcome> outcome = SimplifyDialog::ask(route, nullptr);
        QVERIFY(answered);
        QCOMPARE(outcome.has_value(), ok);
        if (ok) QCOMPARE(outcome->kept, chooseWaypoints(route, SimplifyLimits{16, 0}).kept);
    }

    void textsInFrench() {
        setLanguage(Language::French);
        Itinerary route;
        fillLine(route, 5);
        SimplifyDialog dialog(route, nullptr);
        setLanguage(Language::English);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Simplifier"));
        QCOMPARE(dialog.cancelButton->text(), QStringLiteral("Annuler"));
        QCOMPARE(dialog.countChoice->text(), QString::fromUtf8("Nombre d'étapes :"));
        QCOMPARE(dialog.keptLine->text(), QString::fromUtf8("Étapes conservées : %1").arg(dialog.outcome().kept.size()));
        QCOMPARE(dialog.toleranceBox->text(), QStringLiteral("50,0"));
    }
};

}  // namespace

QObject* makeSimplifyDialogTests() { return new SimplifyDialogTests; }

}  // namespace mirovan::uitest

#include "simplify_dialog_test.moc"
