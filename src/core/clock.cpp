#include "core/clock.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace mirovan {

std::time_t currentTime() {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        long long seconds = 0;
        const char* end = epoch + std::strlen(epoch);
        auto [stop, error] = std::from_chars(epoch, end, seconds);
        if (error == std::errc() && stop == end && stop != epoch) return std::time_t(seconds);
    }
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

std::tm currentUtcTime() {
    std::time_t now = currentTime();
    std::tm result{};
    gmtime_r(&now, &result);
    return result;
}

std::tm currentLocalTime() {
    std::time_t now = currentTime();
    std::tm result{};
    localtime_r(&now, &result);
    return result;
}

}  // namespace mirovan
