// The parts of Garmin's FIT profile that the reader and the writer of courses share: message
// and field numbers, base types, the header's sizes and the clock's epoch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

namespace mirovan::fit {

// Global message numbers and the fields read or written.
enum : uint16_t { fileIdMessage = 0, lapMessage = 19, recordMessage = 20, eventMessage = 21,
                  courseMessage = 31, coursePointMessage = 32, fileCreatorMessage = 49 };
enum : uint8_t { recordLatitude = 0, recordLongitude = 1, recordAltitude = 2, recordDistance = 5,
                 recordEnhancedAltitude = 78, timestampField = 253, courseName = 5, pointTimestamp = 1,
                 pointLatitude = 2, pointLongitude = 3, pointDistance = 4, pointType = 5, pointName = 6 };
// Altitudes (record fields 2 and 78) are (metres + offset) * scale: 0.2 m steps from -500 m.
constexpr double altitudeScale = 5.0;
constexpr double altitudeOffset = 500.0;
// Base types (the byte of a field definition).
enum : uint8_t { baseEnum = 0x00, baseUint8 = 0x02, baseString = 0x07, baseUint16 = 0x84, baseSint32 = 0x85,
                 baseUint32 = 0x86, baseUint32z = 0x8C };

constexpr int32_t invalidSint32 = 0x7FFFFFFF;
constexpr uint32_t invalidUint32 = 0xFFFFFFFF;
constexpr size_t legacyHeaderSize = 12;
constexpr size_t headerSize = 14;
constexpr std::string_view fitMark = ".FIT";
constexpr int localTypes = 16;
// FIT times count from 1989-12-31T00:00:00Z; smaller values than this are relative times.
constexpr std::time_t fitEpoch = 631065600;
constexpr uint32_t firstAbsoluteTime = 0x10000000;

}  // namespace mirovan::fit
