// The offline base map at the views a user meets: the world, Europe, France, Norway at zoom 6
// and the Alps at zoom 8 (and the smallest scale, the world repeated), each at 800 x 600 and
// 1920 x 1200. "Alone": the base map painted
// into an image, as the route picture composes its background after a pan or a zoom. "With a
// million-point route": the route picture panned by a pixel and painted (background composed
// again, then the route), and the same with online tiles held in memory. "Edit": a route edit
// over a cached background (one blit). Runs in
// the window benchmark program (offscreen platform). Also the resource's decoding.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QResource>

#include "bench_support.h"
#include "ui/map/basemap.h"
#include "ui/map/basemap_painter.h"
#include "ui/map/tile_layer.h"
#include "ui/map/web_mercator.h"
#include "ui/route_picture.h"

namespace mirovan::bench {
namespace {

struct NamedView {
    const char* name;
    double longitude, latitude, zoom;  // the world view fits the width
};
constexpr double fitWorld = -100;
constexpr NamedView views[] = {
    {"world", 0.0, 20.0, fitWorld}, {"Europe", 12.0, 52.0, 3.6}, {"France", 2.5, 46.5, 5.3},
    {"Norway", 14.0, 65.0, 6.0}, {"Alps", 8.5, 46.3, 8.0},
    {"smallest", 0.0, 0.0, -4.0},  // the route picture's smallest scale: worlds 16 px wide
};
constexpr QSize sizes[] = {{800, 600}, {1920, 1200}};

map::MapView viewOf(int viewIndex, QSize size) {
    const NamedView& named = views[viewIndex];
    const double scale = named.zoom == fitWorld ? double(size.width()) : map::scaleOfZoom(named.zoom);
    return {webMercatorX(named.longitude), webMercatorY(named.latitude), scale, double(size.width()), double(size.height())};
}

void label(benchmark::State& state) {
    const QSize size = sizes[state.range(1)];
    state.SetLabel(std::string(views[state.range(0)].name) + " " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
}

// state.range(0): the view; state.range(1): the size.
void baseMapAlone(benchmark::State& state) {
    const map::MapView view = viewOf(int(state.range(0)), sizes[state.range(1)]);
    map::BaseMapPainter painter(map::builtInBaseMap());
    QImage image(sizes[state.range(1)], QImage::Format_ARGB32_Premultiplied);
    map::PaintedMap painted;
    for (auto _ : state) {
        QPainter onImage(&image);
        painted = painter.paintMap(onImage, view);
        onImage.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    label(state);
    state.counters["level"] = painted.level;
    state.counters["vertices"] = double(painted.vertices);
    state.counters["labels"] = painted.labels;
}

struct RouteOverMap {
    explicit RouteOverMap(int viewIndex, QSize size) : image(size, QImage::Format_ARGB32_Premultiplied) {
        makeRoute(route, 1000000);
        picture.resize(size);
        picture.setItinerary(&route);
        view = viewOf(viewIndex, size);
        picture.setView({view.centreX, view.centreY}, view.scale);
    }
    Itinerary route;
    RoutePicture picture;
    QImage image;
    map::MapView view;
};

// Pans the picture by one pixel back and forth, once per iteration: each time the background
// is composed again under the route.
void panByOnePixel(benchmark::State& state, RouteOverMap& fixture) {
    int step = 0;
    for (auto _ : state) {
        const double shift = (++step % 2) / fixture.view.scale;
        fixture.picture.setView({fixture.view.centreX + shift, fixture.view.centreY}, fixture.view.scale);
        fixture.picture.render(&fixture.image);
        benchmark::DoNotOptimize(fixture.image.constBits());
    }
}

// A pan by one pixel each time: the background is composed again under the route.
void baseMapWithMillionPointRoute(benchmark::State& state) {
    RouteOverMap fixture(int(state.range(0)), sizes[state.range(1)]);
    fixture.picture.render(&fixture.image);  // projects the route once
    panByOnePixel(state, fixture);
    label(state);
}

// The same pan with online tiles on, every tile of the view held in memory (the benchmark runs
// no event loop, so nothing is asked of the address, which no server answers).
void tilesWithMillionPointRoute(benchmark::State& state) {
    RouteOverMap fixture(int(state.range(0)), sizes[state.range(1)]);
    map::TileLayer& tiles = fixture.picture.tileLayer();
    map::TileSettings settings;
    settings.enabled = true;
    settings.urlTemplate = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
    settings.attribution = QStringLiteral("bench");
    tiles.setSettings(settings);
    const int z = map::tileZoomOfScale(fixture.view.scale, settings.tileSize, settings.maxZoom);
    const int count = 1 << z;
    QImage tile(256, 256, QImage::Format_ARGB32_Premultiplied);
    tile.fill(QColor(0xe8, 0xe0, 0xd0));
    const QSize size = sizes[state.range(1)];
    const double half = double(size.width()) / fixture.view.scale / 2 * count + 1;
    const int centreX = int(fixture.view.centreX * count), centreY = int(fixture.view.centreY * count);
    for (int y = std::max(0, centreY - int(half)); y <= std::min(count - 1, centreY + int(half)); ++y)
        for (int x = centreX - int(half); x <= centreX + int(half); ++x)
            tiles.insertTile(map::tileKey(z, ((x % count) + count) % count, y, false), tile);
    fixture.picture.render(&fixture.image);
    panByOnePixel(state, fixture);
    label(state);
    state.counters["tilesShown"] = tiles.tilesShown();
}

// A route edit: the waypoints are projected again, the background comes from the cache.
void routeEditOverCachedMap(benchmark::State& state) {
    RouteOverMap fixture(int(state.range(0)), sizes[state.range(1)]);
    fixture.picture.render(&fixture.image);
    for (auto _ : state) {
        fixture.picture.routeChanged();
        fixture.picture.render(&fixture.image);
        benchmark::DoNotOptimize(fixture.image.constBits());
    }
    label(state);
}

// What the map adds to a route edit: a paint that finds its background in the cache, blitted
// (no route, so that nothing else is timed).
void cachedBackgroundBlit(benchmark::State& state) {
    const QSize size = sizes[state.range(1)];
    RoutePicture picture;
    picture.resize(size);
    const map::MapView view = viewOf(int(state.range(0)), size);
    picture.setView({view.centreX, view.centreY}, view.scale);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    picture.render(&image);
    for (auto _ : state) {
        picture.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    label(state);
    state.counters["compositions"] = picture.mapBackground().compositions();
}
BENCHMARK(cachedBackgroundBlit)->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

// The resource decoded whole, as the first route picture does once.
void decodeBaseMapResource(benchmark::State& state) {
    map::builtInBaseMap();  // registers the resource
    const QResource resource(QStringLiteral(":/mirovan/map/basemap.bin"));
    size_t vertices = 0;
    for (auto _ : state) {
        map::BaseMap decoded;
        map::decodeBaseMap(resource.data(), size_t(resource.size()), decoded);
        vertices = 0;
        for (const map::Level& level : decoded.levels)
            for (const map::Layer& layer : level.layers) vertices += layer.vertices.size();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["bytes"] = double(resource.size());
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(decodeBaseMapResource)->Unit(benchmark::kMillisecond);

void everyView(benchmark::internal::Benchmark* b) {
    for (int size = 0; size < 2; ++size)
        for (int view = 0; view < int(std::size(views)); ++view) b->Args({view, size});
}

BENCHMARK(baseMapAlone)->Apply(everyView)->Unit(benchmark::kMillisecond);
BENCHMARK(baseMapWithMillionPointRoute)->Apply(everyView)->Unit(benchmark::kMillisecond);
BENCHMARK(tilesWithMillionPointRoute)->Args({2, 0})->Args({2, 1})->Args({4, 0})->Args({4, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(routeEditOverCachedMap)->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
