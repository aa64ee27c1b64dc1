// An offline map file under a million-point route: an MBTiles archive made here (zooms 6 to
// 8 around the view, PNG tiles with some detail to decode), the route picture panned by one
// pixel and painted (the background composed again: base map, map file, graticule; then the
// route), at zoom 8 (the archive's own tiles) and zoom 10 (its zoom 8 scaled up), at 800 x 600
// and 1920 x 1200. "First paint": the archive opened and every tile of the view read and
// decoded, then the paint. Runs in the window benchmark program (offscreen platform).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "bench_support.h"
#include "picture_panning.h"
#include "ui/map/web_mercator.h"
#include "ui/route_picture.h"

namespace mirovan::bench {
namespace {

constexpr QSize sizes[] = {{800, 600}, {1920, 1200}};
constexpr double zooms[] = {8, 10};
constexpr double longitude = 2.5, latitude = 46.5;  // France, across the benchmark's route

QByteArray detailedTile(int z, int x, int y) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xe8, 0xe4, 0xd8));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 24; ++i) {
        painter.setPen(QPen(QColor((37 * i + x) % 200, (53 * i + y) % 200, (71 * i + z) % 200), 1 + i % 3));
        painter.drawLine(QPointF((i * 37 + x) % 256, 0), QPointF(256 - (i * 53 + y) % 256, 256));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString makeArchive(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE metadata (name text, value text);"
                 "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob);"
                 "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
                 "INSERT INTO metadata VALUES ('name', 'bench'), ('format', 'png'), ('minzoom', '6'), ('maxzoom', '8'),"
                 "  ('attribution', '© bench');"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &put, nullptr);
    const map::MapView widest{webMercatorX(longitude), webMercatorY(latitude), map::scaleOfZoom(8), 1920 + 1024, 1200 + 1024};
    for (int z = 6; z <= 8; ++z) {
        const map::TileRange range = widest.tileRange(z);
        for (int x = range.left; x <= range.right; ++x)
            for (int y = range.top; y <= range.bottom; ++y) {
                const QByteArray tile = detailedTile(z, x, y);
                sqlite3_bind_int(put, 1, z);
                sqlite3_bind_int(put, 2, x);
                sqlite3_bind_int(put, 3, (1 << z) - 1 - y);
                sqlite3_bind_blob(put, 4, tile.constData(), int(tile.size()), SQLITE_TRANSIENT);
                sqlite3_step(put);
                sqlite3_reset(put);
            }
    }
    sqlite3_finalize(put);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// The archive, made once: every tile of zooms 6 .. 8 that the largest view reaches, and a
// margin.
QString archive() {
    static QTemporaryDir folder;
    static const QString path = makeArchive(QDir(folder.path()).filePath(QStringLiteral("bench.mbtiles")));
    return path;
}

struct MapFileUnderRoute {
    MapFileUnderRoute(double zoom, QSize size) : image(size, QImage::Format_ARGB32_Premultiplied) {
        makeRoute(route, 1000000);
        picture.resize(size);
        picture.setItinerary(&route);
        settings.mapFiles = {{archive(), true}};
        picture.setMapSettings(settings);
        view = {webMercatorX(longitude), webMercatorY(latitude), map::scaleOfZoom(zoom), double(size.width()), double(size.height())};
        picture.setView(view.centre(), view.scale);
        picture.render(&image);  // projects the route once, reads the view's tiles
    }
    Itinerary route;
    RoutePicture picture;
    map::TileSettings settings;
    QImage image;
    map::MapView view;
};

void label(benchmark::State& state, MapFileUnderRoute& fixture) {
    const QSize size = sizes[state.range(1)];
    state.SetLabel("zoom " + std::to_string(int(zooms[state.range(0)])) + " " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
    state.counters["fileShown"] = fixture.picture.mapFiles().tilesShown();
}

// state.range(0): the zoom; state.range(1): the size.
void mapFileWithMillionPointRoute(benchmark::State& state) {
    MapFileUnderRoute fixture(zooms[state.range(0)], sizes[state.range(1)]);
    panByOnePixel(state, fixture.picture, fixture.image, fixture.view);
    label(state, fixture);
}

void mapFileFirstPaint(benchmark::State& state) {
    MapFileUnderRoute fixture(zooms[state.range(0)], sizes[state.range(1)]);
    for (auto _ : state) {
        fixture.picture.setMapSettings({});
        fixture.picture.setMapSettings(fixture.settings);
        fixture.picture.render(&fixture.image);
        benchmark::DoNotOptimize(fixture.image.constBits());
    }
    label(state, fixture);
}

void bothZoomsAndSizes(benchmark::internal::Benchmark* b) {
    for (int size = 0; size < 2; ++size)
        for (int zoom = 0; zoom < 2; ++zoom) b->Args({zoom, size});
}
BENCHMARK(mapFileWithMillionPointRoute)->Apply(bothZoomsAndSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(mapFileFirstPaint)->Apply(bothZoomsAndSizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench
