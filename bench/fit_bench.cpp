// A million-waypoint route written as a FIT course and read back, beside the same route
// written as a TomTom itinerary and read back: the FIT round trip should stay within twice
// the itn one. Every waypoint is named, so the FIT file also holds a million course points.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_support.h"
#include "core/format_registry.h"
#include "formats/binary/fit.h"
#include "formats/text/tomtom.h"

namespace mirovan::bench {
namespace {

constexpr int32_t routeSize = 1000000;

void roundTrip(benchmark::State& state, const char* extension, FormatWriter write) {
    Itinerary route;
    makeRoute(route, routeSize);
    const std::string path = scratchPath(std::string("round-trip.") + extension);
    Itinerary loaded;
    for (auto _ : state) {
        if (write(path, route, 0) != 0) state.SkipWithError("the write failed");
        DispatchResult result = loadFile(path, loaded);
        benchmark::DoNotOptimize(result);
        if (loaded.count() != routeSize) state.SkipWithError("wrong waypoint count");
    }
    state.SetItemsProcessed(state.iterations() * routeSize);
    std::remove(path.c_str());
}

void roundTripFitMillion(benchmark::State& state) { roundTrip(state, "fit", writeFit); }
BENCHMARK(roundTripFitMillion)->Unit(benchmark::kMillisecond);

void roundTripTomTomMillion(benchmark::State& state) { roundTrip(state, "itn", writeTomTom); }
BENCHMARK(roundTripTomTomMillion)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
