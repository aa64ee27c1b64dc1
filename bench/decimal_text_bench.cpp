// Six-decimal text of a million float coordinates, as the writers print them: the C library,
// std::to_chars on the double (what appendFixed uses), {fmt} where it is installed, and
// appendFixedDecimal.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "core/decimal_text.h"

#ifdef MIROVAN_HAVE_FMT
#include <fmt/format.h>
#endif

namespace mirovan::bench {
namespace {

constexpr int coordinateCount = 1000000;

const std::vector<float>& coordinates() {
    static const std::vector<float> values = [] {
        std::vector<float> v;
        v.reserve(coordinateCount);
        for (int i = 0; i < coordinateCount; ++i) v.push_back(float(-4.0 + (i % 10000) * 0.0011 + (i / 10000) * 0.05));
        return v;
    }();
    return values;
}

template <typename Append>
void formatCoordinates(benchmark::State& state, Append append) {
    std::string out;
    out.reserve(size_t(coordinateCount) * 12);
    for (auto _ : state) {
        out.clear();
        for (float value : coordinates()) {
            append(out, double(value));
            out += ',';
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * coordinateCount);
}

void fixedSnprintf(benchmark::State& state) {
    formatCoordinates(state, [](std::string& out, double value) {
        char buffer[64];
        const int length = std::snprintf(buffer, sizeof buffer, "%.6f", value);
        out.append(buffer, size_t(length));
    });
}
BENCHMARK(fixedSnprintf)->Unit(benchmark::kMillisecond);

void fixedToChars(benchmark::State& state) {
    formatCoordinates(state, [](std::string& out, double value) {
        char buffer[400];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        if (error == std::errc()) out.append(buffer, end);
    });
}
BENCHMARK(fixedToChars)->Unit(benchmark::kMillisecond);

#ifdef MIROVAN_HAVE_FMT
void fixedFmt(benchmark::State& state) {
    formatCoordinates(state, [](std::string& out, double value) { fmt::format_to(std::back_inserter(out), "{:.6f}", value); });
}
BENCHMARK(fixedFmt)->Unit(benchmark::kMillisecond);
#endif

void fixedDecimal(benchmark::State& state) {
    formatCoordinates(state, [](std::string& out, double value) { appendFixedDecimal(out, value, 6); });
}
BENCHMARK(fixedDecimal)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
