// Editing large itineraries: the comment block must keep replacements, drops and reversals
// linear (the time per waypoint stays flat from 10k to 1M).
#include <benchmark/benchmark.h>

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

}  // namespace
}  // namespace mirovan::bench
