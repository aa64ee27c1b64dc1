// Finding devices in folder trees built here from small GarminDevice.xml files shaped like
// those of real units (an Edge 705, a Forerunner 920XT and 935, a vivosmart HR, an eTrex) and
// a TomTom tree. No test reads the machine's own mount table.
#include "devices/devices.h"
#include "devices/device_sending.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "devices/garmin_fixtures.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

namespace fs = std::filesystem;
using test::build;
using test::Tree;
using namespace test::garmin;


struct DeviceCase {
    const char* label;
    Tree tree;
    bool found;
    const char* name;
    const char* preferredKey;  // "" when it takes nothing it can be sent
    const char* folder;        // of the preferred target
    bool track;                // GPX goes as a track
    int32_t budget;
    const char* problem;  // a part of the reason, "" for none
};

const DeviceCase deviceCases[] = {
    {"edge705", {{"Garmin/GPX", "Garmin/Courses"}, {{"Garmin/GarminDevice.xml", edge705}}}, true, "EDGE705", "gpx11",
     "Garmin/GPX", true, 0, ""},
    {"forerunner920", {{"GARMIN/NEWFILES", "GARMIN/COURSES"}, {{"GARMIN/GarminDevice.xml", forerunner920}}}, true,
     "Forerunner 920XT", "fit", "GARMIN/NEWFILES", true, 0, ""},
    {"forerunner935", {{"GARMIN/NEWFILES"}, {{"GARMIN/GarminDevice.xml", forerunner935}}}, true, "Forerunner 935", "fit",
     "GARMIN/NEWFILES", true, 0, ""},
    {"vivosmart", {{"GARMIN/ACTIVITY"}, {{"GARMIN/GarminDevice.xml", vivosmart}}}, true, "vivosmart HR", "", "", true, 0, ""},
    {"etrex_route_mode", {{"Garmin/GPX"}, {{"Garmin/GarminDevice.xml", etrex}}}, true, "eTrex 30x", "gpx11", "Garmin/GPX",
     false, 0, ""},
    // The description says GARMIN/NEWFILES; the volume spells it otherwise, file name included.
    {"mixed_case", {{"garmin/NewFiles"}, {{"garmin/garmindevice.XML", forerunner935}}}, true, "Forerunner 935", "fit",
     "garmin/NewFiles", true, 0, ""},
    {"malformed", {{"Garmin"}, {{"Garmin/GarminDevice.xml", edge705.substr(0, 300)}}}, true, "Garmin", "", "", true, 0,
     "GarminDevice.xml: line "},
    {"foreign", {{"Garmin"}, {{"Garmin/GarminDevice.xml", "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"/>"}}}, true,
     "Garmin", "", "", true, 0, "not a Garmin device description"},
    {"entities", {{"Garmin"}, {{"Garmin/GarminDevice.xml", "<!DOCTYPE Device [<!ENTITY a \"aaaa\">]>" + edge705.substr(39)}}},
     true, "Garmin", "", "", true, 0, "entity declarations"},
    {"empty_description", {{"Garmin"}, {{"Garmin/GarminDevice.xml", ""}}}, true, "Garmin", "", "", true, 0, "empty"},
    // A folder that climbs out of the device, or starts from the top, damages the description.
    {"path_climbs_out", {{"GARMIN"}, {{"GARMIN/GarminDevice.xml", courseFolderAt("../../../x")}}}, true, "Garmin", "", "",
     true, 0, "the folder ../../../x leaves the device"},
    {"path_from_the_top", {{"GARMIN"}, {{"GARMIN/GarminDevice.xml", courseFolderAt("/../x")}}}, true, "Garmin", "", "", true,
     0, "the folder /../x leaves the device"},
    {"path_climbs_out_late", {{"GARMIN/NewFiles"}, {{"GARMIN/GarminDevice.xml", courseFolderAt("Garmin/NewFiles/../../../../../x")}}},
     true, "Garmin", "", "", true, 0, "leaves the device"},
    {"path_absolute", {{"GARMIN/NewFiles"}, {{"GARMIN/GarminDevice.xml", courseFolderAt("/GARMIN/NewFiles")}}}, true, "Garmin",
     "", "", true, 0, "leaves the device"},
    // A name that only starts with two dots is a name.
    {"path_dots_in_a_name", {{"GARMIN/..NewFiles"}, {{"GARMIN/GarminDevice.xml", courseFolderAt("GARMIN/..NewFiles/")}}}, true,
     "Forerunner 935", "fit", "GARMIN/..NewFiles", true, 0, ""},
    {"tomtom", {{"itn", "map"}, {{"ttgo.bif", "[TomTomGo]\nCurrentMap=map\n"}}}, true, "TomTom", "tomtom", "itn", false, 48, ""},
    {"tomtom_without_itn", {{"map"}, {{"ttgo.bif", "[TomTomGo]\n"}}}, false, "", "", "", false, 0, ""},
    {"usb_stick", {{"photos"}, {{"notes.txt", "x"}}}, false, "", "", "", false, 0, ""},
};

class Devices : public testing::TestWithParam<DeviceCase> {};

TEST_P(Devices, AreFoundWithWhatTheyTakeAndPrefer) {
    const DeviceCase& c = GetParam();
    test::TemporaryFolder root;
    build(root, c.tree);
    Device device;
    ASSERT_EQ(deviceAt(root.path().string(), device), c.found);
    if (!c.found) return;
    EXPECT_EQ(device.name, c.name);
    EXPECT_EQ(device.root, root.path().string());
    EXPECT_NE(device.problem.find(c.problem), std::string::npos) << device.problem;
    EXPECT_EQ(device.problem.empty(), std::string(c.problem).empty()) << device.problem;
    const DeviceTarget* target = preferredTarget(device);
    EXPECT_EQ(target ? target->formatKey : "", c.preferredKey);
    EXPECT_EQ(target ? target->folder : "", c.folder);
    if (target && target->formatKey == "gpx11") {
        EXPECT_EQ(prefersTrack(device), c.track);
    }
    EXPECT_EQ(deviceWaypointBudget(device), c.budget);
    if (!device.problem.empty()) {
        EXPECT_TRUE(device.takes.empty());  // nothing is written to it
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, Devices, testing::ValuesIn(deviceCases),
                         [](const testing::TestParamInfo<DeviceCase>& row) { return std::string(row.param.label); });

TEST(Devices, TheEdge705TakesGpxAndTcxInTheirFolders) {
    test::TemporaryFolder root;
    build(root, {{"Garmin/GPX", "Garmin/Courses"}, {{"Garmin/GarminDevice.xml", edge705}}});
    Device device;
    ASSERT_TRUE(deviceAt(root.path().string(), device));
    ASSERT_EQ(device.takes.size(), 2u);
    EXPECT_EQ(device.takes[0].formatKey, "gpx11");
    EXPECT_EQ(device.takes[0].extension, "GPX");
    EXPECT_EQ(device.takes[1].formatKey, "tcx");
    EXPECT_EQ(device.takes[1].folder, "Garmin/Courses");
}

TEST(Devices, TheMountTableGivesTheVolumesButNotTheKernelsFileSystems) {
    test::TemporaryFolder folder;
    const std::string table = folder.file("mounts");
    test::writeBytes(table,
                     "proc /proc proc rw,nosuid 0 0\n"
                     "sysfs /sys sysfs rw 0 0\n"
                     "/dev/sda1 / ext4 rw 0 0\n"
                     "/dev/sdb1 /media/ann/GARMIN vfat rw,uid=1000,shortname=mixed 0 0\n"
                     "/dev/sdc1 /media/ann/My\\040Stick vfat rw 0 0\n"  // a blank, as the table escapes it
                     "server:/x /net/x nfs4 rw 0 0\n");
    EXPECT_EQ(mountedRoots(table), (std::vector<std::string>{"/", "/media/ann/GARMIN", "/media/ann/My Stick"}));
    EXPECT_TRUE(mountedRoots(folder.file("missing")).empty());
}

TEST(Devices, EveryRootIsLookedAtOnceGivenRootsFirst) {
    test::TemporaryFolder garmin, tomtom, other, tables;
    build(garmin, {{"GARMIN/NEWFILES"}, {{"GARMIN/GarminDevice.xml", forerunner935}}});
    build(tomtom, {{"itn"}, {{"ttgo.bif", "[TomTomGo]\n"}}});
    const std::string table = tables.file("mounts");
    test::writeBytes(table, "/dev/sdb1 " + tomtom.path().string() + " vfat rw 0 0\n/dev/sdc1 " + other.path().string() +
                                " vfat rw 0 0\n/dev/sdd1 " + garmin.path().string() + " vfat rw 0 0\n");
    const std::vector<Device> devices = findDevices({garmin.path().string() + "/"}, table);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "Forerunner 935");
    EXPECT_EQ(devices[1].name, "TomTom");
}

TEST(Devices, PathsOnTheDeviceFollowItsSpelling) {
    test::TemporaryFolder root;
    fs::create_directories(root.file("Garmin/NewFiles"));
    const std::string base = root.path().string();
    const std::pair<const char*, std::string> cases[] = {
        {"GARMIN/NEWFILES", base + "/Garmin/NewFiles"},
        {"garmin/newfiles/Ride.FIT", base + "/Garmin/NewFiles/Ride.FIT"},
        {"GARMIN/Missing/NEWFILES", base + "/Garmin/Missing/NEWFILES"},  // below a missing part, as spelt
        {"", base},
    };
    for (const auto& [relative, expected] : cases) EXPECT_EQ(pathOnDevice(base, relative), expected) << relative;
}

struct BeneathCase {
    const char* label;
    test::Tree tree;
    const char* relative;  // the folder opened under the root
    int error;             // 0: opened
    const char* endsAt;    // the folder under the root that the descriptor is, when opened
};

const BeneathCase beneathCases[] = {
    {"plain", {{"Garmin/NewFiles"}, {}}, "Garmin/NewFiles", 0, "Garmin/NewFiles"},
    {"the_root", {{"Garmin"}, {}}, "", 0, "."},
    {"link_inside", {{"Garmin", "Store/Fit"}, {}, {{"Garmin/NewFiles", "../Store/Fit"}}}, "Garmin/NewFiles", 0, "Store/Fit"},
    {"garmin_linked_inside", {{"Real/NewFiles"}, {}, {{"Garmin", "Real"}}}, "Garmin/NewFiles", 0, "Real/NewFiles"},
    {"dot_dot_that_stays", {{"Garmin/NewFiles", "Garmin/Other"}, {}}, "Garmin/Other/../NewFiles", 0, "Garmin/NewFiles"},
    {"garmin_linked_outside", {{}, {}, {{"Garmin", "{outside}"}}}, "Garmin/NewFiles", EXDEV, ""},
    {"newfiles_climbs_out", {{"Garmin"}, {}, {{"Garmin/NewFiles", "../../outside"}}}, "Garmin/NewFiles", EXDEV, ""},
    // An absolute link is refused even when it names the device itself: where it leads
    // depends on where the device is mounted.
    {"absolute_link_into_the_device", {{"Store"}, {}, {{"Garmin", "{root}/Store"}}}, "Garmin", EXDEV, ""},
    {"dot_dot_above_the_root", {{"Garmin"}, {}}, "Garmin/../../x", EXDEV, ""},
    {"missing", {{"Garmin"}, {}}, "Garmin/NewFiles", ENOENT, ""},
    {"a_file", {{}, {{"Garmin/GarminDevice.xml", "x"}}}, "Garmin/GarminDevice.xml", ENOTDIR, ""},
    {"loop", {{"Garmin"}, {}, {{"Garmin/a", "b"}, {"Garmin/b", "a"}}}, "Garmin/a", ELOOP, ""},
};

class FolderBeneath : public testing::TestWithParam<BeneathCase> {};

// The kernel's resolution and the walk that stands in for it where openat2 is missing agree.
TEST_P(FolderBeneath, OpensOnlyFoldersOfTheDevice) {
    const BeneathCase& c = GetParam();
    test::TemporaryFolder root, outside;
    fs::create_directories(outside.file("NewFiles"));
    build(root, c.tree, outside.path().string());
    for (const bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "walk" : "openat2");
        int descriptor = -1;
        int32_t error = 0;
        if (walk) {
            const int rootFolder = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(rootFolder, 0);
            error = openFolderByWalk(rootFolder, c.relative, descriptor);
            ::close(rootFolder);
        } else {
            error = openFolderBeneath(root.path().string(), c.relative, descriptor);
        }
        EXPECT_EQ(error, c.error) << std::strerror(error);
        EXPECT_EQ(descriptor >= 0, c.error == 0);
        if (descriptor < 0) continue;
        struct stat opened {}, expected {};
        ASSERT_EQ(::fstat(descriptor, &opened), 0);
        ASSERT_EQ(::stat(root.file(c.endsAt).c_str(), &expected), 0);
        EXPECT_EQ(opened.st_ino, expected.st_ino);
        EXPECT_EQ(opened.st_dev, expected.st_dev);
        ::close(descriptor);
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, FolderBeneath, testing::ValuesIn(beneathCases),
                         [](const testing::TestParamInfo<BeneathCase>& row) { return std::string(row.param.label); });

TEST(Devices, RouteNamesBecomeFileNamesThatFatTakes) {
    const struct {
        const char* label;
        std::string name;
        const char* expected;
    } cases[] = {
        {"plain", "Tour de Corse", "Tour de Corse"},
        {"refused_characters", "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"controls", std::string("a\tb\x7f") + '\0' + "c", "a_b__c"},
        {"blanks_and_dots_at_the_ends", " . Lyon.. ", "Lyon"},
        {"nothing_left", " ... ", "route"},
        {"empty", "", "route"},
        {"bytes_above_ascii_kept", "H\xf4tel", "H\xf4tel"},
    };
    for (const auto& c : cases) EXPECT_EQ(deviceFileName(c.name), c.expected) << c.label;
}

// The one sending the command line and the window share: a chosen count or tolerance wins
// over the device's budget, which stands in for a count not chosen; a route within its limits
// goes as it is; the file is named after its source, else after the route.
TEST(DeviceSending, FitsToTheChosenLimitsElseToTheBudget) {
    const struct {
        const char* label;
        int32_t waypoints;
        SimplifyLimits chosen;
        std::string source;
        int32_t written;  // waypoints in the file
        const char* file;  // under the root
    } cases[] = {
        {"budget", 60, {}, "/rides/ride.gpx", 48, "itn/ride.itn"},
        {"chosenCount", 60, {10, 0}, "/rides/ride.gpx", 10, "itn/ride.itn"},
        {"chosenAboveTheBudget", 60, {55, 0}, "/rides/ride.gpx", 55, "itn/ride.itn"},
        {"withinTheBudget", 20, {}, "", 20, "itn/Tour_ Alps.itn"},
        {"chosenTolerance", 20, {0, 1e7}, "", 2, "itn/Tour_ Alps.itn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::TemporaryFolder root;
        build(root, {{"itn", "map"}, {{"ttgo.bif", "[TomTomGo]\nCurrentMap=map\n"}}});
        Device device;
        ASSERT_TRUE(deviceAt(root.path().string(), device));
        Itinerary route;
        for (int32_t i = 0; i < c.waypoints; ++i) {
            const int32_t index = route.append();
            route.setLongitude(index, float(2 + 0.01 * i));
            route.setLatitude(index, float(45 + 0.013 * (i % 7)));
        }
        route.setName("Tour/ Alps");
        DeviceSending sending;
        sendRouteToDevice(device, route, c.source, "Tour/ Alps", c.chosen, sending);
        ASSERT_EQ(sending.written.result, 0) << sending.problem;
        EXPECT_EQ(sending.fitted.has_value(), c.written < c.waypoints);
        EXPECT_EQ(route.count(), c.waypoints);  // the route itself is left as it was
        Itinerary back;
        ASSERT_EQ(test::readAs("tomtom", root.file(c.file), back), 0);
        EXPECT_EQ(back.count(), c.written);
        ASSERT_EQ(sending.sentences.size(), size_t(1));
        EXPECT_NE(sending.sentences[0].find(root.file(c.file)), std::string::npos) << sending.sentences[0];
    }
}

// What the caller refuses is not written, and a device that takes nothing says why.
TEST(DeviceSending, WritesNothingRefused) {
    test::TemporaryFolder root;
    build(root, {{"itn", "map"}, {{"ttgo.bif", "[TomTomGo]\nCurrentMap=map\n"}}});
    Device device;
    ASSERT_TRUE(deviceAt(root.path().string(), device));
    Itinerary route;
    test::fillItinerary(route, {{1, 2, "a"}, {3, 4, "b"}});
    DeviceSending refused;
    std::vector<std::string> asked;
    sendRouteToDevice(device, route, "/rides/a.gpx", {}, {}, refused, [&](const std::vector<std::string>& paths) {
        asked = paths;
        return false;
    });
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(asked, std::vector<std::string>{root.file("itn/a.itn")});
    EXPECT_FALSE(fs::exists(root.file("itn/a.itn")));
    EXPECT_TRUE(refused.sentences.empty());

    test::TemporaryFolder watch;
    build(watch, {{"GARMIN/ACTIVITY"}, {{"GARMIN/GarminDevice.xml", vivosmart}}});
    ASSERT_TRUE(deviceAt(watch.path().string(), device));
    DeviceSending nothing;
    sendRouteToDevice(device, route, "/rides/a.gpx", {}, {}, nothing);
    EXPECT_FALSE(nothing.problem.empty());
    EXPECT_TRUE(nothing.paths.empty());
}

}  // namespace
}  // namespace mirovan
