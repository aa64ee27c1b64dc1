// What is said about a device, and how a route is written onto one: the command line and the
// window say and do the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "core/format_registry.h"
#include "core/itinerary.h"
#include "core/simplify.h"
#include "devices/devices.h"

namespace mirovan {

// The colon between a name and what is said of it, as the interface language sets it.
const char* languageColon();

// "NAME (ROOT): takes KEY in FOLDER (preferred), ...", or why nothing can be sent to it.
std::string deviceSummary(const Device& device);
// "No device found.", then the sentence on the units that connect over MTP.
std::string noDeviceSentence();
// "Written to DEVICE: PATH. Eject the device before unplugging it."
std::string writtenToDeviceSentence(const std::string& deviceName, const std::string& path);

// How a route goes onto a device: the writer of its preferred target, with the option that
// target asks for, into the folder the device takes it from, fitted to its waypoint budget.
struct DeviceWritePlan {
    std::string formatKey;
    size_t row = 0;             // the format table's row of the writer
    std::string folder;         // the whole path of the folder on the device, as it spells it
    std::string root;           // the device's root
    std::string relativeFolder; // the folder under the root, as the device spells it
    int32_t writerOption = 0;   // the GPX 1.1 writer's check box writes a track
    int32_t waypointBudget = 0; // 0: none
    std::shared_ptr<const MtpPlace> mtp;  // set: written through libmtp into relativeFolder
};
// 0 with the plan; 1 with `problem` saying why nothing is written: the device's description
// cannot be used, it takes nothing this program sends, or this build lacks the writer.
int32_t planDeviceWrite(const Device& device, DeviceWritePlan& plan, std::string& problem);

// Writes the route into the plan's folder as `fileName` (a name, no folder; a TomTom split
// writes its parts beside it), flushed to the device (DurableWrites). The folder is resolved
// beneath the device's root (openFolderBeneath) and written through its descriptor, so a link
// that leaves the device is refused (deviceFolderOutside) and nothing is written.
DispatchResult exportToDevice(const DeviceWritePlan& plan, const std::string& fileName, const Itinerary& itinerary,
                              int32_t option);

// `name` as a file name a FAT volume takes: the characters FAT refuses (controls, / \ : * ? " < > |)
// become '_', blanks and dots at either end are dropped; "route" when nothing is left.
std::string deviceFileName(std::string_view name);

// The limits a route goes onto a device with: those chosen (--max-waypoints, --tolerance), the
// device's waypoint budget standing in for a count not chosen.
SimplifyLimits deviceLimits(const DeviceWritePlan& plan, const SimplifyLimits& chosen);

// How a route went onto a device.
struct DeviceSending {
    DeviceWritePlan plan;
    std::string problem;     // non-empty: the device cannot take the route (see planDeviceWrite); nothing written
    bool fitFailed = false;  // memory ran out while the route was fitted to its limits; nothing written
    std::optional<SimplifyOutcome> fitted;  // set when fewer waypoints were written than the route has
    Itinerary fittedRoute;                  // the route written when it was fitted
    std::vector<std::string> paths;         // every file the writer creates, in the order it writes them
    bool refused = false;    // the caller's check refused the paths; nothing written
    DispatchResult written;  // the write's result, its warning included
    std::vector<std::string> sentences;  // once written: "Written to DEVICE: PATH. Eject ...", one a file
};

// The steps of the fit, which tests may replace.
struct FitSteps {
    SimplifyOutcome (*choose)(const Itinerary& itinerary, const SimplifyLimits& limits) = chooseWaypoints;
    int (*keep)(Itinerary& itinerary, const SimplifyOutcome& outcome) = keepWaypoints;
};

// Sends a route onto a device as the command line and the window both do: plans the write,
// fits the route to deviceLimits, names the file after `source` (a path; else after
// `routeName`, made a FAT name) with the target's extension in the device's folder, asks
// `mayWrite` (when given) about every path the writer would create, writes the files flushed to
// the device, and says each into `sending`, which starts empty. The route itself is never
// changed.
void sendRouteToDevice(const Device& device, const Itinerary& route, const std::string& source, std::string_view routeName,
                       const SimplifyLimits& chosen, DeviceSending& sending,
                       const std::function<bool(const std::vector<std::string>& paths)>& mayWrite = nullptr,
                       const FitSteps& steps = {});

}  // namespace mirovan
