#include "devices/device_sending.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "core/file_frame.h"
#include "core/file_names.h"
#include "core/format_registry.h"
#include "core/output_file.h"
#include "core/texts.h"
#include "devices/mtp.h"

namespace mirovan {

const char* languageColon() { return currentLanguage() == Language::French ? " : " : ": "; }

std::string deviceSummary(const Device& device) {
    std::string line = device.name + " (" + device.root + (device.overMtp ? std::string(", ") + text(TextId::overMtp) : "") + ")" +
                       languageColon();
    if (!device.problem.empty()) return line + textWith(TextId::deviceUnusable, device.problem);
    const DeviceTarget* preferred = preferredTarget(device);
    if (!preferred) return line + text(TextId::deviceTakesNothing);
    line += text(TextId::deviceTakes);
    for (const DeviceTarget& target : device.takes) {
        line += &target == &device.takes.front() ? " " : ", ";
        line += target.formatKey + ' ' + text(TextId::deviceFolderIn) + ' ' + target.folder;
        if (&target == preferred) line += std::string(" (") + text(TextId::devicePreferred) + ')';
    }
    return line;
}

std::string noDeviceSentence() { return std::string(text(TextId::noDeviceFound)) + ". " + text(TextId::mtpNote); }

std::string writtenToDeviceSentence(const std::string& deviceName, const std::string& path) {
    return textWith(TextId::writtenToDevice, deviceName) + languageColon() + path + ". " + text(TextId::ejectBeforeUnplugging);
}

int32_t planDeviceWrite(const Device& device, DeviceWritePlan& plan, std::string& problem) {
    plan = {};
    const DeviceTarget* target = preferredTarget(device);
    if (!device.problem.empty() || !target) {
        problem = device.problem.empty() ? text(TextId::deviceTakesNothing) : textWith(TextId::deviceUnusable, device.problem);
        return 1;
    }
    // The formats a device takes are found by key: a build without that writer says so.
    const int32_t row = rowForKey(target->formatKey);
    if (row < 0 || !formatTable()[size_t(row)].writer) {
        problem = textWith(TextId::deviceFormatMissing, target->formatKey);
        return 1;
    }
    plan.formatKey = target->formatKey;
    plan.row = size_t(row);
    // A device reached through libmtp is no folder here: its folders are as the device spells them.
    plan.folder = device.mtp ? device.root + "/" + target->folder : pathOnDevice(device.root, target->folder);
    plan.mtp = device.mtp;
    plan.root = device.root;
    const std::string prefix = device.root.ends_with('/') ? device.root : device.root + "/";
    plan.relativeFolder = plan.folder.substr(std::min(plan.folder.size(), prefix.size()));
    // The GPX 1.1 writer's check box writes a route instead of a track.
    plan.writerOption = target->formatKey == "gpx11" && !prefersTrack(device) ? 1 : 0;
    plan.waypointBudget = deviceWaypointBudget(device);
    return 0;
}

SimplifyLimits deviceLimits(const DeviceWritePlan& plan, const SimplifyLimits& chosen) {
    SimplifyLimits limits = chosen;
    if (limits.maxWaypoints <= 0) limits.maxWaypoints = plan.waypointBudget;
    return limits;
}

void sendRouteToDevice(const Device& device, const Itinerary& route, const std::string& source, std::string_view routeName,
                       const SimplifyLimits& chosen, DeviceSending& sending,
                       const std::function<bool(const std::vector<std::string>& paths)>& mayWrite,
                       const FitSteps& steps) {
    if (planDeviceWrite(device, sending.plan, sending.problem) != 0) return;
    const DeviceWritePlan& plan = sending.plan;
    const FormatEntry& format = formatTable()[plan.row];

    const SimplifyLimits limits = deviceLimits(plan, chosen);
    const bool overCount = limits.maxWaypoints > 0 && route.count() > limits.maxWaypoints;
    if (overCount || limits.toleranceMetres > 0) {
        try {
            SimplifyOutcome outcome = steps.choose(route, limits);
            if (int32_t(outcome.kept.size()) < route.count()) {
                uint32_t nameLength = 0;
                const char* name = route.getName(&nameLength);
                if (!sending.fittedRoute.copyRange(route, 0, -1) || !steps.keep(sending.fittedRoute, outcome) ||
                    (name && !sending.fittedRoute.setName(name, int32_t(nameLength))))
                    throw std::bad_alloc();
                sending.fitted = std::move(outcome);
            }
        } catch (const std::bad_alloc&) {
            sending.fitFailed = true;
            return;
        }
    }
    const Itinerary& written = sending.fitted ? sending.fittedRoute : route;

    // Named as the batch names a target: after the file the route was read from, else after the route.
    const std::string fileName = source.empty() ? deviceFileName(routeName) + "." + format.extension
                                                : changeExtension(source.substr(folderOf(source).size()), format.extension);
    const std::string path = plan.folder + "/" + fileName;
    sending.paths = outputPathsOf(plan.row, path, written.count(), plan.writerOption);
    if (mayWrite && !mayWrite(sending.paths)) {
        sending.refused = true;
        return;
    }
    sending.written = exportToDevice(plan, fileName, written, plan.writerOption);
    if (sending.written.result == 0)
        for (const std::string& target : sending.paths) sending.sentences.push_back(writtenToDeviceSentence(device.name, target));
}

namespace {

// Through libmtp a file is written into memory, then sent whole to the device.
DispatchResult exportThroughMtp(const DeviceWritePlan& plan, const std::string& fileName, const Itinerary& itinerary,
                                int32_t option) {
    const int memory = ::memfd_create("mirovan-device-file", MFD_CLOEXEC);
    if (memory < 0) return {errno, TextId::writeFailed, false, std::strerror(errno)};
    DispatchResult written;
    {
        const WritesToDescriptor intoMemory(memory);
        written = exportFile(fileName, itinerary, plan.row, option);
    }
    std::string bytes;
    int error = 0;
    // Read back from its start through a descriptor of its own.
    if (written.result == 0 && !readWholeFile("/proc/self/fd/" + std::to_string(memory), bytes, &error))
        written = {error ? error : EIO, TextId::writeFailed, false, std::strerror(error ? error : EIO)};
    ::close(memory);
    if (written.result != 0) return written;
    std::string reason;
    if (const int32_t failure = sendToMtpDevice(*plan.mtp, plan.relativeFolder, fileName, bytes, reason); failure != 0)
        return {failure, TextId::writeFailed, false, std::move(reason)};
    return written;
}

}  // namespace

DispatchResult exportToDevice(const DeviceWritePlan& plan, const std::string& fileName, const Itinerary& itinerary,
                              int32_t option) {
    if (plan.mtp) return exportThroughMtp(plan, fileName, itinerary, option);
    int folder = -1;
    if (const int32_t failure = openFolderBeneath(plan.root, plan.relativeFolder, folder); failure != 0) {
        std::string reason = failure == EXDEV ? textWith(TextId::deviceFolderOutside, plan.relativeFolder) : std::strerror(failure);
        return {failure, TextId::writeFailed, false, std::move(reason)};
    }
    DispatchResult written;
    {
        // The device is told the file is there only once it is on the device, not in a cache.
        const DurableWrites durable;
        const WritesInFolder inFolder(folder);
        written = exportFile(fileName, itinerary, plan.row, option);
    }
    ::close(folder);
    return written;
}

std::string deviceFileName(std::string_view name) {
    std::string safe;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool refused = byte < 0x20 || byte == 0x7f || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        safe += refused ? '_' : c;
    }
    const size_t first = safe.find_first_not_of(" .");
    if (first == std::string::npos) return "route";
    return safe.substr(first, safe.find_last_not_of(" .") - first + 1);
}

}  // namespace mirovan
