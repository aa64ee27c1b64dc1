#include "app/device_commands.h"

#include <ostream>
#include <string>

#include "core/file_names.h"
#include "core/texts.h"
#include "devices/device_sending.h"

namespace mirovan {
namespace {

void sayNoDevice(std::ostream& out) { out << noDeviceSentence() << '\n'; }

}  // namespace

void printDevices(const std::vector<Device>& devices, std::ostream& out) {
    if (devices.empty()) sayNoDevice(out);
    for (const Device& device : devices) out << deviceSummary(device) << '\n';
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
    DeviceWritePlan plan;
    std::string problem;
    if (planDeviceWrite(device, plan, problem) != 0) {
        errors << "mirovan: " << device.name << languageColon() << problem << '\n';
        return batchNothingDone;
    }
    request.target = plan.formatKey;
    request.output = plan.folder + "/";
    request.device = &device;
    if (request.option.empty() && plan.writerOption != 0) request.option = std::to_string(plan.writerOption);
    return runBatch(request, errors);
}

}  // namespace mirovan
