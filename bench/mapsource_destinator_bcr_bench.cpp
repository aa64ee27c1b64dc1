// Reading large MapSource, Destinator and BCR files: a MapSource route of 100000 waypoints
// with road points between them (the route matching), and 100000-waypoint itineraries
// written and read back in the two other formats.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

#include "../tests/formats/binary/gdb_builder.h"
#include "bench_support.h"
#include "support/test_support.h"
#include "core/format_registry.h"
#include "formats/text/bcr.h"
#include "formats/binary/destinator.h"
#include "formats/binary/mapsource.h"

namespace mirovan::bench {
namespace {

constexpr int32_t waypointCount = 100000;

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Waypoints on a grid, then one route through all of them with two road points per leg.
std::string largeGdb() {
    test::GdbBuilder gdb(3);
    std::vector<test::GdbRoutePoint> points;
    auto at = [](int32_t i) { return test::GdbPosition{43.0 + (i / 1000) * 0.01, -4.0 + (i % 1000) * 0.01, std::nullopt}; };
    for (int32_t i = 0; i < waypointCount; ++i) gdb.waypoint("W" + std::to_string(i), at(i), "Point " + std::to_string(i));
    for (int32_t i = 0; i < waypointCount; ++i) {
        test::GdbPosition here = at(i), next = at(i + 1);
        test::GdbPosition road1{here.latitude + 0.001, here.longitude + 0.002, 10.0};
        test::GdbPosition road2{here.latitude + 0.002, here.longitude + 0.004, std::nullopt};
        points.push_back({"W" + std::to_string(i), i + 1 < waypointCount ? std::vector{here, road1, road2, next} : std::vector<test::GdbPosition>{}});
    }
    gdb.route("Long", points);
    gdb.end();
    return gdb.bytes();
}

void readMapSourceRoute(benchmark::State& state) {
    const std::string path = scratchPath("route.gdb");
    writeFile(path, largeGdb());
    Itinerary loaded;
    for (auto _ : state) {
        loaded.clear();
        benchmark::DoNotOptimize(test::readAs("mapsource", path, loaded));
        if (loaded.count() != waypointCount) state.SkipWithError("wrong waypoint count");
    }
    state.SetItemsProcessed(state.iterations() * waypointCount);
    std::remove(path.c_str());
}
BENCHMARK(readMapSourceRoute)->Unit(benchmark::kMillisecond);

void writeAndRead(benchmark::State& state, FormatWriter writer, const char* readerKey, const char* name) {
    Itinerary route;
    makeRoute(route, waypointCount);
    const std::string path = scratchPath(name);
    Itinerary loaded;
    for (auto _ : state) {
        writer(path, route, 0);
        loaded.clear();
        benchmark::DoNotOptimize(test::readAs(readerKey, path, loaded));
        if (loaded.count() != waypointCount) state.SkipWithError("wrong waypoint count");
    }
    state.SetItemsProcessed(state.iterations() * waypointCount);
    std::remove(path.c_str());
}

void writeAndReadDestinator(benchmark::State& state) { writeAndRead(state, writeDestinator, "destinator", "route.dat"); }
BENCHMARK(writeAndReadDestinator)->Unit(benchmark::kMillisecond);

void writeAndReadBcr(benchmark::State& state) { writeAndRead(state, writeBcr, "bcr", "route.bcr"); }
BENCHMARK(writeAndReadBcr)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
