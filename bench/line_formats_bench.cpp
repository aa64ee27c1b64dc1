// Reading and writing a CSV file and a Navigon route of a million lines. The Navigon read
// through the dispatch includes the PCX5, OziExplorer and Magellan readers refusing the file.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_support.h"
#include "support/test_support.h"
#include "core/format_registry.h"
#include "formats/text/csv.h"
#include "formats/text/navigon.h"

namespace mirovan::bench {
namespace {

constexpr int32_t lineCount = 1000000;

void writeMillion(benchmark::State& state, FormatWriter writer, const char* fileName) {
    Itinerary route;
    makeRoute(route, lineCount);
    const std::string path = scratchPath(fileName);
    for (auto _ : state) benchmark::DoNotOptimize(writer(path, route, 0));
    state.SetItemsProcessed(state.iterations() * lineCount);
    std::remove(path.c_str());
}

// readerKey: the row read directly; null: the dispatch over every reader of the extension.
void readMillion(benchmark::State& state, FormatWriter writer, const char* readerKey, const char* fileName) {
    Itinerary route;
    makeRoute(route, lineCount);
    const std::string path = scratchPath(fileName);
    writer(path, route, 0);
    Itinerary loaded;
    for (auto _ : state) {
        if (readerKey) {
            loaded.clear();
            benchmark::DoNotOptimize(test::readAs(readerKey, path, loaded));
        } else {
            benchmark::DoNotOptimize(loadFile(path, loaded));
        }
        if (loaded.count() != lineCount) state.SkipWithError("wrong waypoint count");
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
    std::remove(path.c_str());
}

void writeCsvMillion(benchmark::State& state) { writeMillion(state, writeCsv, "write.csv"); }
void readCsvMillion(benchmark::State& state) { readMillion(state, writeCsv, nullptr, "read.csv"); }
void writeNavigonMillion(benchmark::State& state) { writeMillion(state, writeNavigon, "write.rte"); }
void readNavigonMillion(benchmark::State& state) { readMillion(state, writeNavigon, "navigon", "read-direct.rte"); }
void loadNavigonMillionThroughRteReaders(benchmark::State& state) {
    readMillion(state, writeNavigon, nullptr, "read-dispatch.rte");
}

BENCHMARK(writeCsvMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(readCsvMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(writeNavigonMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(readNavigonMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(loadNavigonMillionThroughRteReaders)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
