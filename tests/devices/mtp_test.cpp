// Garmin units over MTP: the storages the desktop's MTP service (gvfs) shows as folders, among
// them one that refuses to rename a file over another, and units on the bus reached through
// the MTP interface, here a fake of it (which storage, which folder, what is written, a full
// storage, a refused transfer, a device another program holds). The libmtp adapter itself runs
// last, against whatever the machine has plugged in.
#include "devices/mtp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "app/device_commands.h"
#include "core/output_file.h"
#include "core/texts.h"
#include "devices/device_sending.h"
#include "devices/fake_mtp.h"
#include "devices/garmin_fixtures.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

namespace fs = std::filesystem;
using namespace test::garmin;

constexpr uint32_t internalStorage = 0x10001, primary = 0x20001;

// A Forerunner whose description lies on its second storage, spelt GARMIN/NewFiles on the
// device where the description says GARMIN/NEWFILES.
test::FakeMtp forerunnerBus() {
    test::FakeMtp bus;
    bus.units.push_back({{2, 7, garminVendorId, 0x4b48, "Forerunner 935"}, "Forerunner 935", "0000c0ffee",
                         {{internalStorage, "Internal Storage", 1 << 30}, {primary, "Primary", 1 << 30}}});
    bus.add(internalStorage, "Music");
    bus.add(primary, "GARMIN/GarminDevice.xml", forerunner935);
    bus.add(primary, "GARMIN/NewFiles");
    return bus;
}

void fillRoute(Itinerary& route) {
    test::fillItinerary(route, {{2.35f, 48.85f, "Paris"}, {2.40f, 48.80f, nullptr}, {2.45f, 48.75f, "Orly"}}, "ride");
}

TEST(MtpDevices, AreFoundOnTheStorageThatHoldsTheirDescription) {
    auto bus = std::make_shared<test::FakeMtp>(forerunnerBus());
    // A phone is not opened; a Garmin another program holds is said, unless gvfs shows it; one
    // without a description is said too.
    bus->units.push_back({{2, 8, 0x18d1, 0x4ee1, "Pixel"}, "Pixel", "phone", {{internalStorage, "Internal", 1 << 30}}});
    bus->units.push_back({{3, 1, garminVendorId, 0x4c9a, "fenix 6"}, "fenix 6", "held", {}, true});
    bus->units.push_back({{3, 3, garminVendorId, 0x0001, ""}, "Venu", "bare", {{0x30001, "Internal Storage", 1 << 30}}});
    const std::vector<Device> devices = findMtpDevices(bus, {"/run/user/1000/gvfs/mtp:host=04e8_6860_phone/Phone"});

    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, "Forerunner 935");
    EXPECT_EQ(devices[0].root, "mtp:host=091e_4b48_0000c0ffee/Primary");
    EXPECT_TRUE(devices[0].overMtp);
    ASSERT_TRUE(devices[0].mtp);
    EXPECT_EQ(devices[0].mtp->storage, primary);
    ASSERT_EQ(devices[0].takes.size(), 2u);
    EXPECT_EQ(devices[0].takes[0].formatKey, "fit");
    EXPECT_EQ(devices[0].takes[0].folder, "GARMIN/NewFiles");
    EXPECT_EQ(devices[1].name, "fenix 6");
    EXPECT_NE(devices[1].problem.find("another program holds it (the device is busy)"), std::string::npos) << devices[1].problem;
    EXPECT_EQ(preferredTarget(devices[1]), nullptr);
    EXPECT_EQ(devices[2].problem, text(TextId::mtpNoDescription));
    EXPECT_EQ(bus->opens, 3);  // not the phone
    EXPECT_EQ(bus->sessions, 0);  // every device released

    // While gvfs shows a Garmin, under either of its names, the unit it holds is found there.
    for (const char* host : {"mtp:host=091E_4C9A_0000beef", "mtp:host=Garmin_fenix_6_0000beef"}) {
        const std::vector<Device> shown = findMtpDevices(bus, {"/run/user/1000/gvfs/" + std::string(host) + "/Internal Storage"});
        ASSERT_EQ(shown.size(), 2u) << host;
        EXPECT_EQ(shown[1].name, "Venu") << host;
    }
}

struct MtpSendCase {
    const char* label;
    const char* old = nullptr;  // the bytes of a ride.fit already in NewFiles
    bool refuseTransfers = false;
    bool refuseRenames = false;
    uint64_t freeBytes = 1 << 30;
    bool noNewFiles = false;
    int32_t failure = 0;        // the write's error number
    const char* reason = "";    // a part of the reason
};

const MtpSendCase mtpSendCases[] = {
    {"new_file"},
    {"replaces_the_old_file", "old bytes"},
    {"renames_refused_keep_the_old_file", "old bytes", false, true, 1 << 30, false, EIO, "renaming is not supported"},
    {"full_storage", "old bytes", false, false, 10, false, ENOSPC, "no room left on the device's storage Primary"},
    {"refused_transfer", nullptr, true, false, 1 << 30, false, EIO, "the device refused the object"},
    {"refused_transfer_keeps_the_old_file", "old bytes", true, false, 1 << 30, false, EIO, "the device refused the object"},
    {"no_folder_is_created", nullptr, false, false, 1 << 30, true, ENOENT, "the device has no folder GARMIN/NewFiles"},
};

class MtpSend : public testing::TestWithParam<MtpSendCase> {};

TEST_P(MtpSend, WritesIntoTheDescriptionsFolderOrLeavesTheDeviceAsItWas) {
    const MtpSendCase& c = GetParam();
    auto bus = std::make_shared<test::FakeMtp>(forerunnerBus());
    if (c.old) bus->add(primary, "GARMIN/NewFiles/ride.fit", std::string(c.old));
    const std::vector<Device> devices = findMtpDevices(bus, {});
    ASSERT_EQ(devices.size(), 1u);
    if (c.noNewFiles) bus->objects.erase(std::remove_if(bus->objects.begin(), bus->objects.end(),
                                                        [](const test::FakeMtp::Object& o) { return o.name == "NewFiles"; }),
                                         bus->objects.end());
    bus->refuseTransfers = c.refuseTransfers;
    bus->refuseRenames = c.refuseRenames;
    bus->units[0].storages[1].freeBytes = c.freeBytes;
    const size_t objectsBefore = bus->objects.size();

    Itinerary route;
    fillRoute(route);
    DeviceSending sending;
    sendRouteToDevice(devices[0], route, "", "ride", {}, sending);

    EXPECT_EQ(bus->sessions, 0);
    EXPECT_EQ(sending.written.result, c.failure) << sending.written.reason;
    EXPECT_NE(sending.written.reason.find(c.reason), std::string::npos) << sending.written.reason;
    if (c.noNewFiles) {
        EXPECT_EQ(bus->objects.size(), objectsBefore);  // no folder made
        return;
    }
    const std::vector<std::string> inFolder = bus->namesIn(primary, "GARMIN/NewFiles");
    if (c.failure != 0) {
        EXPECT_TRUE(sending.sentences.empty());
        EXPECT_EQ(inFolder, c.old ? std::vector<std::string>{"ride.fit"} : std::vector<std::string>{});
        if (c.old) {
            EXPECT_EQ(bus->at(primary, "GARMIN/NewFiles/ride.fit")->bytes, c.old);
        }
        return;
    }
    EXPECT_EQ(inFolder, std::vector<std::string>{"ride.fit"});
    const std::string& written = bus->at(primary, "GARMIN/NewFiles/ride.fit")->bytes;
    ASSERT_GT(written.size(), 12u);
    EXPECT_EQ(written.substr(8, 4), ".FIT");  // a FIT file's header
    ASSERT_EQ(sending.sentences.size(), 1u);
    EXPECT_EQ(sending.sentences[0], "Written to Forerunner 935: mtp:host=091e_4b48_0000c0ffee/Primary/GARMIN/NewFiles/ride.fit. "
                                    "Eject the device before unplugging it.");
}

INSTANTIATE_TEST_SUITE_P(Fake, MtpSend, testing::ValuesIn(mtpSendCases), test::caseLabel);

TEST(MtpSend, ADeviceHeldOrGoneSinceItWasFoundIsSaid) {
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "gone");
        auto bus = std::make_shared<test::FakeMtp>(forerunnerBus());
        const std::vector<Device> devices = findMtpDevices(bus, {});
        ASSERT_EQ(devices.size(), 1u);
        if (held) bus->units[0].held = true;
        else bus->units.clear();
        Itinerary route;
        fillRoute(route);
        DeviceSending sending;
        sendRouteToDevice(devices[0], route, "", "ride", {}, sending);
        EXPECT_EQ(sending.written.result, held ? EBUSY : ENODEV);
        EXPECT_NE(sending.written.reason.find(held ? "another program holds it" : "no longer plugged in"), std::string::npos);
    }
}

// --devices and --to-device as the command line runs them, the bus being the fake.
TEST(MtpCommands, ListTheUnitAndWriteWhereItsDescriptionSays) {
    test::TemporaryFolder work;
    test::writeBytes(work.file("mounts"), "");
    auto bus = std::make_shared<test::FakeMtp>(forerunnerBus());
    const DeviceSearch search{{}, work.file("mounts"), "", bus};
    for (const auto& [language, line] :
         {std::pair<Language, std::string>{Language::English, "Forerunner 935 (mtp:host=091e_4b48_0000c0ffee/Primary, over MTP): "
                                                              "takes fit in GARMIN/NewFiles (preferred), gpx11 in GARMIN/NewFiles\n"},
          {Language::French, "Forerunner 935 (mtp:host=091e_4b48_0000c0ffee/Primary, en MTP) : "
                             "prend fit dans GARMIN/NewFiles (préféré), gpx11 dans GARMIN/NewFiles\n"}}) {
        setLanguage(language);
        std::ostringstream out;
        printDevices(search.find(), out);
        EXPECT_EQ(out.str(), line);
    }
    setLanguage(Language::English);

    test::writeBytes(work.file("ride.itn"), "+235000|+4885660|Start|4|\n+236000|+4884660|End|3|\n");
    BatchRequest request;
    request.pattern = work.file("ride.itn");
    std::ostringstream errors;
    EXPECT_EQ(sendToDevice(request, search.find(), "", errors), 0) << errors.str();
    EXPECT_NE(errors.str().find("Written to Forerunner 935: mtp:host=091e_4b48_0000c0ffee/Primary/GARMIN/NewFiles/ride.fit."),
              std::string::npos) << errors.str();
    const test::FakeMtp::Object* written = bus->at(primary, "GARMIN/NewFiles/ride.fit");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->bytes.substr(8, 4), ".FIT");
}

// The storage folders gvfs shows are device roots, said to be over MTP.
class GvfsDevices : public testing::Test {
protected:
    GvfsDevices() {
        test::writeBytes(work.file("mounts"), "");
        storage = work.file("gvfs/mtp:host=091e_4b48_0000c0ffee/Internal Storage");
        fs::create_directories(storage + "/GARMIN/NewFiles");
        fs::create_directories(work.file("gvfs/mtp:host=04e8_6860_phone/Phone"));
        fs::create_directories(work.file("gvfs/smb-share:server=nas,share=x/GARMIN"));
        test::writeBytes(storage + "/GARMIN/GarminDevice.xml", forerunner935);
        test::writeBytes(storage + "/GARMIN/NewFiles/ride.fit", "old bytes");
    }
    std::vector<Device> find() const { return DeviceSearch{{}, work.file("mounts"), work.file("gvfs"), nullptr}.find(); }

    test::TemporaryFolder work;
    std::string storage;
};

TEST_F(GvfsDevices, AreTheStorageFoldersOfEachMtpHost) {
    EXPECT_EQ(gvfsRoots(work.file("gvfs")), (std::vector<std::string>{work.file("gvfs/mtp:host=04e8_6860_phone/Phone"), storage}));
    const std::vector<Device> devices = find();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].root, storage);
    EXPECT_TRUE(devices[0].overMtp);
    EXPECT_FALSE(devices[0].mtp);
    EXPECT_EQ(deviceSummary(devices[0]), "Forerunner 935 (" + storage + ", over MTP): takes fit in GARMIN/NewFiles (preferred), gpx11 in GARMIN/NewFiles");
}

// A FUSE folder of the MTP service: it refuses to rename over a file that exists (EEXIST),
// refuses renames altogether, or fails the rename that brings the new file in; it has no
// fsync (EINVAL).
namespace refusing {
enum class Mode { overExisting, every, second } mode;
int renames = 0;
int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    ++renames;
    struct stat status {};
    const bool exists = ::fstatat(toFolder, to, &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (mode == Mode::every || (exists && mode != Mode::second) || (mode == Mode::second && renames == 1)) {
        errno = mode == Mode::every ? EOPNOTSUPP : EEXIST;
        return -1;
    }
    if (mode == Mode::second && renames == 3) {
        errno = EIO;
        return -1;
    }
    return systemOutputCalls().renameat(fromFolder, from, toFolder, to);
}
int fsync(int) {
    errno = EINVAL;
    return -1;
}
}  // namespace refusing

TEST_F(GvfsDevices, AFolderThatRefusesARenameOverAFileKeepsTheOldOneUntilTheNewIsIn) {
    const struct {
        const char* label;
        refusing::Mode mode;
        bool written;
    } cases[] = {
        {"refuses_over_existing", refusing::Mode::overExisting, true},
        {"refuses_every_rename", refusing::Mode::every, false},
        {"fails_the_rename_in", refusing::Mode::second, false},
    };
    const std::vector<Device> devices = find();
    ASSERT_EQ(devices.size(), 1u);
    Itinerary route;
    fillRoute(route);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::writeBytes(storage + "/GARMIN/NewFiles/ride.fit", "old bytes");
        refusing::mode = c.mode;
        refusing::renames = 0;
        OutputSystemCalls calls = systemOutputCalls();
        calls.renameat = refusing::renameat;
        calls.fsync = refusing::fsync;
        DeviceSending sending;
        setOutputSystemCallsForTests(&calls);
        sendRouteToDevice(devices[0], route, "", "ride", {}, sending);
        setOutputSystemCallsForTests(nullptr);
        const std::string bytes = test::readBytes(storage + "/GARMIN/NewFiles/ride.fit");
        if (c.written) {
            EXPECT_EQ(sending.written.result, 0) << sending.written.reason;
            EXPECT_EQ(bytes.substr(8, 4), ".FIT");
        } else {
            EXPECT_NE(sending.written.result, 0);
            EXPECT_EQ(bytes, "old bytes");
        }
        // Nothing is left beside it: neither the new file's temporary name nor the old one's.
        EXPECT_EQ(std::distance(fs::directory_iterator(storage + "/GARMIN/NewFiles"), fs::directory_iterator()), 1);
    }
}

// The adapter on libmtp, against the machine's own bus.
TEST(LibmtpAdapter, LooksForDevicesOnTheMachinesBus) {
    const std::shared_ptr<MtpBackend> backend = libmtpBackend();
    ASSERT_TRUE(backend);
    std::vector<MtpRawDevice> raw;
    std::string reason;
    ASSERT_EQ(backend->detect(raw, reason), 0) << reason;
    if (raw.empty()) GTEST_SKIP() << "no MTP device is plugged into this machine: libmtp was loaded and looked, but the "
                                     "adapter's opening, listing, reading and sending were not exercised";
    // A device there: looking at it opens and releases it, whoever holds it.
    for (const Device& device : findMtpDevices(backend, {})) EXPECT_TRUE(device.overMtp) << device.root;
}

}  // namespace
}  // namespace mirovan
