// Navigation devices plugged in as mounted folders: a Garmin, which describes itself in
// Garmin/GarminDevice.xml (the files each kind of data goes into, and which way), and a
// TomTom, which has ttgo.bif at its root and takes itineraries in itn/. No Qt: the command
// line finds devices too. Units that connect over MTP are found as the folders the desktop's
// MTP service shows (gvfs), else through libmtp (devices/mtp.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirovan {

// One kind of file a device takes: the format table's key of its writer, the folder under the
// device's root (as spelt on the device when it exists there) and the extension it names.
struct DeviceTarget {
    std::string formatKey;  // "fit", "gpx11", "tcx", "tomtom"
    std::string folder;     // relative to the root, '/' between parts, no slash at either end
    std::string extension;  // without its dot, as the device names it
};

enum class DeviceKind { garmin, tomtom };

struct MtpPlace;

struct Device {
    DeviceKind kind = DeviceKind::garmin;
    std::string name;  // the model's description, or "TomTom"
    std::string root;
    std::vector<DeviceTarget> takes;  // what it takes, in the order it lists them
    bool handheldOrAutomotive = false;  // a Garmin that follows routes, not courses
    std::string problem;  // why its description cannot be used; nothing is written then
    bool overMtp = false;  // connected over MTP: a folder of the desktop's MTP service, or `mtp`
    // Set for a device reached through libmtp, which is written through it and not as a folder:
    // `root` then names it ("mtp:host=VENDOR_PRODUCT_SERIAL/STORAGE").
    std::shared_ptr<const MtpPlace> mtp;
};

// What the device prefers: a FIT course where FIT_TYPE_6 is taken, else GPX 1.1, else TCX;
// itn for a TomTom. Null when it takes none of these (or has a problem).
const DeviceTarget* preferredTarget(const Device& device);
// GPX 1.1 goes as a route to handhelds and automotive units, as a track to the others.
bool prefersTrack(const Device& device);
// The waypoint budget of the device's preferred target, 0 for none: the oldest TomTom units
// load only 48 points of an itinerary.
int32_t deviceWaypointBudget(const Device& device);

// What GarminDevice.xml says, or why it cannot be used.
struct GarminDescription {
    std::string model;
    std::vector<DeviceTarget> takes;  // folders as the file spells them
    bool handheldOrAutomotive = false;
};
// Parses the bytes of a GarminDevice.xml: 0, or non-zero with `reason` set for a damaged file
// or one that is not a Garmin device description.
int32_t parseGarminDevice(std::string_view bytes, GarminDescription& description, std::string& reason);

// A Garmin at `root` from the bytes of its GarminDevice.xml, or with `readFailure` (non-empty:
// why they could not be read) as its problem; `spelling` gives a folder of the description as
// the device spells it.
Device garminFromDescription(const std::string& root, std::string_view bytes, const std::string& readFailure,
                             const std::function<std::string(const std::string&)>& spelling);

// The mount points listed in a mount table (/proc/self/mounts in its format), leaving out the
// kernel's own file systems (proc, sysfs, cgroups ...), in table order.
std::vector<std::string> mountedRoots(const std::string& mountTable);

// Looks at one folder: a Garmin or a TomTom, or false when it is neither.
bool deviceAt(const std::string& root, Device& device);

// Every device at the given roots and at the mount points of the table, each root once, in
// that order.
std::vector<Device> findDevices(const std::vector<std::string>& extraRoots, const std::string& mountTable);

class MtpBackend;

// The storage folders of the MTP devices that the desktop's MTP service (gvfs) shows under
// `gvfsFolder`: each `mtp:host=...` folder's subfolders ("Internal Storage", "Primary"), sorted.
std::vector<std::string> gvfsRoots(const std::string& gvfsFolder);
// $XDG_RUNTIME_DIR/gvfs, "" when XDG_RUNTIME_DIR is not set.
std::string defaultGvfsFolder();
// The libmtp backend, or null when MIROVAN_MTP=0 in the environment says to leave USB alone.
std::shared_ptr<MtpBackend> defaultMtpBackend();

// Where devices are looked for: these roots first, then the mount points of the mount table,
// then the storages gvfs shows, then the Garmin units on the bus that no program holds.
struct DeviceSearch {
    std::vector<std::string> roots;
    std::string mountTable;
    std::string gvfsFolder = defaultGvfsFolder();
    std::shared_ptr<MtpBackend> mtp = defaultMtpBackend();
    std::vector<Device> find() const;
};

// The mount table read by default; MIROVAN_MOUNT_TABLE in the environment names another (the
// tests give an empty one, so that no device of the machine they run on is found).
std::string defaultMountTable();

// The path under `root` of `relative`, each part matched without regard to case against what
// exists (FAT keeps the case it was given, and devices spell GARMIN or Garmin); parts that do
// not exist are kept as spelt.
std::string pathOnDevice(const std::string& root, std::string_view relative);

// Opens the folder `relative` ('/' between parts) beneath the folder `root`, to write in
// through the descriptor: a part that is a symbolic link is followed only while it stays
// beneath the root, so a device cannot send a write elsewhere. 0 with `descriptor` set (the
// caller closes it), or the error number: EXDEV for a way out of the root (a `..` above it, a
// link that climbs out or names an absolute path), else the system's (ENOENT, ENOTDIR ...).
// The kernel resolves it (openat2 with RESOLVE_BENEATH) where it can, else openFolderByWalk.
int32_t openFolderBeneath(const std::string& root, std::string_view relative, int& descriptor);
// The same, one part at a time from the open folder `root` (kept open, the caller's) with
// O_NOFOLLOW, a link's own parts taken in its place: for kernels without openat2.
int32_t openFolderByWalk(int root, std::string_view relative, int& descriptor);

}  // namespace mirovan
