// Small GarminDevice.xml files shaped like those of real units (an Edge 705, a Forerunner
// 920XT and 935, a vivosmart HR, an eTrex), and device trees built from them in a folder.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace mirovan::test {

namespace garmin {

// One <File> of a DataType.
inline std::string fileEntry(const char* identifier, const char* path, const char* extension, const char* direction) {
    return std::string("<File><Specification><Identifier>") + identifier + "</Identifier></Specification><Location><Path>" +
           path + "</Path><FileExtension>" + extension + "</FileExtension></Location><TransferDirection>" + direction +
           "</TransferDirection></File>";
}
inline std::string dataType(const char* name, const std::string& files) {
    return std::string("<DataType><Name>") + name + "</Name>" + files + "</DataType>";
}
inline std::string garminDevice(const char* model, const std::string& dataTypes) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<Device xmlns=\"http://www.garmin.com/xmlschemas/GarminDevice/v2\"><Model><PartNumber>006-B0000-00"
                       "</PartNumber><Description>") +
           model + "</Description></Model><Id>1</Id><MassStorageMode>" + dataTypes +
           "</MassStorageMode><Extensions><IQAppExt xmlns=\"http://www.garmin.com/xmlschemas/IqExt/v1\"><Name>not a"
           " DataType</Name></IQAppExt></Extensions></Device>";
}
inline const char* const gpx = "http://www.topografix.com/GPX/1/1";
inline const char* const tcx = "http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2";

inline const std::string edge705 = garminDevice(
    "EDGE705", dataType("GPSData", fileEntry(gpx, "Garmin/GPX", "GPX", "InputToUnit") +
                                       fileEntry(gpx, "Garmin/GPX/Current", "GPX", "OutputFromUnit")) +
                   dataType("FitnessHistory", fileEntry(tcx, "Garmin/History", "tcx", "OutputFromUnit")) +
                   dataType("FitnessCourses", fileEntry(tcx, "Garmin/Courses", "tcx", "InputOutput")));
inline const std::string forerunner920 = garminDevice(
    "Forerunner 920XT", dataType("FIT_TYPE_4", fileEntry("FIT", "GARMIN/ACTIVITY", "FIT", "OutputFromUnit")) +
                            dataType("FIT_TYPE_6", fileEntry("FIT", "GARMIN/COURSES", "FIT", "OutputFromUnit") +
                                                       fileEntry("FIT", "GARMIN/NEWFILES", "FIT", "InputToUnit")));
inline const std::string forerunner935 = garminDevice(
    "Forerunner 935", dataType("FIT_TYPE_6", fileEntry("FIT", "GARMIN/NEWFILES", "FIT", "InputToUnit")) +
                          dataType("GPSData", fileEntry(gpx, "GARMIN/NEWFILES", "GPX", "InputToUnit")));
inline const std::string vivosmart = garminDevice(
    "vivosmart HR", dataType("FIT_TYPE_4", fileEntry("FIT", "GARMIN/ACTIVITY", "FIT", "OutputFromUnit")) +
                        dataType("GPSData", fileEntry(gpx, "GARMIN/GPX", "GPX", "OutputFromUnit")));
inline const std::string etrex = garminDevice("eTrex 30x", dataType("GPSData", fileEntry(gpx, "Garmin/GPX", "gpx", "InputOutput")));

// A unit that takes FIT courses in the folder spelt `path`.
inline std::string courseFolderAt(const char* path) {
    return garminDevice("Forerunner 935", dataType("FIT_TYPE_6", fileEntry("FIT", path, "FIT", "InputToUnit")));
}

// An Edge of the time before FIT courses: TCX courses only.
inline const std::string edge305 =
    garminDevice("Edge 305", dataType("FitnessCourses", fileEntry(tcx, "Garmin/Courses", "tcx", "InputOutput")));

}  // namespace garmin

// Folders and files (path under the root, bytes) of a device tree.
struct Tree {
    std::vector<const char*> folders;
    std::vector<std::pair<const char*, std::string>> files;
    // Symbolic links (path under the root, what they name); "{outside}" in what a link names
    // stands for the folder given to build(), "{root}" for the root itself.
    std::vector<std::pair<const char*, std::string>> links = {};
};

inline void build(const TemporaryFolder& root, const Tree& tree, const std::string& outside = {}) {
    for (const char* folder : tree.folders) std::filesystem::create_directories(root.file(folder));
    for (const auto& [path, bytes] : tree.files) {
        std::filesystem::create_directories(std::filesystem::path(root.file(path)).parent_path());
        writeBytes(root.file(path), bytes);
    }
    for (const auto& [path, named] : tree.links) {
        std::string target = named;
        for (const auto& [word, value] : {std::pair<std::string, std::string>{"{outside}", outside}, {"{root}", root.path().string()}})
            if (const size_t at = target.find(word); at != std::string::npos) target.replace(at, word.size(), value);
        std::filesystem::create_directories(std::filesystem::path(root.file(path)).parent_path());
        std::filesystem::create_symlink(target, root.file(path));
    }
}

}  // namespace mirovan::test
