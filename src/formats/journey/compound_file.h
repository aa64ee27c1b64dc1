// Compound files (structured storage: named storages and streams inside one file) on libgsf-1,
// which is loaded when the first compound file is opened (gsf_library.h). Journey documents
// need only the root's top-level elements: list them, read a stream whole, and rewrite the file
// with one top-level stream replaced. Names are UTF-8 and compared exactly, byte for byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GsfInfile GsfInfile;

namespace mirovan {

struct GsfLibrary;

// Results of the layer: 0 for success, 1 for a stream that is not there, negative otherwise.
enum : int32_t {
    compoundNoSuchStream = 1,
    compoundCannotOpen = -1,       // missing, unreadable, a folder
    compoundNotCompoundFile = -2,  // readable, but without the compound-file signature (or empty)
    compoundDamaged = -3,          // signature present, structure unusable
    compoundOutOfMemory = -4,
    compoundWriteFailed = -5,
    compoundLibraryMissing = -6,   // libgsf-1 cannot be loaded; the failure reason says why
};

struct CompoundElement {
    std::string name;
    bool isStorage = false;
    uint64_t size = 0;  // bytes of a stream; 0 for a storage
};

// A compound file opened for reading, from a file read whole or from bytes in memory.
class CompoundFile {
public:
    CompoundFile() = default;
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;
    ~CompoundFile() { close(); }

    // 0, or compoundCannotOpen, compoundNotCompoundFile (also for an empty file), compoundDamaged,
    // compoundLibraryMissing (only for bytes with the signature).
    int32_t open(const std::string& path);
    // The same on bytes the caller keeps alive while the file is open.
    int32_t openBytes(std::string_view bytes);
    void close();

    // The root's top-level elements, in the order the file lists them.
    std::vector<CompoundElement> elements() const;
    // The first top-level stream named exactly `name`, read whole into `bytes`: 0, or
    // compoundNoSuchStream, compoundDamaged, compoundOutOfMemory.
    int32_t readStream(std::string_view name, std::vector<uint8_t>& bytes) const;
    // The whole compound file again with the first top-level stream named `name` holding
    // `content`; every other storage, stream and class id, and the sector sizes, are kept.
    // 0, compoundNoSuchStream (`file` left empty), compoundDamaged, compoundWriteFailed.
    int32_t withStreamReplaced(std::string_view name, std::span<const uint8_t> content, std::string& file) const;

private:
    void releaseRoot();

    std::string owned_;      // the bytes of a file opened by path
    std::string_view bytes_;
    GsfInfile* root_ = nullptr;
    const GsfLibrary* gsf_ = nullptr;  // set with root_
};

// Opens the file and reads one top-level stream: the results of open and readStream.
int32_t readCompoundStream(const std::string& path, std::string_view name, std::vector<uint8_t>& bytes);

// Rewrites the compound file at `path` through withStreamReplaced. The new file replaces the
// old one only once it is whole, so a failure leaves it as it was. 0, compoundNoSuchStream
// (nothing written), or a negative result.
int32_t replaceCompoundStream(const std::string& path, std::string_view name, std::span<const uint8_t> content);

}  // namespace mirovan
