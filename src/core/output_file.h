// Creating or replacing a file that a writer fills, so that nothing is lost on a failure. The
// bytes go to a temporary file beside the target, created with an unpredictable name and
// O_EXCL; only when the whole file is written and closed is it renamed over the target, so the
// target holds either its old bytes or all of the new ones, also when the program dies
// mid-write. Results are 0 or the system's error number of the failure.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace mirovan {

class OutputFile {
public:
    // Writes go out once the buffer holds this much.
    static constexpr size_t bufferCapacity = size_t(1) << 20;

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~OutputFile();

    // Creates the temporary file beside the file `path` ends at (symbolic links followed, see
    // below): it takes the permission bits and, where allowed, the owner of the target when
    // the target exists, else 0666 less the umask. A target the user may not write (mode 0444,
    // another user's file) is refused with EACCES before anything is created; a chain of links
    // that does not end with ELOOP, a link into a missing folder with ENOENT, the link kept;
    // a link to a file that does not exist yet creates that file. Another hard link of the
    // target keeps the old bytes, as the target's name gets a new file. A target that exists and is neither a
    // regular file nor a folder (a device, a named pipe) is written in place, as there is
    // nothing to rename over it (a pipe nobody reads gives ENXIO at once). 0 or the error
    // number; a folder gives EISDIR.
    int32_t open(const std::string& path);

    // The buffer a writer appends its text to; call flushIfFull() now and then.
    std::string& buffer();
    // Writes the buffer out once it holds bufferCapacity bytes or more: 0 or the first failure.
    int32_t flushIfFull();
    // Appends bytes (a long run is written straight through): 0 or the first failure.
    int32_t append(std::string_view bytes);
    // Writes what is left, closes the file and renames it over the target: 0 or the first
    // failure of the whole output (the temporary file is then removed, the target untouched).
    int32_t commit();

private:
    int32_t flush();
    // Whether the rename over the target failed because the folder refuses to replace a file
    // (some FUSE folders, such as a desktop's MTP service, give EEXIST, EOPNOTSUPP or ENOSYS).
    bool renameRefusedOverFile(int error) const;
    // The old target renamed aside, the new file renamed in, the old one removed: 0 or the
    // failure, the old target back in place.
    int32_t replaceThroughAside(int refusal);
    int32_t writeOut(std::string_view bytes);
    void discard();

    std::string target_;
    std::string temporary_;  // empty when writing in place
    int folder_ = AT_FDCWD;     // what relative paths are relative to (AT_FDCWD, or a WritesInFolder's)
    int removalSlot_ = -1;   // the temporary file's entry among the files removed on a signal
    int descriptor_ = -1;
    bool ownsDescriptor_ = true;  // false for a WritesToDescriptor's
    int32_t failure_ = 0;
    bool committed_ = false;
    std::string buffer_;
};

// Where a file system (or a device) cannot rename a new file over an old one, the old one goes
// aside first, so that one of the two is always under the target's name. Each step gives 0 or
// an error number.
struct AsideReplacement {
    std::function<int32_t()> oldAside;   // the old file under a hidden name
    std::function<int32_t()> newIn;      // the new file under the target's name
    std::function<int32_t()> oldBack;    // the old file under the target's name again
    std::function<int32_t()> removeOld;  // the old file, from its hidden name
};
// Runs the steps: 0 once the new file is in (the old one removed where it can be), else the
// failure of the first two steps, the old file then under its own name as before.
int32_t replaceAside(const AsideReplacement& steps);

// Replaces the file at `path` with `bytes` through an OutputFile.
int32_t writeWholeFile(const std::string& path, std::string_view bytes);

// Writes the bytes that `build()` returns: 0, the system's error number, or ENOMEM when
// memory runs out while they are built.
template <typename Build>
int32_t writeBuiltFile(const std::string& path, Build&& build) {
    try {
        return writeWholeFile(path, build());
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

// Where a writer puts its text: `text` is the OutputFile's buffer, written out whenever it fills,
// or, for the text functions that build a whole document, a string of its own.
struct TextSink {
    std::string& text;
    OutputFile* file = nullptr;

    // Call between records. False once the file has failed: the writer may stop there, and
    // commit() reports the failure. A failed file keeps no text, so memory stays bounded.
    bool flushIfFull() {
        if (!file || file->flushIfFull() == 0) return true;
        text.clear();
        return false;
    }
};

// Creates the file at `path`, lets `put(TextSink&)` stream its text into it and commits it:
// 0, the system's error number, or ENOMEM when memory runs out meanwhile.
template <typename Put>
int32_t writeStreamedFile(const std::string& path, Put&& put) {
    try {
        OutputFile output;
        if (const int32_t failure = output.open(path); failure != 0) return failure;
        TextSink sink{output.buffer(), &output};
        put(sink);
        return output.commit();
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

// The whole text that `put(TextSink&)` streams, as one string.
template <typename Put>
std::string streamedText(Put&& put) {
    std::string text;
    TextSink sink{text};
    put(sink);
    return text;
}

// While an object of this class lives, every output file that this thread commits is flushed
// to the device (fsync) before its rename, and its folder after it: for removable devices,
// which may be unplugged as soon as the program says the file is there.
class DurableWrites {
public:
    DurableWrites();
    ~DurableWrites();
    DurableWrites(const DurableWrites&) = delete;
    DurableWrites& operator=(const DurableWrites&) = delete;

private:
    bool previous_;
};

// While an object of this class lives, every output file of this thread whose path is relative
// is created, renamed and flushed relative to the folder `descriptor` names (openat, renameat),
// not to the working folder: a folder resolved once, beneath a device's root, cannot be swapped
// for a link to elsewhere between the check and the write. A symbolic link at the target's name
// is then replaced, not followed. The descriptor stays the caller's.
class WritesInFolder {
public:
    explicit WritesInFolder(int descriptor);
    ~WritesInFolder();
    WritesInFolder(const WritesInFolder&) = delete;
    WritesInFolder& operator=(const WritesInFolder&) = delete;

private:
    int previous_;
};

// While an object of this class lives, every output file of this thread goes straight to the
// open descriptor given (standard output), whatever its path: nothing is created or renamed,
// the descriptor is not closed. readerGone() tells whether a write met EPIPE, the reader of a
// pipe having gone.
class WritesToDescriptor {
public:
    explicit WritesToDescriptor(int descriptor);
    ~WritesToDescriptor();
    WritesToDescriptor(const WritesToDescriptor&) = delete;
    WritesToDescriptor& operator=(const WritesToDescriptor&) = delete;
    bool readerGone() const;

private:
    int previous_;
};

// The system calls of the output files, in one place so that a test can see or fail them.
// Every member is called as the system's function of the same name (open is openat).
struct OutputSystemCalls {
    int (*openat)(int folder, const char* path, int flags, mode_t mode);
    ssize_t (*write)(int descriptor, const void* bytes, size_t count);
    int (*fsync)(int descriptor);
    int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
    int (*fchown)(int descriptor, uid_t owner, gid_t group);
    int (*fchmod)(int descriptor, mode_t mode);
    int (*unlinkat)(int folder, const char* path, int flags);
};
// The system's own calls.
const OutputSystemCalls& systemOutputCalls();
// For tests only: the output files of every thread use these calls (null restores the
// system's). Lets a test record the calls, or make the output fail after its first bytes
// where it cannot fill a real file system.
void setOutputSystemCallsForTests(const OutputSystemCalls* calls);

}  // namespace mirovan
