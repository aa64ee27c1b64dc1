#include "core/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <random>
#include <string_view>

#include "core/removal_on_signal.h"

namespace mirovan {
namespace {

int systemOpenAt(int folder, const char* path, int flags, mode_t mode) { return ::openat(folder, path, flags, mode); }

const OutputSystemCalls systemCalls = {systemOpenAt, ::write, ::fsync, ::renameat, ::fchown, ::fchmod, ::unlinkat};
const OutputSystemCalls* calls = &systemCalls;

thread_local bool durableWrites = false;
thread_local int writesFolder = AT_FDCWD;
thread_local int writesDescriptor = -1;
thread_local bool writesReaderGone = false;

// The folder part of `path`: "." when it has none, "/" for a file at the top.
std::string folderPartOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A file system that has no flush (some FUSE folders) says so with these: what it holds is then
// as durable as it can make it.
bool cannotFlush(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Flushes a folder's entries (a rename in it) to the device: 0 or the error number.
int32_t syncFolderOf(int base, const std::string& path) {
    const int descriptor = calls->openat(base, folderPartOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (descriptor < 0) return errno;
    const int32_t result = calls->fsync(descriptor) == 0 || cannotFlush(errno) ? 0 : errno;
    ::close(descriptor);
    return result;
}

// Longest part of the target's name kept in the temporary name, so that it stays below NAME_MAX.
constexpr size_t longestKeptName = 200;
constexpr int creationAttempts = 64;

// Eight letters or digits nobody can guess: another user who can write to the folder must not
// be able to place a file or link under the name before it is created.
std::string randomSuffix() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[8] = {};
    if (getrandom(noise, sizeof noise, 0) != ssize_t(sizeof noise)) {
        try {
            std::random_device device;
            for (unsigned char& byte : noise) byte = static_cast<unsigned char>(device());
        } catch (const std::exception&) {
            // The O_EXCL creation still refuses any name that exists.
        }
    }
    std::string suffix;
    for (unsigned char byte : noise) suffix += alphabet[byte % (sizeof alphabet - 1)];
    return suffix;
}

// Links followed before the chain is taken for a loop, as the kernel counts them.
constexpr int longestLinkChain = 40;

// The file a write to `path` ends at, following symbolic links as cp does: the link stays a link
// and the file it names receives the bytes, also when that file does not exist yet. 0, or ELOOP
// for a chain that does not end (the link is then left as it is). A link into a missing folder
// is followed too: creating the temporary file there fails with ENOENT.
int32_t followLinks(const std::string& path, std::string& target) {
    target = path;
    // Within a folder descriptor a link is replaced, not followed: it could lead out of it.
    if (writesFolder != AT_FDCWD) return 0;
    for (int hop = 0; hop < longestLinkChain; ++hop) {
        struct stat status {};
        // Whatever lstat cannot see is left to the creation, which gives the system's reason.
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
        char named[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), named, sizeof named);
        if (length < 0) return errno;
        if (size_t(length) >= sizeof named) return ENAMETOOLONG;
        const std::string_view next(named, size_t(length));
        const size_t slash = target.rfind('/');
        // A relative link names a file beside the link.
        target = next.starts_with('/') || slash == std::string::npos ? std::string(next)
                                                                     : target.substr(0, slash + 1) + std::string(next);
    }
    return ELOOP;
}

}  // namespace

const OutputSystemCalls& systemOutputCalls() { return systemCalls; }
void setOutputSystemCallsForTests(const OutputSystemCalls* replacement) { calls = replacement ? replacement : &systemCalls; }

DurableWrites::DurableWrites() : previous_(durableWrites) { durableWrites = true; }
DurableWrites::~DurableWrites() { durableWrites = previous_; }

WritesInFolder::WritesInFolder(int descriptor) : previous_(writesFolder) { writesFolder = descriptor; }
WritesInFolder::~WritesInFolder() { writesFolder = previous_; }

WritesToDescriptor::WritesToDescriptor(int descriptor) : previous_(writesDescriptor) {
    writesDescriptor = descriptor;
    writesReaderGone = false;
}
WritesToDescriptor::~WritesToDescriptor() { writesDescriptor = previous_; }
bool WritesToDescriptor::readerGone() const { return writesReaderGone; }

OutputFile::~OutputFile() { discard(); }

int32_t OutputFile::open(const std::string& path) {
    discard();
    failure_ = 0;
    committed_ = false;
    buffer_.clear();
    folder_ = writesFolder;
    ownsDescriptor_ = writesDescriptor < 0;
    if (!ownsDescriptor_) {
        // Straight to the stream: there is no file to protect, and nothing to leave behind.
        target_.clear();
        descriptor_ = writesDescriptor;
        return 0;
    }
    try {
        if (const int32_t failure = followLinks(path, target_); failure != 0) return failure_ = failure;
        struct stat old {};
        // Within a folder descriptor a link at the name is looked at, not through.
        const int statFlags = folder_ != AT_FDCWD ? AT_SYMLINK_NOFOLLOW : 0;
        const bool exists = ::fstatat(folder_, target_.c_str(), &old, statFlags) == 0 && !S_ISLNK(old.st_mode);
        if (exists && S_ISDIR(old.st_mode)) return failure_ = EISDIR;
        // The rename needs only the folder's permission: a file the user may not write (read-only,
        // or another user's) is refused as writing into it would be.
        if (exists && S_ISREG(old.st_mode) && ::faccessat(folder_, target_.c_str(), W_OK, AT_EACCESS) != 0)
            return failure_ = errno;
        if (exists && !S_ISREG(old.st_mode)) {
            // Without O_NONBLOCK, a named pipe that nobody reads would hold the open forever;
            // it is refused (ENXIO) instead, and the writes that follow block as usual.
            descriptor_ = calls->openat(folder_, target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0);
            if (descriptor_ < 0) return failure_ = errno;
            const int flags = fcntl(descriptor_, F_GETFL);
            if (flags != -1) fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK);
            return 0;
        }
        const size_t slash = target_.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
        const std::string name = target_.substr(slash == std::string::npos ? 0 : slash + 1);
        for (int attempt = 0; attempt < creationAttempts; ++attempt) {
            temporary_ = folder + "." + name.substr(0, longestKeptName) + "." + randomSuffix();
            // 0666 less the umask, as for any new file; an existing target's bits follow below.
            descriptor_ = calls->openat(folder_, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (descriptor_ >= 0 || errno != EEXIST) break;
        }
        if (descriptor_ < 0) {
            failure_ = errno;
            temporary_.clear();
            return failure_;
        }
        removalSlot_ = rememberForRemoval(folder_, temporary_);
        if (exists) {
            // Owner first: a change of owner clears the set-id bits that the mode then restores.
            // Either may be refused (a user cannot give a file away); the file is written anyway.
            const bool ownedAlready = old.st_uid == geteuid() && old.st_gid == getegid();
            if (!ownedAlready && calls->fchown(descriptor_, old.st_uid, old.st_gid) != 0) {
                // kept as created
            }
            calls->fchmod(descriptor_, old.st_mode & 07777);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        discard();
        return failure_ = ENOMEM;
    }
}

std::string& OutputFile::buffer() {
    if (buffer_.capacity() < bufferCapacity) {
        try {
            buffer_.reserve(bufferCapacity);
        } catch (const std::bad_alloc&) {
            // The buffer grows as the writer appends.
        }
    }
    return buffer_;
}

int32_t OutputFile::writeOut(std::string_view bytes) {
    if (failure_ != 0) return failure_;
    if (descriptor_ < 0) return failure_ = EBADF;
    while (!bytes.empty()) {
        const ssize_t written = calls->write(descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EPIPE && !ownsDescriptor_) writesReaderGone = true;
        if (written <= 0) return failure_ = written < 0 && errno != 0 ? errno : ENOSPC;
        bytes.remove_prefix(size_t(written));
    }
    return 0;
}

int32_t OutputFile::flush() {
    const int32_t result = writeOut(buffer_);
    buffer_.clear();  // the capacity stays for the next round
    return result;
}

int32_t OutputFile::flushIfFull() {
    if (failure_ != 0) return failure_;
    return buffer_.size() >= bufferCapacity ? flush() : 0;
}

int32_t OutputFile::append(std::string_view bytes) {
    if (failure_ != 0) return failure_;
    if (bytes.size() < bufferCapacity - std::min(buffer_.size(), bufferCapacity)) {
        try {
            buffer_.append(bytes);
            return 0;
        } catch (const std::bad_alloc&) {
            // written straight through below
        }
    }
    if (flush() != 0) return failure_;
    return writeOut(bytes);
}

int32_t OutputFile::commit() {
    if (committed_) return 0;
    flush();
    if (!ownsDescriptor_) {
        // The stream stays open for whatever follows; its bytes are out of the program.
        descriptor_ = -1;
        if (failure_ != 0) return failure_;
        committed_ = true;
        return 0;
    }
    if (descriptor_ >= 0) {
        if (durableWrites && failure_ == 0 && !temporary_.empty() && calls->fsync(descriptor_) != 0 && !cannotFlush(errno))
            failure_ = errno;
        // close() reports the failures that a file system defers to it (quotas, NFS).
        if (::close(descriptor_) != 0 && failure_ == 0) failure_ = errno;
        descriptor_ = -1;
    } else if (failure_ == 0) {
        failure_ = EBADF;
    }
    if (failure_ == 0 && !temporary_.empty() && calls->renameat(folder_, temporary_.c_str(), folder_, target_.c_str()) != 0) {
        const int refusal = errno;
        failure_ = renameRefusedOverFile(refusal) ? replaceThroughAside(refusal) : refusal;
    }
    if (failure_ != 0) {
        discard();
        return failure_;
    }
    temporary_.clear();
    forgetRemoval(removalSlot_);
    removalSlot_ = -1;
    committed_ = true;
    // The file is in place; a folder that cannot be flushed is said all the same.
    if (durableWrites) return syncFolderOf(folder_, target_);
    return 0;
}

bool OutputFile::renameRefusedOverFile(int error) const {
    struct stat old {};
    const bool refusal = error == EEXIST || error == EOPNOTSUPP || error == ENOSYS || error == EPERM || error == EBUSY;
    return refusal && ::fstatat(folder_, target_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
}

int32_t OutputFile::replaceThroughAside(int refusal) {
    try {
        const size_t slash = target_.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
        const std::string aside = folder + "." + target_.substr(folder.size()).substr(0, longestKeptName) + "." + randomSuffix();
        // An interruption between the renames would leave the old file under its hidden name
        // only: the signals that end the program wait until both are done.
        sigset_t ending, previous;
        sigemptyset(&ending);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
        pthread_sigmask(SIG_BLOCK, &ending, &previous);
        const int32_t result = replaceAside({
            [&] { return calls->renameat(folder_, target_.c_str(), folder_, aside.c_str()) == 0 ? 0 : refusal; },
            [&] { return calls->renameat(folder_, temporary_.c_str(), folder_, target_.c_str()) == 0 ? 0 : errno; },
            [&] { return calls->renameat(folder_, aside.c_str(), folder_, target_.c_str()) == 0 ? 0 : errno; },
            [&] { return calls->unlinkat(folder_, aside.c_str(), 0) == 0 ? 0 : errno; },
        });
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return result;
    } catch (const std::bad_alloc&) {
        return refusal;
    }
}

int32_t replaceAside(const AsideReplacement& steps) {
    if (const int32_t failure = steps.oldAside(); failure != 0) return failure;
    if (const int32_t failure = steps.newIn(); failure != 0) {
        steps.oldBack();
        return failure;
    }
    // The new file is in place; an old one the system keeps stays under its hidden name.
    steps.removeOld();
    return 0;
}

void OutputFile::discard() {
    if (descriptor_ >= 0 && ownsDescriptor_) ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.empty()) calls->unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
    forgetRemoval(removalSlot_);
    removalSlot_ = -1;
}

int32_t writeWholeFile(const std::string& path, std::string_view bytes) {
    OutputFile output;
    if (const int32_t failure = output.open(path); failure != 0) return failure;
    output.append(bytes);
    return output.commit();
}

}  // namespace mirovan
