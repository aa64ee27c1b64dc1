// A million-waypoint route written and read back as GeoJSON and as KMZ, beside the same route
// through a TomTom itinerary, the line format every other is measured against. The route of
// bench_support names every waypoint, so GeoJSON writes a Point Feature for each; the "Line"
// runs drop the names, leaving the LineString alone.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_support.h"
#include "core/format_registry.h"
#include "formats/archive/kmz.h"
#include "formats/text/geojson.h"
#include "formats/text/tomtom.h"

namespace mirovan::bench {
namespace {

constexpr int32_t routeSize = 1000000;

void named(Itinerary& route, int32_t size) { makeRoute(route, size); }

void unnamed(Itinerary& route, int32_t size) {
    makeRoute(route, size);
    for (int32_t i = 0; i < route.count(); ++i) route.clearComment(i);
}

void roundTrip(benchmark::State& state, FormatWriter writer, const char* name, void (*make)(Itinerary&, int32_t),
               int32_t size = routeSize) {
    Itinerary route, loaded;
    make(route, size);
    const std::string path = scratchPath(name);
    for (auto _ : state) {
        if (writer(path, route, 0) != 0) state.SkipWithError("write failed");
        const DispatchResult result = loadFile(path, loaded);
        benchmark::DoNotOptimize(result);
        if (loaded.count() != size) state.SkipWithError("wrong waypoint count");
    }
    state.SetItemsProcessed(state.iterations() * size);
    std::remove(path.c_str());
}

void roundTripTomTomMillion(benchmark::State& state) { roundTrip(state, writeTomTom, "round.itn", named); }
BENCHMARK(roundTripTomTomMillion)->Unit(benchmark::kMillisecond);

void roundTripGeoJsonMillion(benchmark::State& state) { roundTrip(state, writeGeoJson, "round.geojson", named); }
BENCHMARK(roundTripGeoJsonMillion)->Unit(benchmark::kMillisecond);

void roundTripGeoJsonLineMillion(benchmark::State& state) { roundTrip(state, writeGeoJson, "line.geojson", unnamed); }
BENCHMARK(roundTripGeoJsonLineMillion)->Unit(benchmark::kMillisecond);

// A KML document of a million named Placemarks is some 220 MB, inflated into the KML reader as
// it is read.
void roundTripKmzMillion(benchmark::State& state) { roundTrip(state, writeKmz, "round.kmz", named); }
BENCHMARK(roundTripKmzMillion)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
