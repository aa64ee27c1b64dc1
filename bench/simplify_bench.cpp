// Simplifying a million points: a recorded road and a spiral of a thousand turns (the worst
// case of plain Douglas-Peucker, where every split cuts off one turn), down to 255 waypoints
// and to 10,000. bench/simplify_vs_gpsbabel.sh prints the same times next to gpsbabel's.
#include <benchmark/benchmark.h>

#include "core/simplify.h"
#include "core/simplify_peer.h"

namespace mirovan::bench {
namespace {

constexpr int32_t millionPoints = 1000000;

void simplifyMillion(benchmark::State& state, bool spiral) {
    Itinerary route;
    route.reserve(millionPoints);
    if (spiral)
        peer::makeSpiral(route, millionPoints, 1000);
    else
        peer::makeRecordedRoad(route, millionPoints);
    const SimplifyLimits limits{int32_t(state.range(0)), 0};
    for (auto _ : state) {
        SimplifyOutcome outcome = chooseWaypoints(route, limits);
        if (outcome.kept.size() != size_t(limits.maxWaypoints)) state.SkipWithError("budget not filled");
        benchmark::DoNotOptimize(outcome);
    }
    state.SetItemsProcessed(state.iterations() * millionPoints);
}
BENCHMARK_CAPTURE(simplifyMillion, road, false)->Arg(255)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(simplifyMillion, spiral, true)->Arg(255)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
