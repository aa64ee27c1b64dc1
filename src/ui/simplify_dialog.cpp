#include "ui/simplify_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <limits>

#include "ui/route_picture.h"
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
    setWindowTitle(uiText(uint32_t(TextId::simplifyTitle)));
    const DialogUnits units(font());

    // Creation order is the tab order: OK, Cancel, then the two choices with their fields.
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(units.rect(150, 7, 50, 14));
    okButton->setDefault(true);
    cancelButton = new QPushButton(uiText(uint32_t(TextId::cancelButton)), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(units.rect(150, 24, 50, 14));

    countChoice = new QRadioButton(uiText(uint32_t(TextId::simplifyCountLabel)), this);
    countChoice->setObjectName(QStringLiteral("countChoice"));
    countChoice->setGeometry(units.rect(7, 7, 84, 12));
    countBox = new QComboBox(this);
    countBox->setObjectName(QStringLiteral("countBox"));
    countBox->setGeometry(units.rect(94, 7, 48, 13));
    countBox->setEditable(true);
    countBox->setInsertPolicy(QComboBox::NoInsert);
    for (int preset : simplifyCountPresets) countBox->addItem(QString::number(preset));
    countBox->setCurrentIndex(countBox->count() - 1);
    countBox->lineEdit()->setValidator(new QIntValidator(smallestCount, std::numeric_limits<int32_t>::max(), countBox));

    toleranceChoice = new QRadioButton(uiText(uint32_t(TextId::simplifyToleranceLabel)), this);
    toleranceChoice->setObjectName(QStringLiteral("toleranceChoice"));
    toleranceChoice->setGeometry(units.rect(7, 24, 84, 12));
    toleranceBox = new QDoubleSpinBox(this);
    toleranceBox->setObjectName(QStringLiteral("toleranceBox"));
    toleranceBox->setGeometry(units.rect(94, 24, 48, 13));
    toleranceBox->setLocale(interfaceLocale());
    toleranceBox->setDecimals(1);
    toleranceBox->setRange(0.1, 1000000.0);
    toleranceBox->setValue(defaultToleranceMetres);

    keptLine = new QLabel(this);
    keptLine->setObjectName(QStringLiteral("keptLine"));
    keptLine->setGeometry(units.rect(7, 43, 193, 10));
    errorLine = new QLabel(this);
    errorLine->setObjectName(QStringLiteral("errorLine"));
    errorLine->setGeometry(units.rect(7, 54, 193, 10));
    namedDroppedLine = new QLabel(uiText(uint32_t(TextId::simplifyNamedDropped)), this);
    namedDroppedLine->setObjectName(QStringLiteral("namedDroppedLine"));
    namedDroppedLine->setGeometry(units.rect(7, 65, 193, 10));
    setFixedSize(units.x(207), units.y(80));

    countChoice->setChecked(true);
    toleranceBox->setEnabled(false);

    connect(okButton, &QPushButton::clicked, this, &SimplifyDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &SimplifyDialog::reject);
    connect(countChoice, &QRadioButton::toggled, this, [this](bool countChosen) {
        countBox->setEnabled(countChosen);
        toleranceBox->setEnabled(!countChosen);
        recompute();
    });
    connect(countBox, &QComboBox::currentTextChanged, this, &SimplifyDialog::recompute);
    connect(toleranceBox, &QDoubleSpinBox::valueChanged, this, &SimplifyDialog::recompute);
    recompute();
}

SimplifyLimits SimplifyDialog::limits() const {
    SimplifyLimits limits;
    if (countChoice->isChecked()) {
        bool isNumber = false;
        const int count = countBox->currentText().trimmed().toInt(&isNumber);
        if (isNumber && count >= smallestCount) limits.maxWaypoints = count;
    } else {
        limits.toleranceMetres = toleranceBox->value();
    }
    return limits;
}

void SimplifyDialog::recompute() {
    const SimplifyLimits chosen = limits();
    const bool valid = chosen.maxWaypoints > 0 || chosen.toleranceMetres > 0;
    okButton->setEnabled(valid);
    if (!valid) {
        outcome_ = {};
        keptLine->clear();
        errorLine->clear();
        namedDroppedLine->hide();
        return;
    }
    outcome_ = chooseWaypoints(itinerary_, chosen);
    keptLine->setText(uiTextWith(TextId::simplifyKeptCount, QString::number(outcome_.kept.size())));
    errorLine->setText(uiTextWith(TextId::simplifyLargestError, localNumber(outcome_.largestErrorMetres, 1)));
    namedDroppedLine->setVisible(outcome_.namedWaypointsDropped);
}

std::optional<SimplifyOutcome> SimplifyDialog::ask(const Itinerary& itinerary, QWidget* parent) {
    SimplifyDialog dialog(itinerary, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.outcome();
}

}  // namespace mirovan
