// --devices and --to-device through the real executable, on device trees built in temporary
// folders; the executable is given an empty mount table, so that no device of the machine the
// tests run on is found. A full volume is shown in the process, through the output seam.
#include "app/device_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "core/format_registry.h"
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
        return test::runProgram(MIROVAN_EXECUTABLE, arguments, {"MIROVAN_MOUNT_TABLE=" + work.file("mounts")});
    }

    test::TemporaryFolder work;
};

struct SendCase {
    const char* label;
    test::Tree tree;
    std::vector<std::string> options;  // before the pattern
    const char* key;                   // the writer the device's target needs
    const char* written;               // under the root, null when nothing is written
    size_t lines;                      // of the file written (itn), 0: not counted
    const char* message;               // a part of standard error
};

// The FIT, GPX 1.1 and TCX rows run their writing case once those writers are in the table;
// until then the same case shows the message of a missing writer.
const SendCase sendCases[] = {
    {"tomtom_budget", tomtomTree, {}, "tomtom", "itn/ride.itn", 48, "Eject the device before unplugging it."},
    {"tomtom_own_budget", tomtomTree, {"--max-waypoints", "10"}, "tomtom", "itn/ride.itn", 10, "Written to TomTom: "},
    {"forerunner935_fit", {{"GARMIN/NEWFILES"}, {{"GARMIN/GarminDevice.xml", forerunner935}}}, {}, "fit",
     "GARMIN/NEWFILES/ride.fit", 0, "Written to Forerunner 935: "},
    {"edge705_gpx11", {{"Garmin/GPX", "Garmin/Courses"}, {{"Garmin/GarminDevice.xml", edge705}}}, {}, "gpx11",
     "Garmin/GPX/ride.gpx", 0, "Written to EDGE705: "},
    {"edge305_tcx", {{"Garmin/Courses"}, {{"Garmin/GarminDevice.xml", edge305}}}, {}, "tcx", "Garmin/Courses/ride.tcx", 0,
     "Written to Edge 305: "},
    {"vivosmart", {{"GARMIN/ACTIVITY"}, {{"GARMIN/GarminDevice.xml", vivosmart}}}, {}, "", nullptr, 0,
     "vivosmart HR: takes nothing that can be sent to it"},
    {"malformed", {{"Garmin"}, {{"Garmin/GarminDevice.xml", edge705.substr(0, 300)}}}, {}, "", nullptr, 0,
     "Garmin: nothing is written to it: GarminDevice.xml: line "},
    {"unknown_name", tomtomTree, {"--device", "Edge"}, "", nullptr, 0, "no device found is called Edge"},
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

    const bool writerMissing = *c.key && rowForKey(c.key) < 0;
    if (writerMissing) {
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.errors.find(std::string("the device takes ") + c.key + ", which this build cannot write"),
                  std::string::npos) << result.errors;
        return;
    }
    EXPECT_EQ(result.status, c.written ? 0 : 2) << result.errors;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    if (!c.written) {
        EXPECT_EQ(result.errors.find("Written to"), std::string::npos) << result.errors;
        return;
    }
    const std::string written = device.file(c.written);
    EXPECT_NE(result.errors.find(written + ". Eject"), std::string::npos) << result.errors;
    ASSERT_TRUE(fs::exists(written)) << result.errors;
    if (c.lines) {
        EXPECT_EQ(lineCount(test::readBytes(written)), c.lines);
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
    EXPECT_NE(none.out.find("No device found. Garmin units since about 2020 and Wahoo's connect over MTP"), std::string::npos);
    const test::ProcessResult french = run({"--devices"}, {&tomtom}, "LANG_FRENCH");
    EXPECT_EQ(french.out, "TomTom (" + tomtom.path().string() + ") : prend tomtom dans itn (préféré)\n");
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
        {&forerunner, "fit", "GARMIN/NEWFILES", "GARMIN/NEWFILES/ride.fit"},  // runs once the FIT writer is in
    };
    for (const auto& c : cases) {
        if (rowForKey(c.key) < 0) continue;  // this build has no writer for it: shown above
        SCOPED_TRACE(c.key);
        test::writeBytes(c.root->file(c.old), "old bytes");
        std::vector<Device> devices(1);
        ASSERT_TRUE(deviceAt(c.root->path().string(), devices[0]));
        BatchRequest request;
        request.pattern = work.file("ride.itn");
        std::ostringstream errors;
        setOutputWriteCallForTests(volumeFull);
        const int status = sendToDevice(request, devices, "", errors);
        setOutputWriteCallForTests(nullptr);
        EXPECT_EQ(status, 1);
        EXPECT_NE(errors.str().find(std::strerror(ENOSPC)), std::string::npos) << errors.str();
        EXPECT_EQ(errors.str().find("Written to"), std::string::npos) << errors.str();
        EXPECT_EQ(test::readBytes(c.root->file(c.old)), "old bytes");
        EXPECT_EQ(std::distance(fs::directory_iterator(c.root->file(c.folder)), fs::directory_iterator()), 1);
    }
}

}  // namespace
}  // namespace mirovan
