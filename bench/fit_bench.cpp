// A million-waypoint route written as a FIT course and read back, beside the same route
// written as a TomTom itinerary and read back: the FIT round trip should stay within twice
// the itn one. Every waypoint is named, so the FIT file also holds a million course points.
// The same route with a height and a time at every point, written and read back, written
// alone and read alone: within 1.5 times the round trip of the route without them.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_support.h"
#include "core/format_registry.h"
#include "formats/binary/fit.h"
#include "formats/text/tomtom.h"

namespace mirovan::bench {
namespace {

constexpr int32_t routeSize = 1000000;

void roundTrip(benchmark::State& state, const char* extension, FormatWriter write, void (*dress)(Itinerary&) = nullptr) {
    Itinerary route;
    makeRoute(route, routeSize);
    if (dress) dress(route);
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

// Heights between 100 and 840 m in centimetres, a point a second from 2026-07-01T06:30:00Z.
void addHeightsAndTimes(Itinerary& route) {
    for (int32_t i = 0; i < route.count(); ++i) {
        route.setHeight(i, 100.0 + double(i % 2000) * 0.37);
        route.setTime(i, 1782887400000 + int64_t(i) * 1000);
    }
}

void roundTripFitMillion(benchmark::State& state) { roundTrip(state, "fit", writeFit); }

void roundTripFitMillionWithHeightsAndTimes(benchmark::State& state) {
    roundTrip(state, "fit", writeFit, addHeightsAndTimes);
}
BENCHMARK(roundTripFitMillionWithHeightsAndTimes)->Unit(benchmark::kMillisecond);

void writeFitMillion(benchmark::State& state, bool extras) {
    Itinerary route;
    makeRoute(route, routeSize);
    if (extras) addHeightsAndTimes(route);
    const std::string path = scratchPath("write.fit");
    for (auto _ : state)
        if (writeFit(path, route, 0) != 0) state.SkipWithError("the write failed");
    state.SetItemsProcessed(state.iterations() * routeSize);
    std::remove(path.c_str());
}
void writeFitMillionPlain(benchmark::State& state) { writeFitMillion(state, false); }
void writeFitMillionWithHeightsAndTimes(benchmark::State& state) { writeFitMillion(state, true); }
BENCHMARK(writeFitMillionPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(writeFitMillionWithHeightsAndTimes)->Unit(benchmark::kMillisecond);

void readFitMillion(benchmark::State& state, bool extras) {
    Itinerary route;
    makeRoute(route, routeSize);
    if (extras) addHeightsAndTimes(route);
    const std::string path = scratchPath("read.fit");
    if (writeFit(path, route, 0) != 0) state.SkipWithError("the write failed");
    Itinerary loaded;
    for (auto _ : state) {
        DispatchResult result = loadFile(path, loaded);
        benchmark::DoNotOptimize(result);
        if (loaded.count() != routeSize || loaded.hasHeights() != extras) state.SkipWithError("wrong route read");
    }
    state.SetItemsProcessed(state.iterations() * routeSize);
    std::remove(path.c_str());
}
void readFitMillionPlain(benchmark::State& state) { readFitMillion(state, false); }
void readFitMillionWithHeightsAndTimes(benchmark::State& state) { readFitMillion(state, true); }
BENCHMARK(readFitMillionPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(readFitMillionWithHeightsAndTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(roundTripFitMillion)->Unit(benchmark::kMillisecond);

void roundTripTomTomMillion(benchmark::State& state) { roundTrip(state, "itn", writeTomTom); }
BENCHMARK(roundTripTomTomMillion)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
