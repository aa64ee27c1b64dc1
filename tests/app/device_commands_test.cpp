// --devices and --to-device through the real executable, on device trees built in temporary
// folders; the executable is given an empty mount table, so that no device of the machine the
// tests run on is found (nor any the desktop's MTP service or libmtp would find). A full volume is shown in the process, through the output seam.
#include "app/device_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "core/output_file.h"
#include "devices/garmin_fixtures.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

namespace fs = std::filesystem;
using namespace test::garmin;

// A TomTom route of `count` named waypoints.
std::string longRoute(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "+" + std::to_string(235000 + 1000 * i) + "|+" + std::to_string(4885660 - 1000 * i) + "|Stop " +
                std::to_string(i) + "|" + (i == 0 ? "4" : i == count - 1 ? "3" : "1") + "|\n";
    return text;
}

size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

const test::Tree tomtomTree = {{"itn", "map"}, {{"ttgo.bif", "[TomTomGo]\nCurrentMap=map\n"}}};

class DeviceCommands : public testing::Test {
protected:
    DeviceCommands() { test::writeBytes(work.file("mounts"), ""); }

    test::ProcessResult run(std::vector<std::string> arguments, const std::vector<const test::TemporaryFolder*>& roots,
                            const char* language = "LANG_ENGLISH") {
        for (auto root = roots.rbegin(); root != roots.rend(); ++root)
            arguments.insert(arguments.begin(), {"--device-root", (*root)->path().string()});
        arguments.insert(arguments.begin(), language);
        // No device of the machine: an empty mount table, no gvfs folder, libmtp left alone.
        return test::runProgram(MIROVAN_EXECUTABLE, arguments,
                                {"MIROVAN_MOUNT_TABLE=" + work.file("mounts"), "XDG_RUNTIME_DIR=" + work.path().string(), "MIROVAN_MTP=0"});
    }

    test::TemporaryFolder work;
};

struct SendCase {
    const char* label;
    test::Tree tree;
    std::vector<std::string> options;  // before the pattern
    const char* written;               // under the root, null when nothing is written
    size_t lines;                      // of the file written (itn), 0: not counted
    const char* message;               // a part of standard error
    const char* holds = nullptr;       // a part of the file written
    const char* lacks = nullptr;       // a part the file written must not have
};

// GPX 1.1 goes to a handheld as a route and to a fitness unit as a track.
const SendCase sendCases[] = {
    {"tomtom_budget", tomtomTree, {}, "itn/ride.itn", 48, "Eject the device before unplugging it."},
    {"tomtom_own_budget", tomtomTree, {"--max-waypoints", "10"}, "itn/ride.itn", 10, "Written to TomTom: "},
    {"forerunner935_fit", {{"GARMIN/NEWFILES"}, {{"GARMIN/GarminDevice.xml", forerunner935}}}, {},
     "GARMIN/NEWFILES/ride.fit", 0, "Written to Forerunner 935: ", ".FIT"},
    {"edge705_gpx11_track", {{"Garmin/GPX", "Garmin/Courses"}, {{"Garmin/GarminDevice.xml", edge705}}}, {},
     "Garmin/GPX/ride.gpx", 0, "Written to EDGE705: ", "<trk", "<rte"},
    {"etrex_gpx11_route", {{"Garmin/GPX"}, {{"Garmin/GarminDevice.xml", etrex}}}, {}, "Garmin/GPX/ride.gpx", 0,
     "Written to eTrex 30x: ", "<rte", "<trk"},
    {"edge305_tcx", {{"Garmin/Courses"}, {{"Garmin/GarminDevice.xml", edge305}}}, {}, "Garmin/Courses/ride.tcx", 0,
     "Written to Edge 305: ", "<Course>"},
    {"vivosmart", {{"GARMIN/ACTIVITY"}, {{"GARMIN/GarminDevice.xml", vivosmart}}}, {}, nullptr, 0,
     "vivosmart HR: takes nothing that can be sent to it"},
    {"malformed", {{"Garmin"}, {{"Garmin/GarminDevice.xml", edge705.substr(0, 300)}}}, {}, nullptr, 0,
     "Garmin: nothing is written to it: GarminDevice.xml: line "},
    {"path_leaves_the_device", {{"GARMIN/NEWFILES"}, {{"GARMIN/GarminDevice.xml", courseFolderAt("GARMIN/NEWFILES/../../../x")}}},
     {}, nullptr, 0, "Garmin: nothing is written to it: GarminDevice.xml: the folder GARMIN/NEWFILES/../../../x leaves the device"},
    {"unknown_name", tomtomTree, {"--device", "Edge"}, nullptr, 0, "no device found is called Edge"},
};

class SendToDevice : public DeviceCommands, public testing::WithParamInterface<SendCase> {};

TEST_P(SendToDevice, WritesThePreferredTargetIntoItsFolder) {
    const SendCase& c = GetParam();
    test::TemporaryFolder device;
    test::build(device, c.tree);
    fs::create_directory(work.file("rides"));
    test::writeBytes(work.file("rides/ride.itn"), longRoute(60));
    std::vector<std::string> arguments = {"--to-device"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(work.file("rides/*.itn"));
    const test::ProcessResult result = run(arguments, {&device});

    EXPECT_EQ(result.status, c.written ? 0 : 2) << result.errors;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    if (!c.written) {
        EXPECT_EQ(result.errors.find("Written to"), std::string::npos) << result.errors;
        return;
    }
    const std::string written = device.file(c.written);
    EXPECT_NE(result.errors.find(written + ". Eject"), std::string::npos) << result.errors;
    ASSERT_TRUE(fs::exists(written)) << result.errors;
    const std::string bytes = test::readBytes(written);
    if (c.lines) {
        EXPECT_EQ(lineCount(bytes), c.lines);
    }
    if (c.holds) {
        EXPECT_NE(bytes.find(c.holds), std::string::npos) << c.holds << "\n" << bytes.substr(0, 2000);
    }
    if (c.lacks) {
        EXPECT_EQ(bytes.find(c.lacks), std::string::npos) << c.lacks << "\n" << bytes.substr(0, 2000);
    }
    // Nothing else is left beside it: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(written).parent_path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Devices, SendToDevice, testing::ValuesIn(sendCases),
                         [](const testing::TestParamInfo<SendCase>& row) { return std::string(row.param.label); });

TEST_F(DeviceCommands, DevicesAreListedWithWhatTheyTakeOrTheMtpNote) {
    test::TemporaryFolder tomtom, edge;
    test::build(tomtom, tomtomTree);
    test::build(edge, {{"Garmin/GPX", "Garmin/Courses"}, {{"Garmin/GarminDevice.xml", edge705}}});
    const test::ProcessResult listed = run({"--devices"}, {&tomtom, &edge});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "TomTom (" + tomtom.path().string() + "): takes tomtom in itn (preferred)\n" + "EDGE705 (" +
                              edge.path().string() + "): takes gpx11 in Garmin/GPX (preferred), tcx in Garmin/Courses\n");
    const test::ProcessResult none = run({"--devices"}, {});
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.out.find("No device found. Garmin units that connect over MTP are found switched on and plugged in"),
              std::string::npos) << none.out;
    const test::ProcessResult french = run({"--devices"}, {&tomtom}, "LANG_FRENCH");
    EXPECT_EQ(french.out, "TomTom (" + tomtom.path().string() + ") : prend tomtom dans itn (préféré)\n");
    // A folder that would leave the device is said, not listed as a folder it takes.
    test::TemporaryFolder climbing;
    test::build(climbing, {{"GARMIN"}, {{"GARMIN/GarminDevice.xml", courseFolderAt("../../../x")}}});
    for (const auto& [language, expected] :
         {std::pair<const char*, std::string>{"LANG_ENGLISH", "Garmin (" + climbing.path().string() +
                                                                  "): nothing is written to it: GarminDevice.xml: the "
                                                                  "folder ../../../x leaves the device\n"},
          {"LANG_FRENCH", "Garmin (" + climbing.path().string() +
                              ") : rien n'y est écrit : GarminDevice.xml: le dossier ../../../x sort de l'appareil\n"}}) {
        const test::ProcessResult damaged = run({"--devices"}, {&climbing}, language);
        EXPECT_EQ(damaged.status, 0);
        EXPECT_EQ(damaged.out, expected);
    }
}

TEST_F(DeviceCommands, SeveralDevicesWithoutANameAreRefusedWithTheList) {
    test::TemporaryFolder tomtom, other;
    test::build(tomtom, tomtomTree);
    test::build(other, tomtomTree);
    test::writeBytes(work.file("ride.itn"), longRoute(3));
    const test::ProcessResult refused = run({"--to-device", work.file("ride.itn")}, {&tomtom, &other});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.errors.find("several devices are plugged in; choose one with --device NAME:\nTomTom (" +
                                  tomtom.path().string() + ")"), std::string::npos) << refused.errors;
    EXPECT_FALSE(fs::exists(tomtom.file("itn/ride.itn")));
    // A root names one of them.
    const test::ProcessResult chosen = run({"--to-device", "--device", other.path().string(), work.file("ride.itn")},
                                           {&tomtom, &other});
    EXPECT_EQ(chosen.status, 0) << chosen.errors;
    EXPECT_TRUE(fs::exists(other.file("itn/ride.itn")));
    EXPECT_FALSE(fs::exists(tomtom.file("itn/ride.itn")));
    const test::ProcessResult none = run({"--to-device", work.file("ride.itn")}, {});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.errors.find("mirovan: No device found. "), std::string::npos);
}

// The seam's write: the volume is full from the first byte.
ssize_t volumeFull(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

TEST(DeviceWrites, AFullVolumeKeepsTheOldFileAndLeavesNothingHalfWritten) {
    test::TemporaryFolder work, tomtom, forerunner;
    test::build(tomtom, tomtomTree);
    test::build(forerunner, {{"GARMIN/NEWFILES"}, {{"GARMIN/GarminDevice.xml", forerunner935}}});
    test::writeBytes(work.file("ride.itn"), longRoute(5));
    const struct {
        const test::TemporaryFolder* root;
        const char* key;
        const char* folder;
        const char* old;  // the file already on the device
    } cases[] = {
        {&tomtom, "tomtom", "itn", "itn/ride.itn"},
        {&forerunner, "fit", "GARMIN/NEWFILES", "GARMIN/NEWFILES/ride.fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        test::writeBytes(c.root->file(c.old), "old bytes");
        std::vector<Device> devices(1);
        ASSERT_TRUE(deviceAt(c.root->path().string(), devices[0]));
        BatchRequest request;
        request.pattern = work.file("ride.itn");
        std::ostringstream errors;
        int status = 0;
        {
            const test::ScopedOutputWrite full(volumeFull);
            status = sendToDevice(request, devices, "", errors);
        }
        EXPECT_EQ(status, 1);
        EXPECT_NE(errors.str().find(std::strerror(ENOSPC)), std::string::npos) << errors.str();
        EXPECT_EQ(errors.str().find("Written to"), std::string::npos) << errors.str();
        EXPECT_EQ(test::readBytes(c.root->file(c.old)), "old bytes");
        EXPECT_EQ(std::distance(fs::directory_iterator(c.root->file(c.folder)), fs::directory_iterator()), 1);
    }
}

// A folder of the device that is a link leading off it is not written through; a link that
// stays on the device is. What is written is flushed: the file, then its name, then the folder.
TEST(DeviceWrites, GoOnlyIntoFoldersOfTheDeviceAndAreFlushed) {
    const struct {
        const char* label;
        test::Tree tree;
        bool descriptionOutside;  // GarminDevice.xml and NEWFILES lie in the outside folder
        const char* written;      // under the root, null: nothing written
    } cases[] = {
        {"newfiles_linked_outside", {{"GARMIN"}, {{"GARMIN/GarminDevice.xml", forerunner935}}, {{"GARMIN/NEWFILES", "{outside}"}}},
         false, nullptr},
        {"garmin_linked_outside", {{}, {}, {{"GARMIN", "{outside}"}}}, true, nullptr},
        {"newfiles_climbs_out", {{"GARMIN"}, {{"GARMIN/GarminDevice.xml", forerunner935}}, {{"GARMIN/NEWFILES", "../../outside"}}},
         false, nullptr},
        {"newfiles_linked_inside", {{"GARMIN", "Store"}, {{"GARMIN/GarminDevice.xml", forerunner935}}, {{"GARMIN/NEWFILES", "../Store"}}},
         false, "Store/ride.fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::TemporaryFolder work, device, outside;
        test::writeBytes(work.file("ride.itn"), longRoute(5));
        if (c.descriptionOutside) {
            test::writeBytes(outside.file("GarminDevice.xml"), forerunner935);
            fs::create_directory(outside.file("NEWFILES"));
        }
        test::build(device, c.tree, outside.path().string());
        std::vector<Device> devices(1);
        ASSERT_TRUE(deviceAt(device.path().string(), devices[0]));
        BatchRequest request;
        request.pattern = work.file("ride.itn");
        std::ostringstream errors;
        int status = 0;
        std::vector<std::string> calls;
        {
            const test::RecordedOutputCalls recorded;
            status = sendToDevice(request, devices, "", errors);
            calls = recorded.calls();
        }
        for (const auto& entry : fs::recursive_directory_iterator(outside.path()))
            EXPECT_NE(entry.path().filename(), "ride.fit") << entry.path();
        if (!c.written) {
            EXPECT_EQ(status, 1);
            EXPECT_NE(errors.str().find("leads outside the device"), std::string::npos) << errors.str();
            EXPECT_EQ(errors.str().find("Written to"), std::string::npos) << errors.str();
            EXPECT_TRUE(calls.empty());
            continue;
        }
        EXPECT_EQ(status, 0) << errors.str();
        EXPECT_EQ(test::readBytes(device.file(c.written)).substr(8, 4), ".FIT");
        const std::vector<std::string> flushed = {"write", "fsync(file)", "renameat", "openat(folder)", "fsync(folder)"};
        EXPECT_NE(std::search(calls.begin(), calls.end(), flushed.begin(), flushed.end()), calls.end())
            << testing::PrintToString(calls);
    }
}

}  // namespace
}  // namespace mirovan
