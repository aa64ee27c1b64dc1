#include "ui/waypoint_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/numbers.h"
#include "ui/ui_support.h"
#include "ui/waypoint_list_model.h"

namespace mirovan {
namespace {

bool inRange(float value, float limit) { return !std::isnan(value) && value >= -limit && value <= limit; }

}  // namespace

float readCoordinate(std::string_view text) {
    const std::string_view number = decimalPrefix(text);
    if (number.empty()) return 0.0f;
    const double value = readDouble(number);
    // Beyond the float range the conversion would be undefined: it is infinite there.
    if (std::fabs(value) > double(std::numeric_limits<float>::max()))
        return std::copysign(std::numeric_limits<float>::infinity(), float(value < 0 ? -1 : 1));
    return float(value);
}

bool readHeight(const QString& text, std::optional<double>& metres) {
    const QString typed = text.trimmed();
    metres.reset();
    if (typed.isEmpty()) return true;
    bool isNumber = false;
    const double value = interfaceLocale().toDouble(typed, &isNumber);
    if (!isNumber || !std::isfinite(value) || value < lowestHeight || value > highestHeight) return false;
    metres = value;
    return true;
}

WaypointDialog::WaypointDialog(Waypoint* existing, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), existing_(existing) {
    const DialogUnits units(font());
    auto makeEdit = [&](const char* name, int top, int width, int maximum) {
        auto* edit = namedControl<QLineEdit>(this, name, units.rect(63, top, width, 13));
        // The comment has no limit of its own: a long one must come back whole.
        edit->setMaxLength(maximum > 0 ? maximum : std::numeric_limits<int>::max());
        return edit;
    };
    auto makeLabel = [&](int top, TextId textId) {
        auto* label = new QLabel(uiText(textId), this);
        label->setGeometry(units.rect(7, top, 52, 13));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    };

    // Creation order is the tab order: OK, Cancel, then the four fields.
    okButton_ = namedControl<QPushButton>(this, "okButton", units.rect(162, 7, 50, 14), uiText(TextId::ok));
    okButton_->setDefault(true);
    cancelButton_ = namedControl<QPushButton>(this, "cancelButton", units.rect(162, 24, 50, 14), uiText(TextId::cancel));
    latitudeEdit_ = makeEdit("latitudeEdit", 7, 67, 15);
    longitudeEdit_ = makeEdit("longitudeEdit", 24, 67, 15);
    heightEdit_ = makeEdit("heightEdit", 41, 67, 15);
    commentEdit_ = makeEdit("commentEdit", 58, 149, 0);
    makeLabel(7, TextId::latitude);
    makeLabel(24, TextId::longitude);
    makeLabel(41, TextId::heightColumn);
    makeLabel(58, TextId::comment);
    setFixedSize(units.x(219), units.y(79));

    connect(okButton_, &QPushButton::clicked, this, &WaypointDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &WaypointDialog::reject);

    if (existing_) {
        const char* comment = existing_->comment ? existing_->comment->c_str() : "";
        commentEdit_->setText(fromProgramText(std::string_view(comment, std::strlen(comment))));
        latitudeEdit_->setText(WaypointListModel::coordinateText(existing_->latitude));
        longitudeEdit_->setText(WaypointListModel::coordinateText(existing_->longitude));
        shownHeight_ = WaypointListModel::heightText(existing_->height);
        heightEdit_->setText(shownHeight_);
        setWindowTitle(uiText(TextId::modify));
    } else {
        setWindowTitle(uiText(TextId::insert));
    }
    okButton_->setFocus();

    showError = [this](const QString& message) {
        QMessageBox box(QMessageBox::Critical, windowTitle(), message, QMessageBox::Ok, this);
        box.exec();
    };
}

void WaypointDialog::accept() {
    const float latitude = readCoordinate(latitudeEdit_->text().toStdString());
    const float longitude = readCoordinate(longitudeEdit_->text().toStdString());
    if (!inRange(latitude, 90.0f)) {
        showError(uiTextWithRange(TextId::latitudeRange, -90, 90));
        latitudeEdit_->setFocus();
        return;
    }
    if (!inRange(longitude, 180.0f)) {
        showError(uiTextWithRange(TextId::longitudeRange, -180, 180));
        longitudeEdit_->setFocus();
        return;
    }
    Waypoint& target = existing_ ? *existing_ : created_;
    std::optional<double> height = target.height;
    if (heightEdit_->text() != shownHeight_ && !readHeight(heightEdit_->text(), height)) {
        showError(uiTextWithRange(TextId::heightRange, lowestHeight, highestHeight));
        heightEdit_->setFocus();
        return;
    }
    target.height = height;
    target.longitude = longitude;
    target.latitude = latitude;
    const std::string comment = toProgramText(commentEdit_->text());
    setWaypointComment(target, comment.data(), comment.size());
    QDialog::accept();
}

bool editWaypointInDialog(QWidget* owner, Waypoint& waypoint, bool isNew) {
    WaypointDialog dialog(isNew ? nullptr : &waypoint, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (isNew) waypoint = std::move(dialog.accepted());
    return true;
}

}  // namespace mirovan
