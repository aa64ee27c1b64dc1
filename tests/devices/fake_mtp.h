// An MTP bus in memory for the tests: units, their storages and objects, and the failures a
// real device shows (another program holding it, a refused transfer that leaves part of the
// file, renames refused, a full storage through its free bytes).
#pragma once

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/mtp.h"

namespace mirovan::test {

class FakeMtp : public MtpBackend {
public:
    struct Unit {
        MtpRawDevice raw;
        std::string model, serial;
        std::vector<MtpStorage> storages;
        bool held = false;  // another program has it: open fails
    };
    struct Object {
        uint32_t id = 0, storage = 0, parent = mtpStorageTop;
        std::string name;
        bool folder = false;
        std::string bytes;
    };

    std::vector<Unit> units;
    std::vector<Object> objects;
    bool refuseTransfers = false;  // a send fails after the device kept its first bytes
    bool refuseRenames = false;
    int opens = 0;     // every open asked for, held units included
    int sessions = 0;  // open now

    // A folder or file at `path` ('/' between parts) of the storage, the folders above made.
    uint32_t add(uint32_t storage, const std::string& path, std::optional<std::string> bytes = std::nullopt) {
        uint32_t parent = mtpStorageTop;
        size_t start = 0;
        while (true) {
            const size_t slash = path.find('/', start);
            const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            const bool last = slash == std::string::npos;
            const Object* found = child(storage, parent, part);
            if (found && !(last && bytes)) parent = found->id;
            else {
                objects.push_back({nextId_++, storage, parent, part, !(last && bytes), last && bytes ? *bytes : ""});
                parent = objects.back().id;
            }
            if (last) return parent;
            start = slash + 1;
        }
    }
    // The object at `path` of the storage, null when none.
    const Object* at(uint32_t storage, const std::string& path) const {
        uint32_t parent = mtpStorageTop;
        const Object* found = nullptr;
        for (size_t start = 0;;) {
            const size_t slash = path.find('/', start);
            found = child(storage, parent, path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (!found || slash == std::string::npos) return found;
            parent = found->id;
            start = slash + 1;
        }
    }
    // The names in the folder at `path`, sorted.
    std::vector<std::string> namesIn(uint32_t storage, const std::string& path) const {
        const Object* folder = at(storage, path);
        std::vector<std::string> names;
        for (const Object& o : objects)
            if (folder && o.storage == storage && o.parent == folder->id) names.push_back(o.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    int32_t detect(std::vector<MtpRawDevice>& devices, std::string&) override {
        devices.clear();
        for (const Unit& unit : units) devices.push_back(unit.raw);
        return 0;
    }
    std::unique_ptr<MtpSession> open(const MtpRawDevice& device, std::string& reason) override;

private:
    const Object* child(uint32_t storage, uint32_t parent, const std::string& name) const {
        for (const Object& o : objects)
            if (o.storage == storage && o.parent == parent && o.name == name) return &o;
        return nullptr;
    }
    friend class FakeSession;
    uint32_t nextId_ = 100;
};

class FakeSession : public MtpSession {
public:
    FakeSession(FakeMtp& bus, const FakeMtp::Unit& unit) : bus_(bus), unit_(unit) { ++bus_.sessions; }
    ~FakeSession() override { --bus_.sessions; }
    FakeSession(const FakeSession&) = delete;
    FakeSession& operator=(const FakeSession&) = delete;

    std::string model() override { return unit_.model; }
    std::string serial() override { return unit_.serial; }
    std::vector<MtpStorage> storages() override { return unit_.storages; }
    int32_t list(uint32_t storage, uint32_t parent, std::vector<MtpEntry>& entries, std::string&) override {
        entries.clear();
        for (const FakeMtp::Object& o : bus_.objects)
            if (o.storage == storage && o.parent == parent) entries.push_back({o.id, o.name, o.folder, o.bytes.size()});
        return 0;
    }
    int32_t read(uint32_t file, size_t limit, std::string& bytes, std::string& reason) override {
        const FakeMtp::Object* o = find(file);
        if (!o) return reason = "no such object", EIO;
        if (o->bytes.size() > limit) return EFBIG;
        bytes = o->bytes;
        return 0;
    }
    int32_t send(uint32_t storage, uint32_t parent, const std::string& name, std::string_view bytes, uint32_t& created,
                 std::string& reason) override {
        bus_.objects.push_back({bus_.nextId_++, storage, parent, name, false, std::string(bytes.substr(0, bus_.refuseTransfers ? 4 : bytes.size()))});
        created = bus_.objects.back().id;
        if (bus_.refuseTransfers) return reason = "the device refused the object", EIO;
        return 0;
    }
    int32_t rename(uint32_t object, const std::string& name, std::string& reason) override {
        FakeMtp::Object* o = find(object);
        if (!o || bus_.refuseRenames) return reason = "renaming is not supported", EIO;
        o->name = name;
        return 0;
    }
    int32_t remove(uint32_t object, std::string& reason) override {
        const auto kept = std::remove_if(bus_.objects.begin(), bus_.objects.end(), [&](const FakeMtp::Object& o) { return o.id == object; });
        if (kept == bus_.objects.end()) return reason = "no such object", EIO;
        bus_.objects.erase(kept, bus_.objects.end());
        return 0;
    }

private:
    FakeMtp::Object* find(uint32_t id) {
        for (FakeMtp::Object& o : bus_.objects)
            if (o.id == id) return &o;
        return nullptr;
    }
    FakeMtp& bus_;
    const FakeMtp::Unit& unit_;
};

inline std::unique_ptr<MtpSession> FakeMtp::open(const MtpRawDevice& device, std::string& reason) {
    ++opens;
    for (const Unit& unit : units) {
        if (unit.raw.bus != device.bus || unit.raw.number != device.number) continue;
        if (unit.held) {
            reason = "the device is busy";
            return nullptr;
        }
        return std::make_unique<FakeSession>(*this, unit);
    }
    reason = "not on the bus";
    return nullptr;
}

}  // namespace mirovan::test
