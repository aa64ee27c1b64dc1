#include "formats/journey/compound_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "core/file_frame.h"
#include "core/byte_cursor.h"
#include "core/output_file.h"
#include "core/texts.h"
#include "formats/journey/gsf_library.h"

namespace mirovan {
namespace {

constexpr uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t headerSize = 512;
// Deeper nesting than this is taken for a damaged directory rather than followed.
constexpr int deepestStorage = 64;
constexpr size_t copyChunk = 1 << 16;

// Owns one GObject reference.
template <typename T>
struct Owned {
    const GsfLibrary& gsf;
    T* object = nullptr;
    Owned(const GsfLibrary& library, T* taken) : gsf(library), object(taken) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (object) gsf.objectUnref(object);
    }
    T* get() const { return object; }
};

// The header macros (GSF_INFILE, GSF_OUTPUT, ...) cast through libgobject; where the type is
// known, a plain cast to the parent or derived structure does the same.
template <typename To, typename From>
To* as(From* object) {
    return reinterpret_cast<To*>(object);
}

bool isA(const GsfLibrary& gsf, void* object, GType type) {
    return object && gsf.instanceIsA(static_cast<GTypeInstance*>(object), type);
}

bool isStorage(const GsfLibrary& gsf, GsfInput* child) {
    return isA(gsf, child, gsf.infileType()) && gsf.infileNumChildren(as<GsfInfile>(child)) >= 0;
}

bool isStream(const GsfLibrary& gsf, GsfInput* child) { return !isStorage(gsf, child); }


// The first directory entry must be the root storage. libgsf finds that out only after
// reading the whole directory and then leaks the entries it read, so it is checked here.
bool rootEntryIsMarked(const uint8_t* bytes, size_t size) {
    constexpr uint8_t rootStorage = 5;
    const uint16_t sectorShift = u16le(bytes + 30);
    if (sectorShift < 6 || sectorShift > 30) return false;  // libgsf refuses these itself
    // Sectors follow the header, which fills the first sector when sectors are larger.
    const uint64_t first = std::max<uint64_t>(headerSize, uint64_t(1) << sectorShift);
    const uint64_t entry = first + (uint64_t(u32le(bytes + 48)) << sectorShift);
    return entry + 128 <= size && bytes[entry + 66] == rootStorage;
}

// The child `index` of `storage` when it is a stream named `name`; null otherwise.
GsfInput* streamNamed(const GsfLibrary& gsf, GsfInfile* storage, int index, std::string_view name) {
    const char* childName = gsf.infileNameByIndex(storage, index);
    if (!childName || std::string_view(childName) != name) return nullptr;
    GsfInput* child = gsf.infileChildByIndex(storage, index);
    if (child && isStream(gsf, child)) return child;
    if (child) gsf.objectUnref(child);
    return nullptr;
}

bool writeAll(const GsfLibrary& gsf, GsfOutput* output, std::span<const uint8_t> bytes) {
    return bytes.empty() || gsf.outputWrite(output, bytes.size(), bytes.data());
}

bool copyStream(const GsfLibrary& gsf, GsfInput* from, GsfOutput* to) {
    gsf_off_t left = gsf.inputSize(from);
    while (left > 0) {
        size_t chunk = size_t(std::min<gsf_off_t>(left, gsf_off_t(copyChunk)));
        const guint8* bytes = gsf.inputRead(from, chunk, nullptr);
        if (!bytes || !gsf.outputWrite(to, chunk, bytes)) return false;
        left -= gsf_off_t(chunk);
    }
    return true;
}

// `to` is always an element of the compound file being written.
void copyClassId(const GsfLibrary& gsf, GsfInput* from, GsfOutput* to) {
    guint8 classId[16];
    if (isA(gsf, from, gsf.infileMsoleType()) && gsf.infileMsoleGetClassId(as<GsfInfileMSOle>(from), classId))
        gsf.outfileMsoleSetClassId(as<GsfOutfileMSOle>(to), classId);
}

struct Replacement {
    std::string_view name;
    std::span<const uint8_t> content;
    bool done = false;
};

// Copies every child of `from` into `to`; at the top level (`replacement` given) the first
// stream with the replacement's name receives its content instead of its own.
bool copyChildren(const GsfLibrary& gsf, GsfInfile* from, GsfOutfile* to, Replacement* replacement, int depth) {
    if (depth > deepestStorage) return false;
    const int count = gsf.infileNumChildren(from);
    for (int i = 0; i < count; ++i) {
        Owned<GsfInput> child(gsf, gsf.infileChildByIndex(from, i));
        const char* name = gsf.infileNameByIndex(from, i);
        if (!child.get() || !name) return false;
        const bool storage = isStorage(gsf, child.get());
        Owned<GsfOutput> copy(gsf, gsf.outfileNewChild(to, name, storage));
        if (!copy.get()) return false;
        bool copied;
        if (storage) {
            copyClassId(gsf, child.get(), copy.get());
            copied = copyChildren(gsf, as<GsfInfile>(child.get()), as<GsfOutfile>(copy.get()), nullptr, depth + 1);
        } else if (replacement && !replacement->done && replacement->name == name) {
            replacement->done = true;
            copied = writeAll(gsf, copy.get(), replacement->content);
        } else {
            copied = copyStream(gsf, child.get(), copy.get());
        }
        if (!gsf.outputClose(copy.get()) || !copied) return false;
    }
    return true;
}

}  // namespace

int32_t CompoundFile::open(const std::string& path) {
    close();
    int error = 0;
    if (!readWholeFile(path, owned_, &error)) {
        struct stat status {};
        const bool emptyFile = error == 0 && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
        return emptyFile ? compoundNotCompoundFile : compoundCannotOpen;
    }
    const int32_t result = openBytes(owned_);
    if (result != 0) owned_ = {};
    return result;
}

int32_t CompoundFile::openBytes(std::string_view bytes) {
    releaseRoot();  // not the bytes: open passes its own
    const auto* start = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < sizeof signature || std::memcmp(start, signature, sizeof signature) != 0)
        return compoundNotCompoundFile;
    if (bytes.size() < headerSize || !rootEntryIsMarked(start, bytes.size())) return compoundDamaged;
    // Only a compound file needs the library: a flat journey reads without it.
    std::string failure;
    const GsfLibrary* gsf = gsfLibrary(&failure);
    if (!gsf) {
        setFailureReason(textWith(TextId::gsfCannotBeLoaded, failure));
        return compoundLibraryMissing;
    }
    Owned<GsfInput> source(*gsf, gsf->inputMemoryNew(start, gsf_off_t(bytes.size()), FALSE));
    GError* error = nullptr;
    root_ = source.get() ? gsf->infileMsoleNew(source.get(), &error) : nullptr;
    if (error) gsf->errorFree(error);
    if (!root_) return compoundDamaged;
    gsf_ = gsf;
    bytes_ = bytes;
    return 0;
}

void CompoundFile::releaseRoot() {
    if (root_) gsf_->objectUnref(root_);
    root_ = nullptr;
    gsf_ = nullptr;
    bytes_ = {};
}

void CompoundFile::close() {
    releaseRoot();
    owned_ = {};
}

std::vector<CompoundElement> CompoundFile::elements() const {
    std::vector<CompoundElement> found;
    if (!root_) return found;
    const GsfLibrary& gsf = *gsf_;
    try {
        const int count = gsf.infileNumChildren(root_);
        for (int i = 0; i < count; ++i) {
            Owned<GsfInput> child(gsf, gsf.infileChildByIndex(root_, i));
            const char* name = gsf.infileNameByIndex(root_, i);
            if (!child.get() || !name) continue;
            const bool storage = isStorage(gsf, child.get());
            found.push_back({name, storage, storage ? 0 : uint64_t(gsf.inputSize(child.get()))});
        }
    } catch (const std::bad_alloc&) {
        // The elements listed so far.
    }
    return found;
}

int32_t CompoundFile::readStream(std::string_view name, std::vector<uint8_t>& bytes) const {
    bytes.clear();
    if (!root_) return compoundNoSuchStream;
    const GsfLibrary& gsf = *gsf_;
    const int count = gsf.infileNumChildren(root_);
    for (int i = 0; i < count; ++i) {
        Owned<GsfInput> stream(gsf, streamNamed(gsf, root_, i, name));
        if (!stream.get()) continue;
        const gsf_off_t size = gsf.inputSize(stream.get());
        // A stream's bytes all lie in the file; a larger size is a damaged directory.
        if (size < 0 || uint64_t(size) > bytes_.size()) return compoundDamaged;
        try {
            bytes.assign(size_t(size), 0);
        } catch (const std::bad_alloc&) {
            return compoundOutOfMemory;
        }
        if (size > 0 && !gsf.inputRead(stream.get(), size_t(size), bytes.data())) {
            bytes.clear();
            return compoundDamaged;
        }
        return 0;
    }
    return compoundNoSuchStream;
}

int32_t readCompoundStream(const std::string& path, std::string_view name, std::vector<uint8_t>& bytes) {
    CompoundFile file;
    int32_t status = file.open(path);
    return status != 0 ? status : file.readStream(name, bytes);
}

int32_t CompoundFile::withStreamReplaced(std::string_view name, std::span<const uint8_t> content,
                                         std::string& file) const {
    file.clear();
    if (!root_) return compoundNoSuchStream;
    const GsfLibrary& gsf = *gsf_;
    const int count = gsf.infileNumChildren(root_);
    bool present = false;
    for (int i = 0; i < count && !present; ++i) {
        Owned<GsfInput> stream(gsf, streamNamed(gsf, root_, i, name));
        present = stream.get() != nullptr;
    }
    if (!present) return compoundNoSuchStream;

    // Keep the sector sizes of the original: 512 or 4096 bytes, mini sectors of 64.
    const uint16_t sectorShift = u16le(reinterpret_cast<const uint8_t*>(bytes_.data()) + 30);
    const guint sectorSize = sectorShift == 12 ? 4096 : 512;
    Owned<GsfOutput> sink(gsf, gsf.outputMemoryNew());
    Owned<GsfOutfile> root(gsf, gsf.outfileMsoleNewFull(sink.get(), sectorSize, 64));
    if (!root.get()) return compoundWriteFailed;
    copyClassId(gsf, as<GsfInput>(root_), as<GsfOutput>(root.get()));
    Replacement replacement{name, content};
    const bool copied = copyChildren(gsf, root_, root.get(), &replacement, 0);
    const bool closed = gsf.outputClose(as<GsfOutput>(root.get()));
    if (!copied) return compoundDamaged;
    if (!closed) return compoundWriteFailed;
    const guint8* bytes = gsf.outputMemoryGetBytes(as<GsfOutputMemory>(sink.get()));
    const gsf_off_t size = gsf.outputSize(sink.get());
    if (!bytes || size <= 0) return compoundWriteFailed;
    file.assign(reinterpret_cast<const char*>(bytes), size_t(size));
    return 0;
}

int32_t replaceCompoundStream(const std::string& path, std::string_view name, std::span<const uint8_t> content) {
    CompoundFile file;
    int32_t status = file.open(path);
    std::string replaced;
    if (status == 0) status = file.withStreamReplaced(name, content, replaced);
    if (status != 0) return status;
    return writeWholeFile(path, replaced) == 0 ? 0 : compoundWriteFailed;
}

}  // namespace mirovan
