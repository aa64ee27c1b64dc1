#include "core/file_frame.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_names.h"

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

private:
    int value_;
};

bool refuse(int* error, int value) {
    if (error) *error = value;
    return false;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& bytes, int* error) {
    bytes.clear();
    if (error) *error = 0;
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; it is refused below.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return refuse(error, errno);
    struct stat status {};
    if (fstat(file.get(), &status) != 0) return refuse(error, errno);
    if (!S_ISREG(status.st_mode)) return refuse(error, S_ISDIR(status.st_mode) ? EISDIR : 0);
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
        if (error != 0) setReadFailureReason(std::strerror(error));
        return 1;
    }
    const int32_t status = parse(bytes, itinerary);
    if (status != 0) return status;
    if (naming == RouteNaming::afterFileTitle && !itinerary.isEmpty() && itinerary.nameLength() == 0)
        itinerary.setName(fileTitleCopy(path));
    if (after == AfterParse::normalise) itinerary.normalise(false);
    if (after == AfterParse::normaliseDropping) itinerary.normalise(true);
    return 0;
}

void setReadFailureReason(std::string reason) { lastFailureReason = std::move(reason); }

std::string takeReadFailureReason() { return std::exchange(lastFailureReason, std::string()); }

}  // namespace mirovan
