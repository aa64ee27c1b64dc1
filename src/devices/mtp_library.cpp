// The MTP interface on libmtp, loaded with dlopen when devices are first looked for, so that a
// conversion never loads it or the libusb it brings.
#include <libmtp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "core/library_loader.h"
#include "devices/mtp.h"

namespace mirovan {
namespace {

struct MtpFunctions {
    void (*init)();
    LIBMTP_error_number_t (*detect)(LIBMTP_raw_device_t**, int*);
    LIBMTP_mtpdevice_t* (*openUncached)(LIBMTP_raw_device_t*);
    void (*release)(LIBMTP_mtpdevice_t*);
    char* (*modelName)(LIBMTP_mtpdevice_t*);
    char* (*serialNumber)(LIBMTP_mtpdevice_t*);
    int (*getStorage)(LIBMTP_mtpdevice_t*, int);
    LIBMTP_file_t* (*filesAndFolders)(LIBMTP_mtpdevice_t*, uint32_t, uint32_t);
    LIBMTP_file_t* (*fileMetadata)(LIBMTP_mtpdevice_t*, uint32_t);
    void (*destroyFile)(LIBMTP_file_t*);
    int (*getToHandler)(LIBMTP_mtpdevice_t*, uint32_t, MTPDataPutFunc, void*, LIBMTP_progressfunc_t, void const*);
    int (*sendFromHandler)(LIBMTP_mtpdevice_t*, MTPDataGetFunc, void*, LIBMTP_file_t*, LIBMTP_progressfunc_t, void const*);
    int (*setFileName)(LIBMTP_mtpdevice_t*, LIBMTP_file_t*, const char*);
    int (*deleteObject)(LIBMTP_mtpdevice_t*, uint32_t);
    LIBMTP_error_t* (*errorStack)(LIBMTP_mtpdevice_t*);
    void (*clearErrorStack)(LIBMTP_mtpdevice_t*);
};

bool resolveMtp(void* handle, MtpFunctions& f) {
    return resolveFunction(handle, "LIBMTP_Init", f.init) && resolveFunction(handle, "LIBMTP_Detect_Raw_Devices", f.detect) &&
           resolveFunction(handle, "LIBMTP_Open_Raw_Device_Uncached", f.openUncached) &&
           resolveFunction(handle, "LIBMTP_Release_Device", f.release) &&
           resolveFunction(handle, "LIBMTP_Get_Modelname", f.modelName) &&
           resolveFunction(handle, "LIBMTP_Get_Serialnumber", f.serialNumber) &&
           resolveFunction(handle, "LIBMTP_Get_Storage", f.getStorage) &&
           resolveFunction(handle, "LIBMTP_Get_Files_And_Folders", f.filesAndFolders) &&
           resolveFunction(handle, "LIBMTP_Get_Filemetadata", f.fileMetadata) &&
           resolveFunction(handle, "LIBMTP_destroy_file_t", f.destroyFile) &&
           resolveFunction(handle, "LIBMTP_Get_File_To_Handler", f.getToHandler) &&
           resolveFunction(handle, "LIBMTP_Send_File_From_Handler", f.sendFromHandler) &&
           resolveFunction(handle, "LIBMTP_Set_File_Name", f.setFileName) &&
           resolveFunction(handle, "LIBMTP_Delete_Object", f.deleteObject) &&
           resolveFunction(handle, "LIBMTP_Get_Errorstack", f.errorStack) &&
           resolveFunction(handle, "LIBMTP_Clear_Errorstack", f.clearErrorStack);
}

LibraryOnFirstUse<MtpFunctions>& mtpLibrary() {
    static LibraryOnFirstUse<MtpFunctions> library(MIROVAN_MTP_SONAME, resolveMtp);
    return library;
}

// A string the library allocated, taken and freed.
std::string taken(char* text) {
    std::string kept = text ? text : "";
    std::free(text);
    return kept;
}

// The raw devices on the bus, freed at the end.
struct RawDevices {
    LIBMTP_raw_device_t* list = nullptr;
    int count = 0;
    ~RawDevices() { std::free(list); }
};

class LibmtpSession : public MtpSession {
public:
    LibmtpSession(const MtpFunctions& f, LIBMTP_mtpdevice_t* device) : f_(f), device_(device) {}
    ~LibmtpSession() override { f_.release(device_); }
    LibmtpSession(const LibmtpSession&) = delete;
    LibmtpSession& operator=(const LibmtpSession&) = delete;

    std::string model() override { return taken(f_.modelName(device_)); }
    std::string serial() override { return taken(f_.serialNumber(device_)); }

    std::vector<MtpStorage> storages() override {
        std::vector<MtpStorage> all;
        if (f_.getStorage(device_, LIBMTP_STORAGE_SORTBY_NOTSORTED) != 0) return all;
        for (const LIBMTP_devicestorage_t* s = device_->storage; s; s = s->next)
            all.push_back({s->id, s->StorageDescription ? s->StorageDescription : "", s->FreeSpaceInBytes});
        return all;
    }

    int32_t list(uint32_t storage, uint32_t parent, std::vector<MtpEntry>& entries, std::string& reason) override {
        entries.clear();
        f_.clearErrorStack(device_);
        LIBMTP_file_t* files = f_.filesAndFolders(device_, storage, parent);
        if (!files && failed(reason)) return EIO;
        while (files) {
            LIBMTP_file_t* next = files->next;
            entries.push_back({files->item_id, files->filename ? files->filename : "", files->filetype == LIBMTP_FILETYPE_FOLDER,
                               files->filesize});
            f_.destroyFile(files);
            files = next;
        }
        return 0;
    }

    int32_t read(uint32_t file, size_t limit, std::string& bytes, std::string& reason) override {
        bytes.clear();
        Reading reading{bytes, limit};
        f_.clearErrorStack(device_);
        if (f_.getToHandler(device_, file, put, &reading, nullptr, nullptr) != 0) {
            if (reading.tooLong) return EFBIG;
            failed(reason);
            return EIO;
        }
        return 0;
    }

    int32_t send(uint32_t storage, uint32_t parent, const std::string& name, std::string_view bytes, uint32_t& created,
                 std::string& reason) override {
        created = 0;
        std::string filename = name;
        LIBMTP_file_t file {};
        file.filename = filename.data();
        file.filesize = bytes.size();
        file.filetype = LIBMTP_FILETYPE_UNKNOWN;
        file.parent_id = parent;
        file.storage_id = storage;
        std::string_view left = bytes;
        f_.clearErrorStack(device_);
        const int result = f_.sendFromHandler(device_, get, &left, &file, nullptr, nullptr);
        created = file.item_id;
        if (result == 0) return 0;
        failed(reason);
        return EIO;
    }

    int32_t rename(uint32_t object, const std::string& name, std::string& reason) override {
        f_.clearErrorStack(device_);
        LIBMTP_file_t* file = f_.fileMetadata(device_, object);
        const int result = file ? f_.setFileName(device_, file, name.c_str()) : -1;
        if (file) f_.destroyFile(file);
        if (result == 0) return 0;
        failed(reason);
        return EIO;
    }

    int32_t remove(uint32_t object, std::string& reason) override {
        f_.clearErrorStack(device_);
        if (f_.deleteObject(device_, object) == 0) return 0;
        failed(reason);
        return EIO;
    }

private:
    struct Reading {
        std::string& bytes;
        size_t limit;
        bool tooLong = false;
    };
    static uint16_t put(void*, void* data, uint32_t length, unsigned char* bytes, uint32_t* taken) {
        Reading& reading = *static_cast<Reading*>(data);
        *taken = 0;
        if (reading.bytes.size() + length > reading.limit) {
            reading.tooLong = true;
            return LIBMTP_HANDLER_RETURN_ERROR;
        }
        try {
            reading.bytes.append(reinterpret_cast<const char*>(bytes), length);
        } catch (const std::bad_alloc&) {
            return LIBMTP_HANDLER_RETURN_ERROR;
        }
        *taken = length;
        return LIBMTP_HANDLER_RETURN_OK;
    }
    static uint16_t get(void*, void* data, uint32_t wanted, unsigned char* bytes, uint32_t* given) {
        std::string_view& left = *static_cast<std::string_view*>(data);
        const size_t count = std::min<size_t>(wanted, left.size());
        std::memcpy(bytes, left.data(), count);
        left.remove_prefix(count);
        *given = uint32_t(count);
        return LIBMTP_HANDLER_RETURN_OK;
    }

    // The last words of the library's error stack into `reason`; true when it has any.
    bool failed(std::string& reason) {
        const LIBMTP_error_t* last = nullptr;
        for (const LIBMTP_error_t* e = f_.errorStack(device_); e; e = e->next) last = e;
        if (last && last->error_text) reason = last->error_text;
        else if (reason.empty()) reason = std::strerror(EIO);
        f_.clearErrorStack(device_);
        return last != nullptr;
    }

    const MtpFunctions& f_;
    LIBMTP_mtpdevice_t* device_;
};

class LibmtpBackend : public MtpBackend {
public:
    int32_t detect(std::vector<MtpRawDevice>& devices, std::string& reason) override {
        devices.clear();
        RawDevices raw;
        const MtpFunctions* f = functions(reason);
        if (!f) return ENOSYS;
        const LIBMTP_error_number_t result = f->detect(&raw.list, &raw.count);
        if (result == LIBMTP_ERROR_NO_DEVICE_ATTACHED) return 0;
        if (result != LIBMTP_ERROR_NONE) {
            reason = "libmtp could not look for devices (error " + std::to_string(int(result)) + ")";
            return EIO;
        }
        for (int i = 0; i < raw.count; ++i) {
            const LIBMTP_raw_device_t& one = raw.list[i];
            devices.push_back({one.bus_location, one.devnum, one.device_entry.vendor_id, one.device_entry.product_id,
                               one.device_entry.product ? one.device_entry.product : ""});
        }
        return 0;
    }

    std::unique_ptr<MtpSession> open(const MtpRawDevice& device, std::string& reason) override {
        RawDevices raw;
        const MtpFunctions* f = functions(reason);
        if (!f || f->detect(&raw.list, &raw.count) != LIBMTP_ERROR_NONE) return nullptr;
        for (int i = 0; i < raw.count; ++i) {
            if (raw.list[i].bus_location != device.bus || raw.list[i].devnum != device.number) continue;
            LIBMTP_mtpdevice_t* opened = f->openUncached(&raw.list[i]);
            if (!opened) {
                reason = "libmtp could not open it";
                return nullptr;
            }
            return std::make_unique<LibmtpSession>(*f, opened);
        }
        reason = "it is no longer on the bus";
        return nullptr;
    }

private:
    const MtpFunctions* functions(std::string& reason) {
        const MtpFunctions* f = mtpLibrary().get(&reason);
        if (f) std::call_once(initialised_, [f] { f->init(); });
        return f;
    }
    std::once_flag initialised_;
};

}  // namespace

std::shared_ptr<MtpBackend> libmtpBackend() {
    static const std::shared_ptr<MtpBackend> backend = std::make_shared<LibmtpBackend>();
    return backend;
}

std::shared_ptr<MtpBackend> defaultMtpBackend() {
    const char* chosen = std::getenv("MIROVAN_MTP");
    if (chosen && std::string_view(chosen) == "0") return nullptr;
    return libmtpBackend();
}

}  // namespace mirovan
