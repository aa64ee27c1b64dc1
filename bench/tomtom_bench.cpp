// Reading and writing a TomTom itinerary of a million waypoints.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_support.h"
#include "core/format_registry.h"
#include "formats/text/tomtom.h"

namespace mirovan::bench {
namespace {

// Each benchmark builds its route and scratch path before the timed loop and deletes its files
// after it, so the loop times file work alone.
constexpr int32_t routeSize = 1000000;

void writeTomTomMillion(benchmark::State& state) {
    Itinerary route;
    makeRoute(route, routeSize);
    const std::string path = scratchPath("write.itn");
    for (auto _ : state) benchmark::DoNotOptimize(writeTomTom(path, route, 0));
    state.SetItemsProcessed(state.iterations() * routeSize);
    std::remove(path.c_str());
}
BENCHMARK(writeTomTomMillion)->Unit(benchmark::kMillisecond);

void readTomTomMillion(benchmark::State& state) {
    Itinerary route;
    makeRoute(route, routeSize);
    const std::string path = scratchPath("read.itn");
    // Written once, untimed; the limit of 0 must leave the whole route in this one file, or the
    // count check below fails.
    writeTomTom(path, route, 0);
    // Reused by every pass, so a load that appended would show 2,000,000 waypoints on the second.
    Itinerary loaded;
    for (auto _ : state) {
        DispatchResult result = loadFile(path, loaded);
        benchmark::DoNotOptimize(result);
        if (loaded.count() != routeSize) state.SkipWithError("wrong waypoint count");
    }
    state.SetItemsProcessed(state.iterations() * routeSize);
    std::remove(path.c_str());
}
BENCHMARK(readTomTomMillion)->Unit(benchmark::kMillisecond);

void splitTomTomHundredThousand(benchmark::State& state) {
    Itinerary route;
    makeRoute(route, 100000);
    const std::string path = scratchPath("split.itn");
    for (auto _ : state) benchmark::DoNotOptimize(writeTomTom(path, route, 48));
    state.SetItemsProcessed(state.iterations() * 100000);
    // Parts hold up to 48 waypoints, but the bound counts 47 each, leaving room for one shared
    // between neighbours: 100000 / 47 + 1 = 2128 names to delete.
    for (int part = 1; part <= 100000 / 47 + 1; ++part) std::remove(tomTomPartPath(path, part).c_str());
}
BENCHMARK(splitTomTomHundredThousand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
