// The Send to device dialog: the devices plugged in, each with what it takes and where, one to
// choose. Refresh looks again; while the dialog is open it also reads the mount table and the
// folders of the desktop's MTP service every two seconds and looks again when they have changed,
// as the kernel's mount table gives no notice to a file watcher (it signals through poll(2)
// only). A unit on the bus that no service holds is looked for at Refresh.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "devices/devices.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace mirovan {

class DeviceDialog : public QDialog {
    Q_OBJECT
public:
    // The milliseconds between two readings of the mount table.
    static constexpr int mountTablePollInterval = 2000;

    // The device chosen, or nullopt when cancelled.
    static std::optional<Device> ask(const DeviceSearch& search, QWidget* parent);

    DeviceDialog(DeviceSearch search, QWidget* parent);

    // The devices listed, in the list's order.
    const std::vector<Device>& devices() const { return devices_; }
    // The selected device; nullopt when none is.
    std::optional<Device> chosen() const;
    // Looks for the devices again; the one selected stays selected when it is still there.
    void refresh();

private:
    void lookAtMountTable();
    // The mount points and the storages gvfs shows, as the poll compares them.
    std::vector<std::string> lookedAt() const;
    void updateSendButton();

    DeviceSearch search_;
    std::vector<Device> devices_;
    std::vector<std::string> mountedRoots_;  // and gvfs's storages, at the last look

    // Each control carries its member's name as its object name, by which tests find it.
    QLabel* headingLine_;
    QListWidget* deviceList_;
    QLabel* noDeviceLine_;
    QLabel* pollLine_;
    QPushButton* refreshButton_;
    QPushButton* sendButton_;
    QPushButton* cancelButton_;
    QTimer* pollTimer_;
};

}  // namespace mirovan
