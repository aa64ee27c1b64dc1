#include "core/output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace mirovan {

int32_t writeWholeFile(const std::string& path, std::string_view bytes) {
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) return errno ? errno : 1;
    int32_t result = 0;
    while (!bytes.empty()) {
        ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            result = errno ? errno : 1;
            break;
        }
        bytes.remove_prefix(size_t(written));
    }
    if (::close(descriptor) != 0 && result == 0) result = errno ? errno : 1;
    return result;
}

}  // namespace mirovan
