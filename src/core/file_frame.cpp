#include "core/file_frame.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>
#include <fcntl.h>
#include <string.h>  // memrchr
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_names.h"
#include "core/numbers.h"

namespace mirovan {
namespace {

thread_local std::string lastFailureReason;

class Descriptor {
public:
    explicit Descriptor(int value) : value_(value) {}
    ~Descriptor() {
        if (value_ >= 0) ::close(value_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return value_; }
    int release() { return std::exchange(value_, -1); }

private:
    int value_;
};

bool refuse(int* error, int value) {
    if (error) *error = value;
    return false;
}

// Opens a regular file for reading: its descriptor and status, or -1 with `error` set.
int openRegularFile(const std::string& path, struct stat& status, int* error) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; it is refused below.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    int failure = 0;
    if (file.get() < 0 || fstat(file.get(), &status) != 0) failure = errno;
    else if (!S_ISREG(status.st_mode)) failure = S_ISDIR(status.st_mode) ? EISDIR : 0;
    else return file.release();
    refuse(error, failure);
    return -1;
}

// What the frame does once the parse accepted the file.
void finishRead(const std::string& path, Itinerary& itinerary, AfterParse after, RouteNaming naming) {
    if (naming == RouteNaming::afterFileTitle && !itinerary.isEmpty() && itinerary.nameLength() == 0)
        itinerary.setName(routeNameFromPath(path));
    if (after == AfterParse::normalise) itinerary.normalise(false);
    if (after == AfterParse::normaliseDropping) itinerary.normalise(true);
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& bytes, int* error) {
    bytes.clear();
    if (error) *error = 0;
    struct stat status {};
    Descriptor file(openRegularFile(path, status, error));
    if (file.get() < 0) return false;
    // The size is only a hint: the file may shrink or grow while it is read, and what read(2)
    // returns up to the end is what the file held.
    size_t capacity = status.st_size > 0 ? size_t(status.st_size) : 0;
    try {
        bytes.resize(capacity + 1);  // one byte more, so that the end is seen without a second pass
        size_t filled = 0;
        for (;;) {
            if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
            ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
            if (got < 0) {
                if (errno == EINTR) continue;
                const int failure = errno;
                bytes.clear();
                return refuse(error, failure);
            }
            if (got == 0) break;
            filled += size_t(got);
        }
        bytes.resize(filled);
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return refuse(error, ENOMEM);
    }
    return !bytes.empty() || refuse(error, 0);
}

int32_t readFileWith(const std::string& path, Itinerary& itinerary, ParseBytes parse, AfterParse after,
                     RouteNaming naming) {
    std::string bytes;
    int error = 0;
    if (!readWholeFile(path, bytes, &error)) {
        if (error != 0) setFailureReason(std::strerror(error));
        return 1;
    }
    const int32_t status = parse(bytes, itinerary);
    if (status != 0) return status;
    finishRead(path, itinerary, after, naming);
    return 0;
}

FileInPieces::~FileInPieces() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool FileInPieces::identify(Identity& identity) const {
    struct stat status {};
    if (fstat(descriptor_, &status) != 0) return false;
    identity = {uint64_t(status.st_size), status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_ctim.tv_sec,
                status.st_ctim.tv_nsec};
    return true;
}

bool FileInPieces::open(const std::string& path, int* error) {
    if (error) *error = 0;
    struct stat status {};
    descriptor_ = openRegularFile(path, status, error);
    return descriptor_ >= 0 && identify(opened_);
}

bool FileInPieces::pass(const std::function<bool(std::string_view piece)>& onPiece, char cut) {
    error_ = 0;
    uint64_t offset = 0;
    size_t carried = 0;  // bytes after the last cut, at the front of the buffer
    try {
        for (;;) {
            // Room for a piece after the carried bytes; it grows only for a run longer than a piece.
            if (buffer_.size() < carried + pieceSize_) buffer_.resize(std::max(carried + pieceSize_, 2 * pieceSize_));
            const ssize_t got = ::pread(descriptor_, buffer_.data() + carried, pieceSize_, off_t(offset));
            if (got < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                return false;
            }
            if (got == 0) break;
            offset += uint64_t(got);
            const size_t filled = carried + size_t(got);
            // The carried bytes hold no cut: only the new ones are searched.
            const void* last = ::memrchr(buffer_.data() + carried, cut, size_t(got));
            if (!last) {
                carried = filled;
                continue;
            }
            const size_t pieceEnd = size_t(static_cast<const char*>(last) - buffer_.data()) + 1;
            if (!onPiece(std::string_view(buffer_.data(), pieceEnd))) return false;
            carried = filled - pieceEnd;
            std::memmove(buffer_.data(), buffer_.data() + pieceEnd, carried);
        }
    } catch (const std::bad_alloc&) {
        error_ = ENOMEM;
        return false;
    }
    if (carried > 0 && !onPiece(std::string_view(buffer_.data(), carried))) return false;
    if (wholePasses_++ == 0) firstPassBytes_ = offset;
    passesAgree_ = passesAgree_ && offset == firstPassBytes_;
    lastPassBytes_ = offset;
    return true;
}

bool FileInPieces::unchanged() const {
    Identity now;
    return passesAgree_ && identify(now) && now == opened_;
}

int32_t readFileInPieces(const std::string& path, Itinerary& itinerary, const ParsePieces& parse,
                         ParseBytes parseWhole, AfterParse after, RouteNaming naming, size_t pieceSize) {
    FileInPieces file(pieceSize);
    int error = 0;
    if (!file.open(path, &error)) {
        if (error != 0) setFailureReason(std::strerror(error));
        return 1;
    }
    const int32_t status = parse(file, itinerary);
    if (file.error() != 0) {
        setFailureReason(std::strerror(file.error()));
        return 1;
    }
    if (!file.unchanged()) {
        itinerary.clear();
        return readFileWith(path, itinerary, parseWhole, after, naming);
    }
    if (status != 0) return status;
    if (file.bytesRead() == 0) return 1;  // an empty file, as readWholeFile refuses it
    finishRead(path, itinerary, after, naming);
    return 0;
}

void setFailureReason(std::string reason) { lastFailureReason = std::move(reason); }

std::string takeFailureReason() { return std::exchange(lastFailureReason, std::string()); }

void setReasonAtByte(TextId id, size_t offset) {
    const char separator = currentLanguage() == Language::French ? ' ' : ',';
    setFailureReason(textWith(id, groupedDigits(offset, separator)));
}

}  // namespace mirovan
