// The comparison with gpsbabel's simplify filter, for bench/simplify_vs_gpsbabel.sh.
//   mirovan_simplify_compare table FOLDER POINTS
//       largest shape error of both choices, for four shapes and four budgets
//   mirovan_simplify_compare time SHAPE POINTS BUDGET [FOLDER]
//       time and memory of chooseWaypoints on one shape; with FOLDER, also writes the shape
//       there as shape.gpx for gpsbabel
// Every error is measured by largestShapeErrorMetres, for both programs.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "core/format_registry.h"
#include "core/output_file.h"
#include "core/simplify.h"
#include "core/simplify_peer.h"
#include "support/test_support.h"

// Heap bytes in use and their peak, to tell the memory of the simplification itself.
namespace {
std::atomic<size_t> heapInUse{0}, heapPeak{0};
}  // namespace

void* operator new(size_t size) {
    void* block = std::malloc(size + 16);
    if (!block) throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    const size_t now = heapInUse += size;
    size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    void* block = static_cast<char*>(p) - 16;
    heapInUse -= *static_cast<size_t*>(block);
    std::free(block);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace mirovan {
namespace {

bool makeShape(const std::string& name, Itinerary& route, int32_t points, const std::string& folder) {
    route.reserve(size_t(points));
    if (name == "road") {
        peer::makeRecordedRoad(route, points);
    } else if (name == "spiral") {
        peer::makeSpiral(route, points, std::getenv("TURNS") ? std::atoi(std::getenv("TURNS")) : std::max(8, points / 1000));
    } else if (name == "zigzag") {
        peer::makeZigZag(route, points);
    } else if (name == "random") {
        // gpsbabel's random waypoints over the whole globe, joined into one track.
        const std::string made = folder + "/random.gpx";
        if (test::runProgram(test::gpsbabelPath(), {"-i", "random,points=" + std::to_string(points) + ",seed=7", "-f", "-",
                                                    "-x", "transform,trk=wpt,del", "-o", "gpx", "-F", made})
                .status != 0)
            return false;
        return loadFile(made, route).result == 0 && route.count() > 2;
    } else {
        return false;
    }
    return true;
}

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int table(const std::string& folder, int32_t points) {
    std::printf("| shape | points | N | mirovan error m | gpsbabel error m | ratio |\n|---|---|---|---|---|---|\n");
    int atMost = 0, cases = 0;
    double worstRatio = 0;
    for (const char* name : {"road", "spiral", "zigzag", "random"}) {
        Itinerary made;
        if (!makeShape(name, made, points, folder)) {
            std::fprintf(stderr, "compare: cannot make the %s shape\n", name);
            return 1;
        }
        // Both read the same file, so both see the same six-decimal coordinates.
        const std::string input = folder + "/" + name + ".gpx";
        const std::string output = folder + "/" + name + "-simplified.gpx";
        writeWholeFile(input, peer::trackDocument(made));
        Itinerary route;
        if (loadFile(input, route).result != 0) return 1;
        for (int32_t count : {16, 48, 255, 1000}) {
            const std::vector<int32_t> theirs = peer::gpsbabelChoice(route, input, output, count);
            if (theirs.empty()) {
                std::fprintf(stderr, "compare: gpsbabel failed on %s, N = %d\n", name, count);
                return 1;
            }
            const double theirError = largestShapeErrorMetres(route, theirs);
            const double ourError = largestShapeErrorMetres(route, chooseWaypoints(route, {count, 0}).kept);
            const double ratio = theirError > 0 ? ourError / theirError : (ourError > 0 ? 99.0 : 1.0);
            std::printf("| %s | %d | %d | %.1f | %.1f | %.3f |\n", name, route.count(), count, ourError, theirError,
                        ratio);
            atMost += ourError <= theirError ? 1 : 0;
            worstRatio = std::max(worstRatio, ratio);
            ++cases;
        }
    }
    std::printf("\nmirovan at most gpsbabel in %d of %d cases; largest ratio %.3f\n", atMost, cases, worstRatio);
    return 0;
}

int time(const std::string& shape, int32_t points, int32_t budget, const std::string& folder) {
    Itinerary route;
    if (!makeShape(shape, route, points, folder.empty() ? "/tmp" : folder)) return 1;
    if (!folder.empty()) writeWholeFile(folder + "/shape.gpx", peer::trackDocument(route));
    const long residentBefore = peakResidentKilobytes();
    const size_t heapBefore = heapInUse.load();
    heapPeak = heapBefore;
    const auto start = std::chrono::steady_clock::now();
    SimplifyOutcome outcome = chooseWaypoints(route, {budget, 0});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto keepStart = std::chrono::steady_clock::now();
    keepWaypoints(route, outcome);
    const double keepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - keepStart).count();
    const double extraBytes = double(heapPeak.load() - heapBefore);
    std::printf("%s, %d points -> %zu: chooseWaypoints %.3f s, keepWaypoints %.4f s, largest error %.1f m, "
                "peak heap beyond the itinerary %.1f bytes a point, peak RSS growth %ld KB\n",
                shape.c_str(), points, outcome.kept.size(), seconds, keepSeconds, outcome.largestErrorMetres,
                extraBytes / points, peakResidentKilobytes() - residentBefore);
    return 0;
}

}  // namespace
}  // namespace mirovan

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "table" && argc == 4) return mirovan::table(argv[2], std::atoi(argv[3]));
    if (mode == "time" && (argc == 5 || argc == 6))
        return mirovan::time(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argc == 6 ? argv[5] : "");
    std::fprintf(stderr, "usage: mirovan_simplify_compare table FOLDER POINTS\n"
                         "       mirovan_simplify_compare time road|spiral|zigzag|random POINTS BUDGET [FOLDER]\n");
    return 2;
}
