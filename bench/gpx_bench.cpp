// A GPX track of a million points: read (whole file, then the parse of the bytes alone, beside
// expat with empty handlers on the same bytes, the floor of any parse), then written as a
// TomTom itinerary and as KML. bench/gpx_vs_gpsbabel.sh times the same conversions by the
// executable beside gpsbabel.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>

#include "bench_support.h"
#include "support/test_support.h"
#include "core/format_registry.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "formats/text/tomtom.h"
#include "formats/xml/gpx.h"
#include "formats/xml/kml.h"

namespace mirovan::bench {
namespace {

constexpr int32_t trackSize = 1000000;

// A track as GPS devices record it: one trkpt a line with an elevation and a time.
std::string trackDocument(const Itinerary& route) {
    return test::gpxTrackDocument(route, "bench", "Benchmark", "<ele>123.4</ele><time>2024-05-01T10:00:00Z</time>");
}

std::string writeTrack() {
    Itinerary route;
    makeRoute(route, trackSize);
    const std::string path = scratchPath("track.gpx");
    writeWholeFile(path, trackDocument(route));
    return path;
}

void readGpxTrackMillion(benchmark::State& state) {
    const std::string path = writeTrack();
    Itinerary loaded;
    for (auto _ : state) {
        DispatchResult result = loadFile(path, loaded);
        benchmark::DoNotOptimize(result);
        if (loaded.count() != trackSize) state.SkipWithError("wrong waypoint count");
    }
    state.SetItemsProcessed(state.iterations() * trackSize);
    std::remove(path.c_str());
}
BENCHMARK(readGpxTrackMillion)->Unit(benchmark::kMillisecond);

std::string trackBytes() {
    Itinerary route;
    makeRoute(route, trackSize);
    return trackDocument(route);
}

void parseGpxTrackMillion(benchmark::State& state) {
    const std::string document = trackBytes();
    for (auto _ : state) {
        Itinerary parsed;
        benchmark::DoNotOptimize(parseGpx(document, parsed));
        if (parsed.count() != trackSize) state.SkipWithError("wrong waypoint count");
    }
    state.SetItemsProcessed(state.iterations() * trackSize);
}
BENCHMARK(parseGpxTrackMillion)->Unit(benchmark::kMillisecond);

void XMLCALL ignoreStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL ignoreEnd(void*, const XML_Char*) {}
void XMLCALL ignoreText(void*, const XML_Char*, int) {}

// The floor: expat over the same bytes with handlers that do nothing.
void bareExpatTrackMillion(benchmark::State& state) {
    const std::string document = trackBytes();
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(parser, ignoreStart, ignoreEnd);
        XML_SetCharacterDataHandler(parser, ignoreText);
        if (XML_Parse(parser, document.data(), int(document.size()), XML_TRUE) != XML_STATUS_OK)
            state.SkipWithError("not well-formed");
        XML_ParserFree(parser);
    }
    state.SetItemsProcessed(state.iterations() * trackSize);
}
BENCHMARK(bareExpatTrackMillion)->Unit(benchmark::kMillisecond);

void writeTrackMillion(benchmark::State& state, FormatWriter writer, const char* extension) {
    const std::string input = writeTrack();
    Itinerary track;
    if (loadFile(input, track).result != 0) state.SkipWithError("track not read");
    const std::string path = scratchPath(std::string("track-out.") + extension);
    for (auto _ : state) benchmark::DoNotOptimize(writer(path, track, 0));
    state.SetItemsProcessed(state.iterations() * trackSize);
    std::remove(path.c_str());
    std::remove(input.c_str());
}
BENCHMARK_CAPTURE(writeTrackMillion, itn, writeTomTom, "itn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeTrackMillion, kml, writeKml, "kml")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
