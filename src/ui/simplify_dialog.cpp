#include "ui/simplify_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <limits>

#include "ui/ui_support.h"

namespace mirovan {
namespace {

// First and last are always kept: fewer than two cannot be asked for.
constexpr int smallestCount = 2;
constexpr double defaultToleranceMetres = 50.0;

}  // namespace

SimplifyDialog::SimplifyDialog(const Itinerary& itinerary, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), itinerary_(itinerary) {
    setObjectName(QStringLiteral("simplifyDialog"));
    setWindowTitle(uiText(TextId::simplifyTitle));
    const DialogUnits units(font());

    // Creation order is the tab order: OK, Cancel, then the two choices with their fields.
    okButton_ = namedControl<QPushButton>(this, "okButton", units.rect(150, 7, 50, 14), uiText(TextId::ok));
    okButton_->setDefault(true);
    cancelButton_ = namedControl<QPushButton>(this, "cancelButton", units.rect(150, 24, 50, 14), uiText(TextId::cancel));

    countChoice_ = namedControl<QRadioButton>(this, "countChoice", units.rect(7, 7, 84, 12), uiText(TextId::simplifyCountLabel));
    countBox_ = namedControl<QComboBox>(this, "countBox", units.rect(94, 7, 48, 13));
    countBox_->setEditable(true);
    countBox_->setInsertPolicy(QComboBox::NoInsert);
    for (int preset : simplifyCountPresets) countBox_->addItem(QString::number(preset));
    countBox_->setCurrentIndex(countBox_->count() - 1);
    countBox_->lineEdit()->setValidator(new QIntValidator(smallestCount, std::numeric_limits<int32_t>::max(), countBox_));

    toleranceChoice_ =
        namedControl<QRadioButton>(this, "toleranceChoice", units.rect(7, 24, 84, 12), uiText(TextId::simplifyToleranceLabel));
    toleranceBox_ = namedControl<QDoubleSpinBox>(this, "toleranceBox", units.rect(94, 24, 48, 13));
    toleranceBox_->setLocale(interfaceLocale());
    toleranceBox_->setDecimals(1);
    toleranceBox_->setRange(0.1, 1000000.0);
    toleranceBox_->setValue(defaultToleranceMetres);

    keptLine_ = namedControl<QLabel>(this, "keptLine", units.rect(7, 43, 193, 10));
    errorLine_ = namedControl<QLabel>(this, "errorLine", units.rect(7, 54, 193, 10));
    namedDroppedLine_ =
        namedControl<QLabel>(this, "namedDroppedLine", units.rect(7, 65, 193, 10), uiText(TextId::simplifyNamedDropped));
    setFixedSize(units.x(207), units.y(80));

    countChoice_->setChecked(true);
    toleranceBox_->setEnabled(false);

    connect(okButton_, &QPushButton::clicked, this, &SimplifyDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &SimplifyDialog::reject);
    connect(countChoice_, &QRadioButton::toggled, this, [this](bool countChosen) {
        countBox_->setEnabled(countChosen);
        toleranceBox_->setEnabled(!countChosen);
        recompute();
    });
    connect(countBox_, &QComboBox::currentTextChanged, this, &SimplifyDialog::recompute);
    connect(toleranceBox_, &QDoubleSpinBox::valueChanged, this, &SimplifyDialog::recompute);
    recompute();
    // The count is what one opens the dialog to change: typing replaces it, Return applies it.
    countBox_->setFocus();
    countBox_->lineEdit()->selectAll();
}

SimplifyLimits SimplifyDialog::limits() const {
    SimplifyLimits limits;
    if (countChoice_->isChecked()) {
        bool isNumber = false;
        const int count = countBox_->currentText().trimmed().toInt(&isNumber);
        if (isNumber && count >= smallestCount) limits.maxWaypoints = count;
    } else {
        limits.toleranceMetres = toleranceBox_->value();
    }
    return limits;
}

void SimplifyDialog::recompute() {
    const SimplifyLimits chosen = limits();
    const bool valid = chosen.maxWaypoints > 0 || chosen.toleranceMetres > 0;
    okButton_->setEnabled(valid);
    if (!valid) {
        outcome_ = {};
        keptLine_->clear();
        errorLine_->clear();
        namedDroppedLine_->hide();
        return;
    }
    outcome_ = chooseWaypoints(itinerary_, chosen);
    keptLine_->setText(uiTextWith(TextId::simplifyKeptCount, QString::number(outcome_.kept.size())));
    errorLine_->setText(uiTextWith(TextId::simplifyLargestError, localNumber(outcome_.largestErrorMetres, 1)));
    namedDroppedLine_->setVisible(outcome_.namedWaypointsDropped);
}

std::optional<SimplifyOutcome> SimplifyDialog::ask(const Itinerary& itinerary, QWidget* parent) {
    SimplifyDialog dialog(itinerary, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.outcome();
}

}  // namespace mirovan
