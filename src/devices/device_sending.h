// What is said about a device, and how a route is written onto one: the command line and the
// window say and do the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
    int32_t writerOption = 0;   // the GPX 1.1 writer's check box writes a track
    int32_t waypointBudget = 0; // 0: none
};
// 0 with the plan; 1 with `problem` saying why nothing is written: the device's description
// cannot be used, it takes nothing this program sends, or this build lacks the writer.
int32_t planDeviceWrite(const Device& device, DeviceWritePlan& plan, std::string& problem);

// `name` as a file name a FAT volume takes: the characters FAT refuses (controls, / \ : * ? " < > |)
// become '_', blanks and dots at either end are dropped; "route" when nothing is left.
std::string deviceFileName(std::string_view name);

}  // namespace mirovan
