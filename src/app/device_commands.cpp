#include "app/device_commands.h"

#include <ostream>

#include "core/file_names.h"
#include "core/format_registry.h"
#include "core/texts.h"

namespace mirovan {
namespace {

const char* colon() { return currentLanguage() == Language::French ? " : " : ": "; }

// The writer's option that the device's target asks for: the GPX 1.1 writer's check box writes
// a track instead of a route.
std::string optionFor(const Device& device, const DeviceTarget& target) {
    if (target.formatKey == "gpx11") return prefersTrack(device) ? "1" : "0";
    return {};
}

void printDevice(const Device& device, std::ostream& out) {
    out << device.name << " (" << device.root << ")" << colon();
    if (!device.problem.empty()) {
        out << textWith(TextId::deviceUnusable, device.problem) << '\n';
        return;
    }
    const DeviceTarget* preferred = preferredTarget(device);
    if (!preferred) {
        out << text(TextId::deviceTakesNothing) << '\n';
        return;
    }
    out << text(TextId::deviceTakes);
    for (const DeviceTarget& target : device.takes) {
        out << (&target == &device.takes.front() ? " " : ", ") << target.formatKey << ' ' << text(TextId::deviceFolderIn)
            << ' ' << target.folder;
        if (&target == preferred) out << " (" << text(TextId::devicePreferred) << ')';
    }
    out << '\n';
}

void sayNoDevice(std::ostream& out) { out << text(TextId::noDeviceFound) << ". " << text(TextId::mtpNote) << '\n'; }

}  // namespace

void printDevices(const std::vector<Device>& devices, std::ostream& out) {
    if (devices.empty()) sayNoDevice(out);
    for (const Device& device : devices) printDevice(device, out);
}

int sendToDevice(BatchRequest request, const std::vector<Device>& devices, const std::string& deviceName,
                 std::ostream& errors) {
    if (devices.empty()) {
        errors << "mirovan: ";
        sayNoDevice(errors);
        return batchNothingDone;
    }
    const Device* chosen = nullptr;
    if (!deviceName.empty()) {
        for (const Device& device : devices)
            if (equalsIgnoringCase(device.name, deviceName) || device.root == deviceName) chosen = chosen ? chosen : &device;
        if (!chosen) {
            errors << "mirovan: " << textWith(TextId::noSuchDevice, deviceName) << '\n';
            printDevices(devices, errors);
            return batchNothingDone;
        }
    } else if (devices.size() > 1) {
        errors << "mirovan: " << text(TextId::severalDevices) << '\n';
        printDevices(devices, errors);
        return batchNothingDone;
    } else {
        chosen = &devices.front();
    }
    const Device& device = *chosen;
    const DeviceTarget* target = preferredTarget(device);
    if (!device.problem.empty() || !target) {
        errors << "mirovan: " << device.name << colon()
               << (device.problem.empty() ? text(TextId::deviceTakesNothing) : textWith(TextId::deviceUnusable, device.problem))
               << '\n';
        return batchNothingDone;
    }
    // The formats a device takes are found by key: a build without that writer says so.
    if (rowForKey(target->formatKey) < 0 || !formatTable()[size_t(rowForKey(target->formatKey))].writer) {
        errors << "mirovan: " << device.name << colon() << textWith(TextId::deviceFormatMissing, target->formatKey) << '\n';
        return batchNothingDone;
    }
    request.target = target->formatKey;
    request.output = pathOnDevice(device.root, target->folder) + "/";
    request.deviceName = device.name;
    if (request.option.empty()) request.option = optionFor(device, *target);
    if (request.limits.maxWaypoints <= 0) request.limits.maxWaypoints = deviceWaypointBudget(device);
    return runBatch(request, errors);
}

}  // namespace mirovan
