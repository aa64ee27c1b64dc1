// Writing an AutoRoute journey from the embedded template and reading it back, for routes of
// ten thousand and of a hundred thousand waypoints (the cost should grow linearly).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "support/test_support.h"
#include "formats/journey/journey_reader.h"
#include "formats/journey/journey_writer.h"

namespace mirovan::bench {
namespace {

void writeJourneyRoute(benchmark::State& state) {
    const int32_t size = int32_t(state.range(0));
    Itinerary route;
    makeRoute(route, size);
    const std::string path = scratchPath("write.axe");
    for (auto _ : state) {
        if (writeJourneyFromTemplate(path, route, std::nullopt) != 0) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * size);
    std::remove(path.c_str());
}
BENCHMARK(writeJourneyRoute)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void readJourneyRoute(benchmark::State& state) {
    const int32_t size = int32_t(state.range(0));
    Itinerary route;
    makeRoute(route, size);
    const std::string path = scratchPath("read.axe");
    writeJourneyFromTemplate(path, route, std::nullopt);
    for (auto _ : state) {
        Itinerary loaded;
        benchmark::DoNotOptimize(test::readAs("autoroute", path, loaded));
        if (loaded.count() != size) state.SkipWithError("wrong waypoint count");
    }
    state.SetItemsProcessed(state.iterations() * size);
    std::remove(path.c_str());
}
BENCHMARK(readJourneyRoute)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
