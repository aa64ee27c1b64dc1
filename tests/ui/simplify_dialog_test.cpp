// The Simplify dialog: the limits its fields give, the count and error it shows for them,
// what OK and Cancel return, a count typed as the dialog opens, and its French texts. The
// controls are found by their object names.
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
#include "ui/simplify_dialog.h"
#include "ui/ui_support.h"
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

// The dialog's controls, by name; `found` says whether every one is there.
struct Controls {
    explicit Controls(const QDialog& dialog)
        : okButton(dialog.findChild<QPushButton*>(QStringLiteral("okButton"))),
          cancelButton(dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))),
          countChoice(dialog.findChild<QRadioButton*>(QStringLiteral("countChoice"))),
          countBox(dialog.findChild<QComboBox*>(QStringLiteral("countBox"))),
          toleranceChoice(dialog.findChild<QRadioButton*>(QStringLiteral("toleranceChoice"))),
          toleranceBox(dialog.findChild<QDoubleSpinBox*>(QStringLiteral("toleranceBox"))),
          keptLine(dialog.findChild<QLabel*>(QStringLiteral("keptLine"))),
          errorLine(dialog.findChild<QLabel*>(QStringLiteral("errorLine"))) {}
    bool found() const {
        return okButton && cancelButton && countChoice && countBox && countBox->lineEdit() && toleranceChoice &&
               toleranceBox && keptLine && errorLine;
    }
    QPushButton* okButton;
    QPushButton* cancelButton;
    QRadioButton* countChoice;
    QComboBox* countBox;
    QRadioButton* toleranceChoice;
    QDoubleSpinBox* toleranceBox;
    QLabel* keptLine;
    QLabel* errorLine;
};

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
        const Controls controls(dialog);
        QVERIFY(controls.found());
        if (byCount) {
            controls.countBox->setEditText(count);
        } else {
            controls.toleranceChoice->click();
            QVERIFY(!controls.countBox->isEnabled());
            controls.toleranceBox->setValue(tolerance);
        }
        const SimplifyLimits limits = dialog.limits();
        QCOMPARE(limits.maxWaypoints, maxWaypoints);
        QCOMPARE(limits.toleranceMetres, toleranceMetres);
        const SimplifyOutcome expected = chooseWaypoints(route, limits);
        QCOMPARE(dialog.outcome().kept, expected.kept);
        QCOMPARE(controls.keptLine->text(), QStringLiteral("Waypoints kept: %1").arg(expected.kept.size()));
        QCOMPARE(controls.errorLine->text(), QStringLiteral("Largest error: %1 m").arg(localNumber(expected.largestErrorMetres, 1)));
        QVERIFY(controls.okButton->isEnabled());
    }

    void aCountBelowTwoCannotBeApplied() {
        Itinerary route;
        fillLine(route, 10);
        SimplifyDialog dialog(route, nullptr);
        const Controls controls(dialog);
        QVERIFY(controls.found());
        controls.countBox->lineEdit()->clear();
        QTest::keyClicks(controls.countBox->lineEdit(), QStringLiteral("1"));
        QVERIFY(!controls.okButton->isEnabled());
        QVERIFY(controls.keptLine->text().isEmpty());
        QTest::keyClicks(controls.countBox->lineEdit(), QStringLiteral("2"));
        QVERIFY(controls.okButton->isEnabled());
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
            const Controls controls(*dialog);
            if (!controls.found()) return dialog->reject();
            controls.countBox->setEditText(QStringLiteral("16"));
            (ok ? controls.okButton : controls.cancelButton)->click();
            answered = true;
        });
        const std::optional<SimplifyOutcome> outcome = SimplifyDialog::ask(route, nullptr);
        QVERIFY(answered);
        QCOMPARE(outcome.has_value(), ok);
        if (ok) QCOMPARE(outcome->kept, chooseWaypoints(route, SimplifyLimits{16, 0}).kept);
    }

    // The dialog opens with the count selected: what is typed replaces it, and Return (OK is
    // the default button) applies it.
    void aCountTypedAsItOpensIsApplied() {
        Itinerary route;
        fillLine(route, 50);
        QString focused, selected;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<SimplifyDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            const Controls controls(*dialog);
            if (!QTest::qWaitForWindowActive(dialog)) return dialog->reject();
            QWidget* focus = QApplication::focusWidget();
            if (!controls.found() || !focus) return dialog->reject();
            focused = focus->objectName();
            // The combo box and its line edit stand for each other's focus.
            if (focus == controls.countBox || focus == controls.countBox->lineEdit()) focused = QStringLiteral("count");
            selected = controls.countBox->lineEdit()->selectedText();
            QTest::keyClicks(focus, QStringLiteral("20"));
            QTest::keyClick(focus, Qt::Key_Return);
            if (dialog->isVisible()) dialog->reject();
        });
        const std::optional<SimplifyOutcome> outcome = SimplifyDialog::ask(route, nullptr);
        QCOMPARE(focused, QStringLiteral("count"));
        QCOMPARE(selected, QStringLiteral("255"));
        QVERIFY(outcome.has_value());
        QCOMPARE(outcome->kept, chooseWaypoints(route, SimplifyLimits{20, 0}).kept);
    }

    void textsInFrench() {
        setLanguage(Language::French);
        Itinerary route;
        fillLine(route, 5);
        SimplifyDialog dialog(route, nullptr);
        setLanguage(Language::English);
        const Controls controls(dialog);
        QVERIFY(controls.found());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Simplifier"));
        QCOMPARE(controls.cancelButton->text(), QStringLiteral("Annuler"));
        QCOMPARE(controls.countChoice->text(), QString::fromUtf8("Nombre d'étapes :"));
        QCOMPARE(controls.keptLine->text(), QString::fromUtf8("Étapes conservées : %1").arg(dialog.outcome().kept.size()));
        QCOMPARE(controls.toleranceBox->text(), QStringLiteral("50,0"));
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(SimplifyDialogTests)

}  // namespace mirovan::uitest

#include "simplify_dialog_test.moc"
