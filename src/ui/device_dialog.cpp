#include "ui/device_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "devices/device_sending.h"
#include "ui/ui_support.h"

namespace mirovan {
namespace {

// The row of the device at `root`, -1 when none.
int rowOfRoot(const std::vector<Device>& devices, const std::string& root) {
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].root == root) return int(i);
    return -1;
}

}  // namespace

DeviceDialog::DeviceDialog(DeviceSearch search, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), search_(std::move(search)) {
    setObjectName(QStringLiteral("deviceDialog"));
    setWindowTitle(uiText(TextId::sendToDeviceTitle));
    const DialogUnits units(font());

    auto* layout = new QVBoxLayout(this);
    headingLine_ = namedControl<QLabel>(this, "headingLine", QRect(), uiText(TextId::devicesFoundLabel));
    deviceList_ = namedControl<QListWidget>(this, "deviceList", QRect());
    deviceList_->setSelectionMode(QAbstractItemView::SingleSelection);
    deviceList_->setMinimumSize(units.x(260), units.y(60));
    headingLine_->setBuddy(deviceList_);
    noDeviceLine_ = namedControl<QLabel>(this, "noDeviceLine", QRect());
    noDeviceLine_->setWordWrap(true);
    noDeviceLine_->setTextFormat(Qt::PlainText);
    pollLine_ = namedControl<QLabel>(this, "pollLine", QRect(), uiText(TextId::deviceListFollowsMounts));
    pollLine_->setWordWrap(true);
    refreshButton_ = namedControl<QPushButton>(this, "refreshButton", QRect(), uiText(TextId::refreshKey));
    sendButton_ = namedControl<QPushButton>(this, "sendButton", QRect(), uiText(TextId::sendKey));
    sendButton_->setDefault(true);
    cancelButton_ = namedControl<QPushButton>(this, "cancelButton", QRect(), uiText(TextId::cancel));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refreshButton_);
    buttons->addStretch(1);
    buttons->addWidget(sendButton_);
    buttons->addWidget(cancelButton_);
    layout->addWidget(headingLine_);
    layout->addWidget(deviceList_, 1);
    layout->addWidget(noDeviceLine_);
    layout->addWidget(pollLine_);
    layout->addLayout(buttons);

    pollTimer_ = new QTimer(this);
    pollTimer_->setObjectName(QStringLiteral("pollTimer"));
    pollTimer_->setInterval(mountTablePollInterval);
    connect(pollTimer_, &QTimer::timeout, this, &DeviceDialog::lookAtMountTable);
    connect(refreshButton_, &QPushButton::clicked, this, &DeviceDialog::refresh);
    connect(sendButton_, &QPushButton::clicked, this, &DeviceDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &DeviceDialog::reject);
    connect(deviceList_, &QListWidget::itemSelectionChanged, this, &DeviceDialog::updateSendButton);
    connect(deviceList_, &QListWidget::itemDoubleClicked, this, [this] {
        if (sendButton_->isEnabled()) accept();
    });
    refresh();
    pollTimer_->start();
    deviceList_->setFocus();
}

std::optional<Device> DeviceDialog::chosen() const {
    const int row = deviceList_->currentRow();
    const QListWidgetItem* item = deviceList_->currentItem();
    if (row < 0 || size_t(row) >= devices_.size() || !item || !item->isSelected()) return std::nullopt;
    return devices_[size_t(row)];
}

void DeviceDialog::refresh() {
    const std::optional<Device> before = chosen();
    mountedRoots_ = lookedAt();
    devices_ = search_.find();
    deviceList_->clear();
    int firstUsable = -1;
    for (const Device& device : devices_) {
        auto* item = new QListWidgetItem(QString::fromStdString(deviceSummary(device)), deviceList_);
        // A device that takes nothing this program sends is listed, with why, but not chosen.
        if (!preferredTarget(device)) item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        else if (firstUsable < 0) firstUsable = deviceList_->count() - 1;
    }
    const int kept = before ? rowOfRoot(devices_, before->root) : -1;
    const int select = kept >= 0 && preferredTarget(devices_[size_t(kept)]) ? kept : firstUsable;
    if (select >= 0) deviceList_->setCurrentRow(select, QItemSelectionModel::ClearAndSelect);
    noDeviceLine_->setText(devices_.empty() ? QString::fromStdString(noDeviceSentence()) : QString());
    noDeviceLine_->setVisible(devices_.empty());
    updateSendButton();
}

std::vector<std::string> DeviceDialog::lookedAt() const {
    std::vector<std::string> roots = mountedRoots(search_.mountTable);
    for (std::string& root : gvfsRoots(search_.gvfsFolder)) roots.push_back(std::move(root));
    return roots;
}

void DeviceDialog::lookAtMountTable() {
    if (lookedAt() != mountedRoots_) refresh();
}

void DeviceDialog::updateSendButton() { sendButton_->setEnabled(chosen().has_value()); }

std::optional<Device> DeviceDialog::ask(const DeviceSearch& search, QWidget* parent) {
    DeviceDialog dialog(search, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.chosen();
}

}  // namespace mirovan
