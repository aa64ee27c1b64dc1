// The route picture with a million waypoints: repainting after an edit, and painting
// into an 800 x 600 image, fitted and zoomed in at the route's middle by 8 and 181 times (most
// points beyond the view). Runs in the window benchmark program (offscreen platform).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QWheelEvent>

#include "bench_support.h"
#include "ui/route_picture.h"

namespace mirovan::bench {
namespace {

constexpr int32_t routeSize = 1000000;

struct PictureFixture {
    explicit PictureFixture(int zoomAngle, int32_t size = routeSize) : image(800, 600, QImage::Format_ARGB32_Premultiplied) {
        makeRoute(route, size);
        picture.resize(image.size());
        picture.setItinerary(&route);
        if (zoomAngle != 0) {
            const QPointF centre(400, 300);
            QWheelEvent wheel(centre, centre, QPoint(), QPoint(0, zoomAngle), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&picture, &wheel);
        }
    }
    Itinerary route;
    RoutePicture picture;
    QImage image;
};

// state.range(0): the wheel angle turned at the centre after the fit (120 a notch, 2^(1/4)).
void paintMillionPoints(benchmark::State& state) {
    PictureFixture fixture(int(state.range(0)));
    for (auto _ : state) {
        fixture.picture.render(&fixture.image);
        benchmark::DoNotOptimize(fixture.image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * routeSize);
}
BENCHMARK(paintMillionPoints)->Arg(0)->Arg(1200)->Arg(3600)->Unit(benchmark::kMillisecond);

// The worst case for the decimation: every waypoint far from the one before, so that nearly
// every one lands on another pixel than the last (a line through a random cloud of points).
// state.range(0): the number of waypoints; 2,000 is about the most drawn as a line.
void paintScatteredPoints(benchmark::State& state) {
    const auto size = int32_t(state.range(0));
    PictureFixture fixture(0, size);
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int32_t i = 0; i < size; ++i) {
        fixture.route.setLongitude(i, -4.0f + float(next() % 11000) * 0.001f);
        fixture.route.setLatitude(i, 43.0f + float(next() % 5000) * 0.001f);
    }
    fixture.picture.routeChanged();
    fixture.picture.fitToRoute();
    for (auto _ : state) {
        fixture.picture.render(&fixture.image);
        benchmark::DoNotOptimize(fixture.image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * size);
}
BENCHMARK(paintScatteredPoints)->Arg(2000)->Arg(3000)->Arg(routeSize)->Unit(benchmark::kMillisecond);

// An edit: the waypoints are projected again (with their lengths) at the next paint.
void repaintMillionPointsAfterAnEdit(benchmark::State& state) {
    PictureFixture fixture(0);
    for (auto _ : state) {
        fixture.picture.routeChanged();
        fixture.picture.render(&fixture.image);
        benchmark::DoNotOptimize(fixture.image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * routeSize);
}
BENCHMARK(repaintMillionPointsAfterAnEdit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
