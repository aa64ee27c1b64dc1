// The route picture with a million waypoints: repainting after an edit, and painting
// into an 800 x 600 image, fitted and zoomed in at the route's middle by 8 and 181 times (most
// points beyond the view); a step of a dot's drag there. Runs in the window benchmark program
// (offscreen platform).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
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

// A drag of a dot, zoomed in 181 times (where the dots are drawn): each step moves the cursor
// and paints. The itinerary stays as it is until the release, so a step paints the route traced
// for the view, with the dragged dot and its two legs over it.
void dragADotOfMillionPoints(benchmark::State& state) {
    PictureFixture fixture(3600);
    fixture.picture.render(&fixture.image);
    int32_t row = 0;
    const QRectF inside = QRectF(fixture.picture.rect()).adjusted(100, 100, -100, -100);
    while (row < routeSize && !inside.contains(fixture.picture.pixelOf(row))) ++row;
    if (row == routeSize || !fixture.picture.dotsShown()) {
        state.SkipWithError("no dot to drag in the view");
        return;
    }
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, fixture.picture.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&fixture.picture, &event);
    };
    const QPointF dot = fixture.picture.pixelOf(row);
    send(QEvent::MouseButtonPress, dot, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        send(QEvent::MouseMove, dot + QPointF(40 + (++step % 2), 30), Qt::NoButton, Qt::LeftButton);
        fixture.picture.render(&fixture.image);
        benchmark::DoNotOptimize(fixture.image.constBits());
    }
    state.counters["dragged"] = fixture.picture.draggedRow() == row ? 1 : 0;
}
BENCHMARK(dragADotOfMillionPoints)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
