// Fuzz target for the offline map files, which are outside input: the first byte picks the
// way in, the rest is
//   0: a whole MBTiles archive (an SQLite database image), opened read-only in memory;
//   1: the metadata and one tile of an archive the target builds: fields split at NUL bytes,
//      name and value pairs, the last field the tile's bytes (so that the checks of minzoom,
//      maxzoom, bounds, format and the tile's decoding are reached at every run);
//   2: one tile's bytes, decoded as the layer decodes them.
// An archive that opens is drawn at a few zooms, as the picture would.
#include <sqlite3.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/map/map_file_layer.h"
#include "ui/map/tile_archive.h"

namespace {

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "fuzz_map_files";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(argc, argv);
    return app;
}

void drawAtSomeZooms(mirovan::map::MapFileLayer& layer) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (const int zoom : {0, 1, 3, 9}) {
        const double scale = 256.0 * double(1 << zoom);
        layer.paint(painter, {0.31, 0.47, scale, 64, 64}, 1.0);
    }
    (void)layer.attribution();
}

void openAndDraw(std::string_view archive) {
    mirovan::map::OpenedMapFile opened = mirovan::map::openMapArchiveBytes(archive, "fuzz");
    if (!opened.source) return;
    QString reason;
    if (auto layer = mirovan::map::MapFileLayer::fromSource(std::move(opened.source), QStringLiteral("fuzz.mbtiles"), &reason))
        drawAtSomeZooms(*layer);
}

// An archive with the metadata and tile of `fields`, as an SQLite database image.
std::string builtArchive(std::string_view rest) {
    std::vector<std::string_view> fields;
    while (!rest.empty() && fields.size() < 16) {
        const size_t nul = rest.find('\0');
        fields.push_back(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    sqlite3_exec(db,
                 "CREATE TABLE metadata (name text, value text);"
                 "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO metadata VALUES (?1, ?2)", -1, &put, nullptr);
    const size_t pairs = fields.empty() ? 0 : (fields.size() - 1) / 2;
    for (size_t i = 0; i < pairs; ++i) {
        sqlite3_bind_text(put, 1, fields[2 * i].data(), int(fields[2 * i].size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(put, 2, fields[2 * i + 1].data(), int(fields[2 * i + 1].size()), SQLITE_TRANSIENT);
        sqlite3_step(put);
        sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    if (!fields.empty()) {
        sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (1, 0, 1, ?1), (3, 2, 5, ?1), (0, 0, 0, ?1)", -1, &put, nullptr);
        sqlite3_bind_blob(put, 1, fields.back().data(), int(fields.back().size()), SQLITE_TRANSIENT);
        sqlite3_step(put);
        sqlite3_finalize(put);
    }
    sqlite3_int64 size = 0;
    unsigned char* image = sqlite3_serialize(db, "main", &size, 0);
    std::string bytes = image ? std::string(reinterpret_cast<const char*>(image), size_t(size)) : std::string();
    sqlite3_free(image);
    sqlite3_close(db);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    application();
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: openAndDraw(rest); break;
        case 1: openAndDraw(builtArchive(rest)); break;
        default: (void)mirovan::map::decodeMapTile(QByteArray(rest.data(), qsizetype(rest.size()))); break;
    }
    return 0;
}
