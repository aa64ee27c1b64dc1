// A million-waypoint route written and read back as GeoJSON and as KMZ, beside the same route
// through a TomTom itinerary, the line format every other is measured against. The route of
// bench_support names every waypoint, so GeoJSON writes a Point Feature for each; the "Line"
// runs drop the names, leaving the LineString alone.
#include <benchmark/benchmark.h>
#include <simdjson.h>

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

// The million-waypoint route written as GeoJSON, for the runs that only read.
std::string writtenGeoJson(benchmark::State& state, const char* name, void (*make)(Itinerary&, int32_t)) {
    Itinerary route;
    make(route, routeSize);
    const std::string path = scratchPath(name);
    if (writeGeoJson(path, route, 0) != 0) state.SkipWithError("write failed");
    return path;
}

// Reading alone, from the file the writer made.
void readOnly(benchmark::State& state, const char* name, void (*make)(Itinerary&, int32_t)) {
    const std::string path = writtenGeoJson(state, name, make);
    Itinerary loaded;
    for (auto _ : state) {
        const DispatchResult result = loadFile(path, loaded);
        benchmark::DoNotOptimize(result);
        if (loaded.count() != routeSize) state.SkipWithError("wrong waypoint count");
    }
    state.SetItemsProcessed(state.iterations() * routeSize);
    std::remove(path.c_str());
}

void readGeoJsonMillion(benchmark::State& state) { readOnly(state, "read.geojson", named); }
BENCHMARK(readGeoJsonMillion)->Unit(benchmark::kMillisecond);

void readGeoJsonLineMillion(benchmark::State& state) { readOnly(state, "read-line.geojson", unnamed); }
BENCHMARK(readGeoJsonLineMillion)->Unit(benchmark::kMillisecond);

// The floor of a GeoJSON read: simdjson's On-Demand API on its own, loading the same file into
// its padded buffer and walking every value once (each number read as a double, each string
// and key unescaped), with nothing kept.
size_t walkValue(simdjson::ondemand::value value) {
    namespace ondemand = simdjson::ondemand;
    ondemand::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS) return 0;
    size_t seen = 1;
    switch (type) {
    case ondemand::json_type::array:
        for (auto item : value.get_array()) {
            ondemand::value inner;
            if (item.get(inner) == simdjson::SUCCESS) seen += walkValue(inner);
        }
        break;
    case ondemand::json_type::object:
        for (auto member : value.get_object()) {
            ondemand::field field;
            if (std::move(member).get(field) != simdjson::SUCCESS) break;
            std::string_view key;
            if (field.unescaped_key().get(key) == simdjson::SUCCESS) seen += key.size();
            seen += walkValue(field.value());
        }
        break;
    case ondemand::json_type::number: {
        double number = 0;
        seen += value.get_double().get(number) == simdjson::SUCCESS && number > 0.0;
        break;
    }
    case ondemand::json_type::string: {
        std::string_view text;
        if (value.get_string().get(text) == simdjson::SUCCESS) seen += text.size();
        break;
    }
    default: seen += value.is_null().value_unsafe(); break;
    }
    return seen;
}

// `parserPerFile`: a parser made for each file, as a program that reads one file makes it (its
// buffers, four bytes for each byte of the file, are then mapped and touched afresh); else one
// parser kept for every iteration, which keeps those pages from the first one on.
void simdjsonWalk(benchmark::State& state, const char* name, void (*make)(Itinerary&, int32_t), bool parserPerFile) {
    const std::string path = writtenGeoJson(state, name, make);
    simdjson::ondemand::parser kept;
    for (auto _ : state) {
        simdjson::ondemand::parser own;
        simdjson::ondemand::parser& parser = parserPerFile ? own : kept;
        simdjson::padded_string file;
        if (simdjson::padded_string::load(path).get(file) != simdjson::SUCCESS) state.SkipWithError("not loaded");
        simdjson::ondemand::document document;
        if (parser.iterate(file).get(document) != simdjson::SUCCESS) state.SkipWithError("not JSON");
        simdjson::ondemand::value root;
        if (document.get_value().get(root) != simdjson::SUCCESS) state.SkipWithError("no value");
        benchmark::DoNotOptimize(walkValue(root));
    }
    state.SetItemsProcessed(state.iterations() * routeSize);
    std::remove(path.c_str());
}

void simdjsonWalkMillion(benchmark::State& state) { simdjsonWalk(state, "walk.geojson", named, false); }
BENCHMARK(simdjsonWalkMillion)->Unit(benchmark::kMillisecond);

void simdjsonWalkLineMillion(benchmark::State& state) { simdjsonWalk(state, "walk-line.geojson", unnamed, false); }
BENCHMARK(simdjsonWalkLineMillion)->Unit(benchmark::kMillisecond);

void simdjsonWalkOneParserEachMillion(benchmark::State& state) { simdjsonWalk(state, "walk.geojson", named, true); }
BENCHMARK(simdjsonWalkOneParserEachMillion)->Unit(benchmark::kMillisecond);

void simdjsonWalkOneParserEachLineMillion(benchmark::State& state) {
    simdjsonWalk(state, "walk-line.geojson", unnamed, true);
}
BENCHMARK(simdjsonWalkOneParserEachLineMillion)->Unit(benchmark::kMillisecond);

// A KML document of a million named Placemarks is some 220 MB, inflated into the KML reader as
// it is read.
void roundTripKmzMillion(benchmark::State& state) { roundTrip(state, writeKmz, "round.kmz", named); }
BENCHMARK(roundTripKmzMillion)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
