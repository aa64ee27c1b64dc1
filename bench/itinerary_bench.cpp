// Editing large itineraries: the comment block must keep replacements, drops and reversals
// linear (the time per waypoint stays flat from 10k to 1M).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

#include "bench_support.h"
#include "core/itinerary.h"

namespace mirovan::bench {
namespace {

// Every comment replaced by a longer one, twice: the old bytes pile up until a compaction.
void replaceEveryComment(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    Itinerary route;
    makeRoute(route, n);
    std::string comment;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            for (int32_t i = 0; i < n; ++i) {
                comment = "Replaced stop number ";
                comment += std::to_string(i);
                route.setComment(i, comment.data(), comment.size());
            }
        }
        benchmark::DoNotOptimize(route.commentAt(n - 1));
    }
    state.SetItemsProcessed(state.iterations() * n * 2);
    state.SetComplexityN(n);
}
BENCHMARK(replaceEveryComment)->RangeMultiplier(4)->Range(10000, 4000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Half of the points at 0,0, dropped by one normalise; then the route reversed.
void dropUnplacedAndInvert(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Itinerary route;
        makeRoute(route, n);
        for (int32_t i = 0; i < n; i += 2) {
            route.setLongitude(i, 0.0f);
            route.setLatitude(i, 0.0f);
        }
        state.ResumeTiming();
        route.normalise(true);
        route.invert();
        benchmark::DoNotOptimize(route.count());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(dropUnplacedAndInvert)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// What a route of n waypoints holds in memory, as a reader fills it (one append at a time, no
// reserve), without columns (0), with heights and times (1): the heap's bytes per waypoint
// once it is filled (counter bytesPerWaypoint), comments "Stop N" as in the itn benchmark.
void routeMemory(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    const bool columns = state.range(1) != 0;
    double perWaypoint = 0;
    for (auto _ : state) {
        const struct mallinfo2 before = mallinfo2();
        {
            Itinerary route;
            std::string comment;
            for (int32_t i = 0; i < n; ++i) {
                const int32_t at = route.append();
                route.setLongitude(at, -4.0f + float(i % 10000) * 0.0011f);
                route.setLatitude(at, 43.0f + float(i / 10000) * 0.05f);
                comment = "Stop " + std::to_string(i);
                route.setComment(at, comment.data(), comment.size());
                if (columns) {
                    route.setHeight(at, 100.0 + double(i % 1000) * 0.1);
                    route.setTime(at, 1714557600000 + int64_t(i) * 1000);
                }
            }
            const struct mallinfo2 after = mallinfo2();
            perWaypoint = double((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd)) / double(n);
            benchmark::DoNotOptimize(route.count());
        }
    }
    state.counters["bytesPerWaypoint"] = perWaypoint;
}
BENCHMARK(routeMemory)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace mirovan::bench
