#include "bench_support.h"

#include <filesystem>
#include <string>

namespace mirovan::bench {

void makeRoute(Itinerary& itinerary, int32_t n) {
    itinerary.clear();
    itinerary.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        int32_t at = itinerary.append();
        itinerary.setLongitude(at, -4.0f + float(i % 10000) * 0.0011f);
        itinerary.setLatitude(at, 43.0f + float(i / 10000) * 0.05f);
        std::string comment = "Point " + std::to_string(i);
        itinerary.setComment(at, comment.data(), comment.size());
    }
    itinerary.normalise(false);
    itinerary.setName("Benchmark");
}

std::string scratchPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("mirovan-bench-" + name)).string();
}

}  // namespace mirovan::bench
