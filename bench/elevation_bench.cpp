// Heights filled from elevation tiles already in the page cache: four 1-arc-second .hgt tiles
// (3601 x 3601, 25 MB each) written once, a route of a million points and one of 10,000
// wandering over their two degrees by two. The opening of the folder is timed apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/itinerary.h"
#include "elevation/elevation_tiles.h"

namespace mirovan::bench {
namespace {

const std::string& tileFolder() {
    static const std::string folder = [] {
        const std::string path = (std::filesystem::temp_directory_path() / "mirovan-elevation-bench").string();
        std::filesystem::create_directories(path);
        std::string bytes(size_t(3601) * 3601 * 2, '\0');
        for (size_t i = 0; i < bytes.size() / 2; ++i) {
            const uint16_t height = uint16_t(500 + (i * 7919) % 2500);
            bytes[2 * i] = char(height >> 8);
            bytes[2 * i + 1] = char(height & 0xff);
        }
        for (const char* name : {"N45E006.hgt", "N45E007.hgt", "N46E006.hgt", "N46E007.hgt"}) {
            const std::string file = path + "/" + name;
            if (std::filesystem::exists(file) && std::filesystem::file_size(file) == bytes.size()) continue;
            std::ofstream(file, std::ios::binary) << bytes;
        }
        return path;
    }();
    return folder;
}

void makeRoute(Itinerary& route, int32_t points) {
    route.clear();
    route.reserve(size_t(points));
    for (int32_t i = 0; i < points; ++i) {
        const double t = double(i) / points;
        Waypoint w;
        w.longitude = float(6.2 + 1.6 * t + 0.2 * std::sin(t * 300));
        w.latitude = float(45.05 + 1.9 * (0.5 + 0.5 * std::sin(t * 40)));
        route.append(w);
    }
}

ElevationTiles openTiles() {
    ElevationTiles tiles;
    std::vector<TileProblem> problems;
    std::string listing;
    tiles.open(tileFolder(), problems, listing);
    return tiles;
}

void fillRoute(benchmark::State& state) {
    const int32_t points = int32_t(state.range(0));
    Itinerary route;
    makeRoute(route, points);
    ElevationTiles tiles = openTiles();
    for (auto _ : state) {
        state.PauseTiming();
        route.clearHeights();
        state.ResumeTiming();
        const HeightFill fill = fillHeights(route, tiles, false);
        if (fill.filled != points) state.SkipWithError("points left without a height");
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(fillRoute)->Arg(1000000)->Arg(10000)->Unit(benchmark::kMillisecond);

void openTileFolder(benchmark::State& state) {
    tileFolder();
    for (auto _ : state) {
        ElevationTiles tiles = openTiles();
        if (tiles.tileCount() != 4) state.SkipWithError("tiles missing");
        benchmark::DoNotOptimize(tiles);
    }
}
BENCHMARK(openTileFolder)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
