// Garmin units that connect over MTP and that no desktop service holds, reached through one
// small interface (MtpBackend, MtpSession): libmtp behind it in the program (mtp_library.cpp,
// loaded on first use), a fake in the tests. What is decided here, whatever is behind it: which
// storage holds GARMIN/GarminDevice.xml, which folder a file goes into (only one the device
// has: none is created), how a file already there is replaced without losing it, and what is
// said when the storage is full, the device refuses a transfer or another program holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/devices.h"

namespace mirovan {

// Garmin's USB vendor id: the units of other makers describe themselves otherwise.
inline constexpr uint16_t garminVendorId = 0x091e;
// The parent that names the top of a storage.
inline constexpr uint32_t mtpStorageTop = 0xffffffff;

// A device on the bus, as found before it is opened.
struct MtpRawDevice {
    uint32_t bus = 0;
    uint8_t number = 0;  // on its bus
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::string productName;  // as the library knows the model, may be empty
};

struct MtpStorage {
    uint32_t id = 0;
    std::string description;  // "Internal Storage", "Primary"
    uint64_t freeBytes = 0;
};

struct MtpEntry {
    uint32_t id = 0;
    std::string name;
    bool folder = false;
    uint64_t size = 0;
};

// An opened device, released when destroyed. Results are 0 or an error number, with the
// device's or the library's words in `reason`.
class MtpSession {
public:
    virtual ~MtpSession() = default;
    virtual std::string model() = 0;
    virtual std::string serial() = 0;
    virtual std::vector<MtpStorage> storages() = 0;
    // The files and folders in `parent` (mtpStorageTop: the storage's top).
    virtual int32_t list(uint32_t storage, uint32_t parent, std::vector<MtpEntry>& entries, std::string& reason) = 0;
    // The bytes of a file, refused (EFBIG) past `limit`.
    virtual int32_t read(uint32_t file, size_t limit, std::string& bytes, std::string& reason) = 0;
    // A new file `name` in `parent` holding `bytes`: `created` is its id, also after a failure
    // when the device kept part of it (0: nothing kept).
    virtual int32_t send(uint32_t storage, uint32_t parent, const std::string& name, std::string_view bytes, uint32_t& created,
                         std::string& reason) = 0;
    virtual int32_t rename(uint32_t object, const std::string& name, std::string& reason) = 0;
    virtual int32_t remove(uint32_t object, std::string& reason) = 0;
};

class MtpBackend {
public:
    virtual ~MtpBackend() = default;
    // The devices on the bus: 0 (none is 0 with an empty list), or why none can be looked for
    // (the library is missing).
    virtual int32_t detect(std::vector<MtpRawDevice>& devices, std::string& reason) = 0;
    // Opens the device without reading its whole file list; null with the reason when it
    // cannot be opened (another program holds it, the user may not use it).
    virtual std::unique_ptr<MtpSession> open(const MtpRawDevice& device, std::string& reason) = 0;
};

// libmtp, loaded when first used (its soname found at build time); null in a build without it.
std::shared_ptr<MtpBackend> libmtpBackend();

// Where a device found through the backend is: the device on the bus, its serial number and
// the storage that holds its description.
struct MtpPlace {
    std::shared_ptr<MtpBackend> backend;
    MtpRawDevice device;
    std::string serial;
    uint32_t storage = 0;
    std::string storageName;
};

// The Garmin units on the bus, each opened, its GarminDevice.xml read from the storage that
// holds it, then released; one that cannot be opened is listed with why and what to do, unless
// gvfs shows a Garmin among `gvfsRoots` (the unit then found there already). Their roots are
// "mtp:host=VENDOR_PRODUCT_SERIAL/STORAGE".
std::vector<Device> findMtpDevices(const std::shared_ptr<MtpBackend>& backend, const std::vector<std::string>& gvfsRoots);

// Writes `bytes` as the file `name` into `folder` ('/' between parts, each matched without
// regard to case) of the place's storage: a file of that name is replaced only once the new one
// is whole on the device (sent under a hidden name, the old one renamed aside, the new one
// renamed in, the old one removed; the old one back where a step fails). A folder the device
// lacks is not created (ENOENT). 0 or the error number with `reason`.
int32_t sendToMtpDevice(const MtpPlace& place, std::string_view folder, const std::string& name, std::string_view bytes,
                        std::string& reason);

}  // namespace mirovan
