#include "core/simplify_peer.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>

#include "core/format_registry.h"
#include "core/numbers.h"
#include "support/test_support.h"

namespace mirovan::peer {
namespace {

constexpr double metresPerDegree = 111195.08;  // on the mean Earth radius

// Uniform in [-1, 1), the same on every standard library (the std distributions are not).
double uniform(std::mt19937& random) { return double(random() >> 8) / double(1 << 23) - 1.0; }

void appendPoint(Itinerary& route, double longitude, double latitude) {
    Waypoint w;
    w.longitude = float(longitude);
    w.latitude = float(latitude);
    route.append(std::move(w));
}

}  // namespace

void makeRecordedRoad(Itinerary& route, int32_t n) {
    std::mt19937 random(20240501);
    double east = 0, north = 0, heading = 0.3, turn = 0;
    const double latitude0 = 45.0;
    const double cosine = std::cos(latitude0 * std::numbers::pi / 180);
    for (int32_t i = 0; i < n; ++i) {
        turn = 0.97 * turn + 0.004 * uniform(random);  // bends come and go
        heading += turn;
        east += 5 * std::cos(heading);
        north += 5 * std::sin(heading);
        const double noiseEast = 3 * uniform(random), noiseNorth = 3 * uniform(random);
        appendPoint(route, 6.0 + (east + noiseEast) / (metresPerDegree * cosine),
                    latitude0 + (north + noiseNorth) / metresPerDegree);
    }
}

void makeSpiral(Itinerary& route, int32_t n, int32_t turns) {
    const double latitude0 = 48.85;
    const double cosine = std::cos(latitude0 * std::numbers::pi / 180);
    for (int32_t i = 0; i < n; ++i) {
        const double t = double(i) / double(std::max(1, n - 1));
        const double angle = 2 * std::numbers::pi * turns * std::sqrt(t);  // even spacing along the arm
        const double radius = 20000 * std::sqrt(t);
        appendPoint(route, 2.35 + radius * std::cos(angle) / (metresPerDegree * cosine),
                    latitude0 + radius * std::sin(angle) / metresPerDegree);
    }
}

void makeZigZag(Itinerary& route, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t phase = i % 40;
        const double across = (phase < 20 ? phase : 40 - phase) * 20.0 - 200.0;
        appendPoint(route, -1.5 + i * 10.0 / metresPerDegree, 43.3 + across / metresPerDegree);
    }
}

std::string trackDocument(const Itinerary& route) { return test::gpxTrackDocument(route, "mirovan", "shape"); }

std::vector<int32_t> gpsbabelChoice(const Itinerary& route, const std::string& input, const std::string& output,
                                    int32_t count) {
    const std::string filter = "simplify,count=" + std::to_string(count) + ",crosstrack";
    if (test::runProgram(test::gpsbabelPath(), {"-i", "gpx", "-f", input, "-x", filter, "-o", "gpx", "-F", output}).status != 0) return {};
    Itinerary simplified;
    if (loadFile(output, simplified).result != 0) return {};
    // gpsbabel keeps a subsequence of the points: find each in order.
    std::vector<int32_t> kept;
    int32_t next = 0;
    for (int32_t k = 0; k < simplified.count(); ++k) {
        while (next < route.count() && (route.longitudeAt(next) != simplified.longitudeAt(k) ||
                                        route.latitudeAt(next) != simplified.latitudeAt(k)))
            ++next;
        if (next == route.count()) return {};
        kept.push_back(next++);
    }
    return kept;
}

}  // namespace mirovan::peer
