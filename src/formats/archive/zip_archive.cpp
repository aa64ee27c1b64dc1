#include "formats/archive/zip_archive.h"

#include <zip.h>

#include <memory>
#include <new>

#include "core/file_frame.h"
#include "core/texts.h"

namespace mirovan {
namespace {

struct DiscardArchive {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using OpenArchive = std::unique_ptr<zip_t, DiscardArchive>;

struct CloseEntry {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using OpenEntry = std::unique_ptr<zip_file_t, CloseEntry>;

struct FreeSource {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using HeldSource = std::unique_ptr<zip_source_t, FreeSource>;

// A zip_error_t that is always released.
struct ZipError {
    zip_error_t error;
    ZipError() { zip_error_init(&error); }
    ~ZipError() { zip_error_fini(&error); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
};

int32_t refuseArchive(const char* why) {
    setFailureReason(textWith(TextId::zipUnreadable, std::string(why ? why : "")));
    return 1;
}

int32_t refuseEntry(const std::string& name) {
    setFailureReason(textWith(TextId::zipEntryRefused, name));
    return 1;
}

// Inflates the entry at `index` into `contents`, growing it as bytes arrive (never by what the
// entry declares, which may lie) and stopping at the declared size.
int32_t inflateEntry(zip_t* zip, zip_uint64_t index, const std::string& name, std::string& contents) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, index, 0, &stat) != 0) return refuseArchive(zip_strerror(zip));
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) return refuseEntry(name);
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > zipEntryByteLimit) return refuseEntry(name);
    OpenEntry file(zip_fopen_index(zip, index, 0));
    if (!file) return refuseArchive(zip_strerror(zip));
    char chunk[1 << 16];
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), chunk, sizeof chunk);
        if (got < 0) return refuseArchive(zip_file_strerror(file.get()));
        if (got == 0) break;
        if (contents.size() + zip_uint64_t(got) > stat.size) return refuseEntry(name);
        contents.append(chunk, size_t(got));
    }
    if (contents.size() != stat.size) return refuseEntry(name);
    return 0;
}

}  // namespace

bool hasZipSignature(std::string_view bytes) { return bytes.substr(0, 4) == std::string_view("PK\3\4", 4); }

int32_t readZipEntry(std::string_view archive, const ZipEntryChoice& choose, std::string& contents, bool& found) {
    contents.clear();
    found = false;
    try {
        ZipError error;
        zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error.error);
        if (!source) return refuseArchive(zip_error_strerror(&error.error));
        OpenArchive zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error.error));
        if (!zip) {
            zip_source_free(source);
            return refuseArchive(zip_error_strerror(&error.error));
        }
        const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
        if (count < 0 || zip_uint64_t(count) > zipEntryCountLimit) return refuseArchive(zip_strerror(zip.get()));
        std::vector<std::string> names;
        names.reserve(size_t(count));
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            names.emplace_back(name ? name : "");
        }
        const int64_t index = choose(names);
        if (index < 0 || index >= count) return 0;
        found = true;
        const int32_t result = inflateEntry(zip.get(), zip_uint64_t(index), names[size_t(index)], contents);
        if (result != 0) contents.clear();
        return result;
    } catch (const std::bad_alloc&) {
        contents.clear();
        return 1;
    }
}

bool buildZipArchive(std::span<const ZipMember> members, std::time_t modified, std::string& archive) {
    archive.clear();
    try {
        ZipError error;
        HeldSource target(zip_source_buffer_create(nullptr, 0, 0, &error.error));
        if (!target) return false;
        // The archive releases its source when it closes: the extra reference keeps the bytes.
        zip_source_keep(target.get());
        OpenArchive zip(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error.error));
        if (!zip) {
            zip_source_free(target.get());  // the reference the archive would have released
            return false;
        }
        for (const ZipMember& member : members) {
            zip_source_t* bytes = zip_source_buffer(zip.get(), member.bytes.data(), member.bytes.size(), 0);
            if (!bytes) return false;
            const zip_int64_t index = zip_file_add(zip.get(), std::string(member.name).c_str(), bytes, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(bytes);
                return false;
            }
            if (zip_set_file_compression(zip.get(), zip_uint64_t(index), member.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
                zip_file_set_mtime(zip.get(), zip_uint64_t(index), modified, 0) != 0)
                return false;
        }
        if (zip_close(zip.get()) != 0) return false;
        zip.release();  // closed and freed by zip_close

        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(target.get(), &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return false;
        if (zip_source_open(target.get()) != 0) return false;
        archive.resize(size_t(stat.size));
        const zip_int64_t got = zip_source_read(target.get(), archive.data(), stat.size);
        zip_source_close(target.get());
        if (got < 0 || zip_uint64_t(got) != stat.size) {
            archive.clear();
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        archive.clear();
        return false;
    }
}

}  // namespace mirovan
