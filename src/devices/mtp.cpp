#include "devices/mtp.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/file_names.h"
#include "core/output_file.h"
#include "core/texts.h"

namespace mirovan {
namespace {

// A GarminDevice.xml is a few kilobytes; past this it is not one.
constexpr size_t longestDescription = size_t(4) << 20;

// "091e_4b48": how the desktop's MTP service starts a device's host name.
std::string vendorAndProduct(const MtpRawDevice& device) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x_%04x", unsigned(device.vendor), unsigned(device.product));
    return text;
}

std::string hostName(const MtpRawDevice& device, const std::string& serial) {
    return "mtp:host=" + vendorAndProduct(device) + (serial.empty() ? "" : "_" + serial);
}

// The entry of `entries` called `name` without regard to case, the exact spelling first.
const MtpEntry* entryNamed(const std::vector<MtpEntry>& entries, std::string_view name, bool folder) {
    const MtpEntry* found = nullptr;
    for (const MtpEntry& entry : entries) {
        if (entry.folder != folder || !equalsIgnoringCase(entry.name, name)) continue;
        if (entry.name == name) return &entry;
        if (!found) found = &entry;
    }
    return found;
}

// Walks `folder` ('/' between parts) from the storage's top: 0 with the folder's id and its
// parts as the device spells them, ENOENT when a part is not there, else the listing's failure.
int32_t findFolder(MtpSession& session, uint32_t storage, std::string_view folder, uint32_t& id, std::string& spelt,
                   std::string& reason) {
    id = mtpStorageTop;
    spelt.clear();
    while (!folder.empty()) {
        const size_t slash = folder.find('/');
        const std::string_view part = folder.substr(0, slash);
        folder = slash == std::string_view::npos ? std::string_view() : folder.substr(slash + 1);
        if (part.empty()) continue;
        std::vector<MtpEntry> entries;
        if (const int32_t failure = session.list(storage, id, entries, reason); failure != 0) return failure;
        const MtpEntry* entry = entryNamed(entries, part, true);
        if (!entry) return ENOENT;
        id = entry->id;
        spelt += (spelt.empty() ? "" : "/") + entry->name;
    }
    return 0;
}

// The storage whose GARMIN folder holds GarminDevice.xml, and the file; false when none does.
bool findDescription(MtpSession& session, const std::vector<MtpStorage>& storages, const MtpStorage*& holder, MtpEntry& file) {
    for (const MtpStorage& storage : storages) {
        uint32_t garmin = 0;
        std::string spelt, reason;
        std::vector<MtpEntry> entries;
        if (findFolder(session, storage.id, "GARMIN", garmin, spelt, reason) != 0 ||
            session.list(storage.id, garmin, entries, reason) != 0)
            continue;
        if (const MtpEntry* entry = entryNamed(entries, "GarminDevice.xml", false)) {
            holder = &storage;
            file = *entry;
            return true;
        }
    }
    return false;
}

// The gvfs roots show a Garmin unit, which is then the one libmtp cannot open: gvfs names its
// host after the USB ids ("091e_4b48_SERIAL") or, in its later versions, after the device's
// own words ("Garmin_fenix_6_SERIAL"); which unit it is cannot be told before it is opened.
bool shownByGvfs(const MtpRawDevice& device, const std::vector<std::string>& gvfsRoots) {
    const std::string ids = vendorAndProduct(device);
    return std::any_of(gvfsRoots.begin(), gvfsRoots.end(), [&](const std::string& root) {
        const size_t at = root.rfind("/mtp:host=");
        if (at == std::string::npos) return false;
        std::string host = root.substr(at + std::strlen("/mtp:host="));
        host = host.substr(0, host.find('/'));
        for (char& c : host) c = asciiLower(c);
        return host.starts_with(ids) || host.starts_with("garmin");
    });
}

Device lookAt(const std::shared_ptr<MtpBackend>& backend, const MtpRawDevice& raw, const std::vector<std::string>& gvfsRoots,
              bool& listed) {
    std::string reason;
    listed = true;
    const std::unique_ptr<MtpSession> session = backend->open(raw, reason);
    if (!session) {
        listed = !shownByGvfs(raw, gvfsRoots);
        Device held;
        held.name = raw.productName.empty() ? "Garmin" : raw.productName;
        held.root = hostName(raw, {});
        held.overMtp = true;
        held.problem = textWith(TextId::mtpDeviceHeld, reason);
        return held;
    }
    auto place = std::make_shared<MtpPlace>();
    place->backend = backend;
    place->device = raw;
    place->serial = session->serial();
    const std::vector<MtpStorage> storages = session->storages();
    const MtpStorage* holder = nullptr;
    MtpEntry file;
    Device device;
    if (!findDescription(*session, storages, holder, file)) {
        device.name = session->model().empty() ? "Garmin" : session->model();
        device.root = hostName(raw, place->serial);
        device.problem = text(TextId::mtpNoDescription);
    } else {
        place->storage = holder->id;
        place->storageName = holder->description;
        std::string bytes;
        const int32_t failure = session->read(file.id, longestDescription, bytes, reason);
        const std::string readFailure = failure == 0 ? "" : reason.empty() ? std::strerror(failure) : reason;
        device = garminFromDescription(hostName(raw, place->serial) + "/" + holder->description, bytes, readFailure,
                                       [&](const std::string& folder) {
                                           uint32_t id = 0;
                                           std::string spelt, ignored;
                                           return findFolder(*session, holder->id, folder, id, spelt, ignored) == 0 ? spelt : folder;
                                       });
    }
    device.overMtp = true;
    device.mtp = std::move(place);
    return device;
}

}  // namespace

std::vector<Device> findMtpDevices(const std::shared_ptr<MtpBackend>& backend, const std::vector<std::string>& gvfsRoots) {
    std::vector<Device> devices;
    std::vector<MtpRawDevice> raw;
    std::string reason;
    if (!backend || backend->detect(raw, reason) != 0) return devices;
    try {
        for (const MtpRawDevice& one : raw) {
            if (one.vendor != garminVendorId) continue;
            bool listed = true;
            Device device = lookAt(backend, one, gvfsRoots, listed);
            if (listed) devices.push_back(std::move(device));
        }
    } catch (const std::bad_alloc&) {
        // the devices found so far
    }
    return devices;
}

int32_t sendToMtpDevice(const MtpPlace& place, std::string_view folder, const std::string& name, std::string_view bytes,
                        std::string& reason) {
    reason.clear();
    try {
        std::vector<MtpRawDevice> raw;
        if (const int32_t failure = place.backend->detect(raw, reason); failure != 0) return failure;
        const auto same = std::find_if(raw.begin(), raw.end(), [&](const MtpRawDevice& d) {
            return d.bus == place.device.bus && d.number == place.device.number && d.vendor == place.device.vendor &&
                   d.product == place.device.product;
        });
        std::unique_ptr<MtpSession> session = same == raw.end() ? nullptr : place.backend->open(*same, reason);
        if (same != raw.end() && !session) {
            reason = textWith(TextId::mtpDeviceHeld, reason);
            return EBUSY;
        }
        if (!session || session->serial() != place.serial) {
            reason = text(TextId::mtpDeviceGone);
            return ENODEV;
        }
        const std::vector<MtpStorage> storages = session->storages();
        const auto storage = std::find_if(storages.begin(), storages.end(), [&](const MtpStorage& s) { return s.id == place.storage; });
        if (storage == storages.end()) {
            reason = text(TextId::mtpDeviceGone);
            return ENODEV;
        }
        if (storage->freeBytes < bytes.size()) {
            reason = textWith(TextId::mtpStorageFull, storage->description);
            return ENOSPC;
        }
        uint32_t parent = 0;
        std::string spelt;
        if (const int32_t failure = findFolder(*session, storage->id, folder, parent, spelt, reason); failure != 0) {
            if (failure == ENOENT) reason = textWith(TextId::mtpFolderMissing, std::string(folder));
            return failure;
        }
        std::vector<MtpEntry> entries;
        if (const int32_t failure = session->list(storage->id, parent, entries, reason); failure != 0) return failure;
        const MtpEntry* existing = entryNamed(entries, name, false);
        const MtpEntry old = existing ? *existing : MtpEntry{};
        uint32_t created = 0;
        std::string ignored;
        // Without a file to replace, the file goes under its own name; else beside it first.
        const std::string sentName = existing ? "." + name + ".part" : name;
        if (const int32_t failure = session->send(storage->id, parent, sentName, bytes, created, reason); failure != 0) {
            if (created != 0) session->remove(created, ignored);
            return failure;
        }
        if (!existing) return 0;
        const int32_t failure = replaceAside({
            [&] { return session->rename(old.id, "." + name + ".old", reason); },
            [&] { return session->rename(created, old.name, reason); },
            [&] { return session->rename(old.id, old.name, ignored); },
            [&] { return session->remove(old.id, ignored); },
        });
        if (failure != 0) session->remove(created, ignored);
        return failure;
    } catch (const std::bad_alloc&) {
        reason = std::strerror(ENOMEM);
        return ENOMEM;
    }
}

}  // namespace mirovan
