// The command line's device commands: --devices lists what is plugged in, --to-device converts
// into what the chosen device prefers, in the folder it takes that from.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/batch.h"
#include "devices/devices.h"

namespace mirovan {

// One line per device: its name, its root, what it takes and where, the preferred target
// marked; "No device found." and a sentence on MTP devices when there is none.
void printDevices(const std::vector<Device>& devices, std::ostream& out);

// Converts the request's sources onto the device called `deviceName` (its model's name or its
// root; empty: the only device found) in its preferred format and folder, the waypoint budget
// of the device applied unless the request sets one. A batch exit status.
int sendToDevice(BatchRequest request, const std::vector<Device>& devices, const std::string& deviceName,
                 std::ostream& errors);

}  // namespace mirovan
