#include "formats/archive/zip_archive.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/file_frame.h"
#include "core/texts.h"
#include "formats/archive/zip_library.h"

namespace mirovan {
namespace {

// A zip_error_t that is always released.
struct ZipError {
    const ZipLibrary& zip;
    zip_error_t error;
    explicit ZipError(const ZipLibrary& library) : zip(library) { zip.errorInit(&error); }
    ~ZipError() { zip.errorFini(&error); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
};

// A libzip handle released through the table when it goes out of scope (an archive discarded,
// closed without writing).
template <typename Handle, auto ZipLibrary::*release>
struct Held {
    Held(const ZipLibrary& library, Handle* held) : zip(library), handle(held) {}
    ~Held() {
        if (handle) (zip.*release)(handle);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    const ZipLibrary& zip;
    Handle* handle;
};
using OpenArchive = Held<zip_t, &ZipLibrary::discard>;
using OpenEntry = Held<zip_file_t, &ZipLibrary::closeEntry>;
using HeldSource = Held<zip_source_t, &ZipLibrary::sourceFree>;

constexpr zip_uint32_t deflateLevel = 6;

int32_t refuseArchive(const char* why) {
    setFailureReason(textWith(TextId::zipUnreadable, std::string(why ? why : "")));
    return 1;
}

int32_t refuseEntry(const std::string& name) {
    setFailureReason(textWith(TextId::zipEntryRefused, name));
    return 1;
}

const ZipLibrary* loadedZip() {
    std::string failure;
    const ZipLibrary* zip = zipLibrary(&failure);
    if (!zip) setFailureReason(textWith(TextId::zipCannotBeLoaded, failure));
    return zip;
}

// The archive's bytes up to the end of its end record and comment. Bytes after them (a stray
// newline, a transfer's padding) are ignored by unzip, Python's zipfile and Google Earth, which
// take the last end record of the archive's tail as libzip does; libzip's consistency check
// alone refuses them. The check's other tests, against damage, stay.
std::string_view withoutTrailingBytes(std::string_view archive) {
    constexpr size_t endRecordSize = 22, longestComment = 0xFFFF;
    const size_t tailStart = archive.size() > endRecordSize + longestComment ? archive.size() - endRecordSize - longestComment : 0;
    const size_t found = archive.substr(tailStart).rfind(std::string_view("PK\5\6", 4));
    if (found == std::string_view::npos) return archive;
    const size_t at = tailStart + found;
    if (at + endRecordSize > archive.size()) return archive;
    const size_t commentLength = size_t(uint8_t(archive[at + 20])) | size_t(uint8_t(archive[at + 21])) << 8;
    return archive.substr(0, std::min(archive.size(), at + endRecordSize + commentLength));
}

// Whether the entry's declared sizes pass the guards against a zip bomb.
bool declaresBelievableSize(const zip_stat_t& stat) {
    if (!(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE)) return false;
    if (stat.size > zipEntryByteLimit) return false;
    return stat.size <= zipRatioFreeBytes || stat.size / zipInflationRatioLimit <= stat.comp_size;
}

// Inflates the entry at `index` piece by piece into `feed`, stopping at the declared size:
// more is a lie or damage, and so is less. When feed stops early, the rest is still inflated
// (and dropped) to its check value: damage inflates to bytes that the reader refuses, and it is
// the damage that explains them.
int32_t inflateEntry(const ZipLibrary& zip, zip_t* archive, zip_uint64_t index, zip_uint64_t declared,
                     const std::string& name, const ZipPieceFeed& feed) {
    OpenEntry file{zip, zip.openEntry(archive, index, 0)};
    if (!file.handle) return refuseArchive(zip.archiveErrorText(archive));
    auto chunk = std::make_unique<char[]>(size_t(1) << 16);
    zip_uint64_t inflated = 0;
    bool feeding = true;
    for (;;) {
        const zip_int64_t got = zip.readEntry(file.handle, chunk.get(), zip_uint64_t(1) << 16);
        if (got < 0) return refuseArchive(zip.entryErrorText(file.handle));
        if (got == 0) break;
        inflated += zip_uint64_t(got);
        if (inflated > declared) return refuseEntry(name);
        if (feeding) feeding = feed(std::string_view(chunk.get(), size_t(got)));
    }
    return inflated == declared ? 0 : refuseEntry(name);
}

}  // namespace

bool hasZipSignature(std::string_view bytes) { return bytes.substr(0, 4) == std::string_view("PK\3\4", 4); }

int32_t readZipEntry(std::string_view archive, const ZipEntryChoice& choose,
                     const std::function<int32_t(const ZipEntryPieces& pieces)>& consume, bool& found) {
    found = false;
    const ZipLibrary* library = loadedZip();
    if (!library) return 1;
    const ZipLibrary& zip = *library;
    try {
        archive = withoutTrailingBytes(archive);
        ZipError error(zip);
        zip_source_t* source = zip.sourceBufferCreate(archive.data(), archive.size(), 0, &error.error);
        if (!source) return refuseArchive(zip.errorText(&error.error));
        OpenArchive opened{zip, zip.openFromSource(source, ZIP_RDONLY | ZIP_CHECKCONS, &error.error)};
        if (!opened.handle) {
            zip.sourceFree(source);
            return refuseArchive(zip.errorText(&error.error));
        }
        const zip_int64_t count = zip.entryCount(opened.handle, 0);
        if (count < 0 || zip_uint64_t(count) > zipEntryCountLimit) return refuseArchive(zip.archiveErrorText(opened.handle));
        std::vector<std::string> names;
        names.reserve(size_t(count));
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip.entryName(opened.handle, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            names.emplace_back(name ? name : "");
        }
        const int64_t index = choose(names);
        if (index < 0 || index >= count) return 0;
        found = true;
        const std::string& name = names[size_t(index)];
        zip_stat_t stat;
        zip.statInit(&stat);
        if (zip.statIndex(opened.handle, zip_uint64_t(index), 0, &stat) != 0)
            return refuseArchive(zip.archiveErrorText(opened.handle));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) return refuseEntry(name);
        if (!declaresBelievableSize(stat)) return refuseEntry(name);
        return consume([&](const ZipPieceFeed& feed) {
            return inflateEntry(zip, opened.handle, zip_uint64_t(index), stat.size, name, feed);
        });
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

bool buildZipArchive(std::span<const ZipMember> members, std::time_t modified, std::string& archive) {
    archive.clear();
    const ZipLibrary* library = loadedZip();
    if (!library) return false;
    const ZipLibrary& zip = *library;
    try {
        ZipError error(zip);
        HeldSource target{zip, zip.sourceBufferCreate(nullptr, 0, 0, &error.error)};
        if (!target.handle) return false;
        // The archive releases its source when it closes: the extra reference keeps the bytes.
        zip.sourceKeep(target.handle);
        OpenArchive opened{zip, zip.openFromSource(target.handle, ZIP_TRUNCATE, &error.error)};
        if (!opened.handle) {
            zip.sourceFree(target.handle);  // the reference the archive would have released
            return false;
        }
        for (const ZipMember& member : members) {
            zip_source_t* bytes = zip.sourceBuffer(opened.handle, member.bytes.data(), member.bytes.size(), 0);
            if (!bytes) return false;
            const zip_int64_t index = zip.addEntry(opened.handle, std::string(member.name).c_str(), bytes, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip.sourceFree(bytes);
                return false;
            }
            const zip_int32_t method = member.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
            if (zip.setCompression(opened.handle, zip_uint64_t(index), method, member.stored ? 0 : deflateLevel) != 0 ||
                zip.setModified(opened.handle, zip_uint64_t(index), modified, 0) != 0)
                return false;
        }
        if (zip.close(opened.handle) != 0) return false;
        opened.handle = nullptr;  // closed and freed by zip_close

        zip_stat_t stat;
        zip.statInit(&stat);
        if (zip.sourceStat(target.handle, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return false;
        if (zip.sourceOpen(target.handle) != 0) return false;
        archive.resize(size_t(stat.size));
        const zip_int64_t got = zip.sourceRead(target.handle, archive.data(), stat.size);
        zip.sourceClose(target.handle);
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
