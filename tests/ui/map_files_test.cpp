// Offline map files and keyed tile servers: MBTiles archives and tile folders that the test
// makes (with SQLite's own library, tiles of known colours), which tile lands where at a table
// of zooms (the TMS row flip, past the maximum zoom, below the minimum), the order of several
// files, the attribution while a file shows, the files refused with their reason, the archive
// never written; the built-in providers' templates, and the user's key kept out of every
// message, log line, setting and header; Save picture.
#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include "core/itinerary.h"
#include "core/texts.h"
#include "ui/map/map_file_layer.h"
#include "ui/map/tile_fetcher.h"
#include "ui/map/tile_layer.h"
#include "ui/map/tile_providers.h"
#include "ui/map/web_mercator.h"
#include "ui/map_dialog.h"
#include "ui/route_picture.h"
#include "ui/ui_support.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

using namespace mirovan::map;

// A colour of its own for every tile of zooms 0 .. 7 with columns and rows below 8.
QColor colourOf(int z, int x, int y) { return QColor(30 * z + 15, 20 + 28 * (x % 8), 20 + 28 * (y % 8)); }

QByteArray pictureOf(QColor colour, const char* format = "PNG") {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    writer.write(image);
    return bytes;
}

struct StoredTile {
    int z, x, y;  // XYZ
    QByteArray bytes;
};

// Every tile of zooms `low` .. `high`, each of its colour.
std::vector<StoredTile> colouredTiles(int low, int high, const char* format = "PNG") {
    std::vector<StoredTile> tiles;
    for (int z = low; z <= high; ++z)
        for (int x = 0; x < (1 << z); ++x)
            for (int y = 0; y < (1 << z); ++y) tiles.push_back({z, x, y, pictureOf(colourOf(z, x, y), format)});
    return tiles;
}

// An MBTiles archive as the format describes it, written with SQLite itself: the rows of
// `tiles` in TMS order (row = 2^z - 1 - y).
void writeArchive(const QString& path, const std::vector<std::pair<const char*, QByteArray>>& metadata,
                  const std::vector<StoredTile>& tiles, bool withTables = true) {
    QFile::remove(path);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const char* schema = withTables ? "CREATE TABLE metadata (name text, value text);"
                                      "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob);"
                                      "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
                                    : "CREATE TABLE other (a integer);";
    QCOMPARE(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (withTables) {
        sqlite3_stmt* put = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO metadata VALUES (?1, ?2)", -1, &put, nullptr);
        for (const auto& [name, value] : metadata) {
            sqlite3_bind_text(put, 1, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(put, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_finalize(put);
        sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &put, nullptr);
        for (const StoredTile& tile : tiles) {
            sqlite3_bind_int(put, 1, tile.z);
            sqlite3_bind_int(put, 2, tile.x);
            sqlite3_bind_int(put, 3, (1 << tile.z) - 1 - tile.y);
            sqlite3_bind_blob(put, 4, tile.bytes.constData(), int(tile.bytes.size()), SQLITE_TRANSIENT);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_finalize(put);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A folder of tiles Z/X/Y.png, as tile downloaders write it (XYZ order, no flip).
void writeFolder(const QString& folder, const std::vector<StoredTile>& tiles) {
    for (const StoredTile& tile : tiles) {
        const QString column = QStringLiteral("%1/%2/%3").arg(folder).arg(tile.z).arg(tile.x);
        QVERIFY(QDir().mkpath(column));
        QFile file(QStringLiteral("%1/%2.png").arg(column).arg(tile.y));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(tile.bytes);
    }
}

const std::vector<std::pair<const char*, QByteArray>> plainMetadata{
    {"name", "Coloured tiles"}, {"format", "png"}, {"minzoom", "1"}, {"maxzoom", "3"},
    {"bounds", "-180,-85.0511,180,85.0511"}, {"attribution", "&copy; <a href=\"https://example.org\">Test &amp; Co</a> contributors"}};

// The view of 256 x 256 pixels at `zoom` centred on the middle of tile (x, y) of that zoom.
MapView viewOnTile(int zoom, int x, int y) {
    const double count = double(1 << zoom);
    return {(x + 0.5) / count, (y + 0.5) / count, scaleOfZoom(zoom), 256, 256};
}

QColor centreDrawn(MapLayer& layer, const MapView& view) {
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    layer.paint(painter, view, 1.0);
    painter.end();
    return image.pixelColor(128, 128);
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The first request that reaches it, answered 403.
class RefusingServer : public QObject {
public:
    RefusingServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request += socket->readAll();
                    if (!request.contains("\r\n\r\n")) return;
                    socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
        listening = server_.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    QByteArray request;
    bool listening = false;

private:
    QTcpServer server_;
};

QStringList capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) { capturedMessages.append(message); }

Itinerary threeWaypoints() {
    Itinerary route;
    for (const auto& [longitude, latitude] : {std::pair{6.1f, 45.9f}, std::pair{6.2f, 45.95f}, std::pair{6.3f, 45.9f}}) {
        Waypoint waypoint;
        waypoint.longitude = longitude;
        waypoint.latitude = latitude;
        route.append(waypoint);
    }
    return route;
}

}  // namespace

class MapFilesTests : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString archive_, folder_;

    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        archive_ = path(QStringLiteral("coloured.mbtiles"));
        writeArchive(archive_, plainMetadata, colouredTiles(1, 3));
        folder_ = path(QStringLiteral("coloured-folder"));
        writeFolder(folder_, colouredTiles(1, 3));
    }

    // Which tile lands in the middle of the view, for the archive (rows flipped) and the
    // folder (rows as named) alike: at the zooms held, scaled up from zoom 3 for four levels
    // past it, none past those, none below the minimum zoom.
    void tilesLandWhereTheirNumbersSay_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("viewZoom");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("drawnZoom");  // -1: nothing drawn
        struct Case {
            const char* name;
            int viewZoom, x, y, drawnZoom;
        };
        const Case cases[] = {
            {"zoom 1, north-west", 1, 0, 0, 1},   {"zoom 1, south-west", 1, 0, 1, 1},  {"zoom 1, north-east", 1, 1, 0, 1},
            {"zoom 2, top row", 2, 3, 0, 2},      {"zoom 2, bottom row", 2, 1, 3, 2},  {"zoom 3", 3, 5, 6, 3},
            {"zoom 3, first row", 3, 7, 0, 3},    {"one level past", 4, 9, 13, 3},     {"two levels past", 5, 20, 9, 3},
            {"four levels past", 7, 100, 30, 3},  {"five levels past", 8, 10, 10, -1}, {"below the minimum", 0, 0, 0, -1},
        };
        for (const char* source : {"archive", "folder"})
            for (const Case& c : cases)
                QTest::addRow("%s, %s", source, c.name) << QString::fromLatin1(source) << c.viewZoom << c.x << c.y << c.drawnZoom;
    }
    void tilesLandWhereTheirNumbersSay() {
        QFETCH(QString, source);
        QFETCH(int, viewZoom);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, drawnZoom);
        QString reason;
        auto layer = MapFileLayer::open(source == QLatin1String("archive") ? archive_ : folder_, &reason);
        QVERIFY2(layer, qPrintable(reason));
        const MapView view = viewOnTile(viewZoom, x, y);
        QCOMPARE(layer->drawnZoom(view), drawnZoom);
        const QColor drawn = centreDrawn(*layer, view);
        if (drawnZoom < 0) {
            QCOMPARE(drawn, QColor(Qt::black));
            QVERIFY(!layer->tilesShown());
        } else {
            const int up = viewZoom - drawnZoom;
            QCOMPARE(drawn, colourOf(drawnZoom, x >> up, y >> up));
            QVERIFY(layer->tilesShown());
        }
    }

    // What the metadata say, and a folder's name and zooms from its own folders.
    void metadataAreRead() {
        QString reason;
        const auto archive = MapFileLayer::open(archive_, &reason);
        QVERIFY2(archive, qPrintable(reason));
        QCOMPARE(archive->name(), QStringLiteral("Coloured tiles"));
        QCOMPARE(archive->info().format, std::string("png"));
        QCOMPARE(archive->info().minZoom, 1);
        QCOMPARE(archive->info().maxZoom, 3);
        QVERIFY(archive->info().hasBounds);
        QCOMPARE(archive->info().north, 85.0511);
        QCOMPARE(archive->attribution(), QStringLiteral("© Test & Co contributors"));
        const auto folder = MapFileLayer::open(folder_, &reason);
        QVERIFY2(folder, qPrintable(reason));
        QCOMPARE(folder->name(), QStringLiteral("coloured-folder"));
        QCOMPARE(folder->info().minZoom, 1);
        QCOMPARE(folder->info().maxZoom, 3);
        QVERIFY(folder->attribution().isEmpty());
    }

    // JPEG and WebP tiles as PNG ones (lossy: near their colour).
    void jpegAndWebpTiles_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("writer");
        QTest::newRow("jpg") << QByteArray("jpg") << QByteArray("JPEG");
        QTest::newRow("webp") << QByteArray("webp") << QByteArray("WEBP");
    }
    void jpegAndWebpTiles() {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, writer);
        const QString file = path(QStringLiteral("lossy.%1.mbtiles").arg(QString::fromLatin1(format)));
        writeArchive(file, {{"name", "lossy"}, {"format", format}, {"minzoom", "2"}, {"maxzoom", "2"}}, colouredTiles(2, 2, writer.constData()));
        QString reason;
        auto layer = MapFileLayer::open(file, &reason);
        QVERIFY2(layer, qPrintable(reason));
        QVERIFY(near(centreDrawn(*layer, viewOnTile(2, 1, 3)), colourOf(2, 1, 3), 6));
    }

    // Files that are not archives, archives that are damaged or whose tiles do not decode:
    // refused with their reason, named by the file.
    void refusedFilesSayWhy() {
        const std::vector<StoredTile> good = colouredTiles(1, 1);
        struct Case {
            const char* file;
            std::function<void(const QString&)> make;
            MapFileProblem problem;
        };
        const Case cases[] = {
            {"notes.mbtiles", [](const QString& p) { QFile f(p); f.open(QIODevice::WriteOnly); f.write("just some text, no database\n"); }, MapFileProblem::notArchive},
            {"other.mbtiles", [](const QString& p) { writeArchive(p, {}, {}, false); }, MapFileProblem::notMbtiles},
            {"vector.mbtiles", [&](const QString& p) { writeArchive(p, {{"format", "pbf"}}, good); }, MapFileProblem::vectorTiles},
            {"tiff.mbtiles", [&](const QString& p) { writeArchive(p, {{"format", "tiff"}}, good); }, MapFileProblem::unknownFormat},
            {"zoom.mbtiles", [&](const QString& p) { writeArchive(p, {{"minzoom", "two"}}, good); }, MapFileProblem::badMetadata},
            {"far.mbtiles", [&](const QString& p) { writeArchive(p, {{"maxzoom", "99"}}, good); }, MapFileProblem::badMetadata},
            {"bounds.mbtiles", [&](const QString& p) { writeArchive(p, {{"bounds", "1,2,3"}}, good); }, MapFileProblem::badMetadata},
            {"upside.mbtiles", [&](const QString& p) { writeArchive(p, {{"minzoom", "3"}, {"maxzoom", "1"}}, good); }, MapFileProblem::badMetadata},
            {"empty.mbtiles", [](const QString& p) { writeArchive(p, {{"format", "png"}}, {}); }, MapFileProblem::noTiles},
            {"garbage.mbtiles", [](const QString& p) { writeArchive(p, {{"format", "png"}}, {{1, 0, 0, "\x89PNG\r\n\x1a\n but no more"}}); }, MapFileProblem::undecodable},
            {"empty-folder", [](const QString& p) { QDir().mkpath(p + QStringLiteral("/3/1")); }, MapFileProblem::noTiles},
            {"missing.mbtiles", [](const QString&) {}, MapFileProblem::unreadable},
        };
        for (const Case& c : cases) {
            const QString file = path(QString::fromLatin1(c.file));
            c.make(file);
            QString reason;
            QVERIFY2(!MapFileLayer::open(file, &reason), c.file);
            const QString expected = QString::fromLatin1(c.file) + QStringLiteral(": ") +
                                     mapFileProblemText(c.problem, QString::fromLocal8Bit(std::strerror(ENOENT)));
            QCOMPARE(reason, expected);
        }
        // An archive cut short: its pages past the cut are missing, which SQLite reports.
        const QString cut = path(QStringLiteral("cut.mbtiles"));
        writeArchive(cut, plainMetadata, colouredTiles(1, 3));
        QFile file(cut);
        QVERIFY(file.resize(file.size() / 3));
        QString reason;
        QVERIFY(!MapFileLayer::open(cut, &reason));
        const QString damaged = mapFileProblemText(MapFileProblem::damaged, QString());
        QVERIFY2(reason.startsWith(QStringLiteral("cut.mbtiles: ") + damaged.left(damaged.size() - 1)), qPrintable(reason));
    }

    // One bad tile among good ones is skipped: its parent stands in, the others draw.
    void aBadTileIsSkipped() {
        std::vector<StoredTile> tiles = colouredTiles(1, 2);
        for (StoredTile& tile : tiles)
            if (tile.z == 2 && tile.x == 1 && tile.y == 1) tile.bytes = tile.bytes.left(tile.bytes.size() / 2);
        const QString file = path(QStringLiteral("one-bad.mbtiles"));
        writeArchive(file, {{"format", "png"}}, tiles);
        QString reason;
        auto layer = MapFileLayer::open(file, &reason);
        QVERIFY2(layer, qPrintable(reason));
        QCOMPARE(layer->info().minZoom, 1);  // from the tiles, the metadata giving none
        QCOMPARE(layer->info().maxZoom, 2);
        QCOMPARE(centreDrawn(*layer, viewOnTile(2, 1, 1)), colourOf(1, 0, 0));
        QCOMPARE(centreDrawn(*layer, viewOnTile(2, 2, 1)), colourOf(2, 2, 1));
    }

    // Opening and drawing leave the archive's bytes and time as they were, and no journal
    // beside it.
    void theArchiveIsNeverWritten() {
        const QString file = path(QStringLiteral("kept/kept.mbtiles"));
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        writeArchive(file, plainMetadata, colouredTiles(1, 2));
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        const QDateTime modified = QFileInfo(file).lastModified();
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        {
            QString reason;
            auto layer = MapFileLayer::open(file, &reason);
            QVERIFY2(layer, qPrintable(reason));
            centreDrawn(*layer, viewOnTile(2, 1, 2));
        }
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
        QCOMPARE(QFileInfo(file).lastModified(), modified);
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("kept.mbtiles")});
    }

    // The first of the list on top; the attribution shown exactly while the file shows.
    void orderAndAttributionOnThePicture() {
        const QString red = path(QStringLiteral("red.mbtiles")), blue = path(QStringLiteral("blue.mbtiles"));
        writeArchive(red, {{"format", "png"}, {"attribution", "Red maps"}}, {{2, 1, 1, pictureOf(Qt::red)}});
        writeArchive(blue, {{"format", "png"}, {"attribution", "Blue <b>maps</b>"}, {"minzoom", "0"}, {"maxzoom", "2"}},
                     {{0, 0, 0, pictureOf(Qt::blue)}, {2, 1, 1, pictureOf(Qt::blue)}});
        RoutePicture picture;
        picture.resize(256, 256);
        TileSettings settings;
        settings.mapFiles = {{red, true}, {blue, true}};
        picture.setMapSettings(settings);
        QCOMPARE(picture.mapFiles().layers().size(), size_t(2));
        picture.show();  // the size taken, the view fitted once
        QVERIFY(QTest::qWaitForWindowExposed(&picture));
        picture.setView(viewOnTile(2, 1, 1).centre(), scaleOfZoom(2));
        // Off the middle, where the graticule's meridian runs.
        QImage shown = picture.grab().toImage();
        QCOMPARE(shown.pixelColor(100, 100), QColor(Qt::red));
        QCOMPARE(picture.attributionLayer().shownLines(), (QStringList{QStringLiteral("Red maps"), QStringLiteral("Blue maps")}));
        settings.mapFiles = {{blue, true}, {red, true}};
        picture.setMapSettings(settings);
        QCOMPARE(picture.grab().toImage().pixelColor(100, 100), QColor(Qt::blue));
        // At zoom 0 only the blue file has a tile: only its attribution shows.
        picture.setView({0.5, 0.5}, scaleOfZoom(0));
        shown = picture.grab().toImage();
        QCOMPARE(picture.attributionLayer().shownLines(), QStringList{QStringLiteral("Blue maps")});
        // A file hidden in the list is not opened, and says nothing.
        settings.mapFiles = {{blue, false}, {red, true}};
        picture.setMapSettings(settings);
        picture.grab();
        QVERIFY(picture.attributionLayer().shownLines().isEmpty());
    }

    // The Map dialog adds files (one refused with its reason), orders and hides them; the
    // settings keep them for the next start.
    void theMapDialogListsTheFiles() {
        const QString bad = path(QStringLiteral("refused.mbtiles"));
        QFile badFile(bad);
        badFile.open(QIODevice::WriteOnly);
        badFile.write("no database");
        badFile.close();
        MapDialog dialog(TileSettings{}, {}, nullptr);
        dialog.setMapFileChooser([&](bool folder) { return folder ? QStringList{folder_} : QStringList{archive_, bad}; });
        dialog.findChild<QPushButton*>(QStringLiteral("addMapFileButton"))->click();
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("mapFileList"));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Coloured tiles"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("mapFileProblem"))->text(),
                 uiTextWith(TextId::mapFileRefused, QStringLiteral("refused.mbtiles: ") + mapFileProblemText(MapFileProblem::notArchive, {})));
        dialog.findChild<QPushButton*>(QStringLiteral("addTileFolderButton"))->click();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("coloured-folder"));  // a new file goes on top
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("mapFileProblem"))->text().isEmpty());
        dialog.findChild<QPushButton*>(QStringLiteral("mapFileDownButton"))->click();
        list->item(0)->setCheckState(Qt::Unchecked);
        const TileSettings chosen = dialog.settings();
        QCOMPARE(chosen.mapFiles, (std::vector<MapFileEntry>{{archive_, false}, {folder_, true}}));

        QSettings settings(path(QStringLiteral("settings/window.conf")), QSettings::IniFormat);
        QCOMPARE(storeTileSettings(settings, chosen), 0);
        settings.sync();
        QCOMPARE(loadTileSettings(settings).mapFiles, chosen.mapFiles);
    }

    // Each provider's template takes the key as one query value, whatever it holds, and asks
    // its own host; without a key its tiles cannot be switched on.
    void providersFillTheTemplate() {
        const QString key = QStringLiteral("k3y&apikey=other#x/@evil.example");
        QVERIFY(!tileProviders().empty());
        for (const TileProvider& provider : tileProviders()) {
            TileSettings settings = withProvider(TileSettings{}, provider);
            QCOMPARE(settings.provider, QString::fromLatin1(provider.id));
            QVERIFY(takesKey(settings.urlTemplate));
            QVERIFY(!settings.attribution.isEmpty());
            QVERIFY(settings.attribution.contains(QStringLiteral("OpenStreetMap")));
            QVERIFY(!canShowTiles(settings));
            settings.key = key;
            QVERIFY(canShowTiles(settings));
            const QUrl url = tileUrl(settings.urlTemplate, 3, 4, 5, false, settings.key);
            QVERIFY(url.isValid());
            QCOMPARE(url.host(), QUrl(QString::fromUtf8(provider.urlTemplate)).host());
            QVERIFY(url.path().endsWith(QStringLiteral("/3/4/5.png")));
            const QUrlQuery query(url);
            QCOMPARE(query.queryItems().size(), 1);
            QCOMPARE(query.queryItems(QUrl::FullyDecoded).front().second, key);
            QVERIFY(!url.hasFragment());
            QVERIFY(QUrl(QString::fromLatin1(provider.termsUrl)).scheme() == QLatin1String("https"));
        }
        // None of OpenStreetMap's own servers is listed.
        for (const TileProvider& provider : tileProviders()) QVERIFY(!QByteArray(provider.urlTemplate).contains("openstreetmap.org"));
    }

    // The key reaches the server in the address and nowhere else: not in the User-Agent, a
    // log line, the picture's notes, the dialog's texts, the settings file or the cache
    // folder's permissions; its own file is the owner's only.
    void theKeyStaysSecret() {
        const QString key = QStringLiteral("Zk9secretKEY42");
        RefusingServer server;
        QVERIFY(server.listening);
        capturedMessages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        TileSettings settings;
        settings.enabled = true;
        settings.urlTemplate = server.base() + QStringLiteral("/{z}/{x}/{y}.png?apikey={key}");
        settings.attribution = QStringLiteral("© tiles");
        settings.key = key;
        QStringList seen;
        {
            TileLayer layer;
            TileFetcher::Options options;
            options.cacheDirectory = path(QStringLiteral("cache"));
            layer.setFetcherOptions(options);
            layer.setSettings(settings);
            QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            layer.paint(painter, {0.5, 0.5, 256, 256, 256}, 1.0);
            painter.end();
            QTRY_VERIFY(layer.paused());
            seen << layer.note();
            QPainter again(&image);
            AttributionLayer notes(layer);
            notes.paint(again, {0.5, 0.5, 256, 256, 256}, 1.0);
            seen << notes.shownLines();
        }
        qInstallMessageHandler(previous);
        QVERIFY2(server.request.startsWith("GET /0/0/0.png?apikey=" + key.toLatin1() + " "), server.request.constData());
        const QByteArray agent = server.request.mid(server.request.toLower().indexOf("user-agent:")).split('\r').front();
        QVERIFY(!agent.isEmpty());
        QVERIFY(!agent.contains(key.toLatin1()));

        MapDialog dialog(settings, {}, nullptr);
        for (const QWidget* widget : dialog.findChildren<QWidget*>()) {
            seen << widget->toolTip() << widget->windowTitle() << widget->accessibleName();
            if (const auto* label = qobject_cast<const QLabel*>(widget)) seen << label->text();
            if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) seen << edit->displayText() << edit->placeholderText();
            if (const auto* button = qobject_cast<const QPushButton*>(widget)) seen << button->text();
        }
        QCOMPARE(dialog.settings().key, key);  // held, not shown
        const QString settingsFile = path(QStringLiteral("secret/window.conf"));
        {
            QSettings stored(settingsFile, QSettings::IniFormat);
            QCOMPARE(storeTileSettings(stored, dialog.settings()), 0);
            stored.sync();
            QCOMPARE(loadTileSettings(stored).key, key);
            QFile keyFile(tileKeyPath(stored));
            QVERIFY(keyFile.open(QIODevice::ReadOnly));
            QCOMPARE(keyFile.readAll().trimmed(), key.toLatin1());
            QCOMPARE(keyFile.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
            struct stat status {};
            QCOMPARE(::stat(QFile::encodeName(keyFile.fileName()).constData(), &status), 0);
            QCOMPARE(status.st_mode & 0777, 0600u);
        }
        QFile written(settingsFile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        seen << QString::fromUtf8(written.readAll());
        seen << capturedMessages;
        for (const QString& text : seen) QVERIFY2(!text.contains(key), qPrintable(text));
        // No key, no file.
        TileSettings without = settings;
        without.key.clear();
        QSettings stored(settingsFile, QSettings::IniFormat);
        QCOMPARE(storeTileSettings(stored, without), 0);
        QVERIFY(!QFile::exists(tileKeyPath(stored)));
        // The tile cache's folder is its owner's only: a keyed server's addresses are in it.
        QCOMPARE(QFileInfo(tileCacheDirectory()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    // Save picture writes the picture as shown, at the view's size and twice it, through the
    // menu's entry too; a write that fails leaves the old file.
    void savePictureWritesThePng() {
        const Itinerary route = threeWaypoints();
        RoutePicture picture;
        picture.resize(320, 200);
        picture.setItinerary(&route);
        TileSettings settings;
        const QString red = path(QStringLiteral("everywhere-red.mbtiles"));
        writeArchive(red, {{"format", "png"}, {"minzoom", "0"}, {"maxzoom", "0"}, {"attribution", "Red maps"}}, {{0, 0, 0, pictureOf(Qt::red)}});
        settings.mapFiles = {{red, true}};
        picture.setMapSettings(settings);
        picture.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picture));
        picture.setView(picture.view().centre(), scaleOfZoom(2));  // the tile of zoom 0 scaled up
        const QString file = path(QStringLiteral("picture.png"));
        QCOMPARE(picture.savePicture(file, 1), 0);
        QImage saved(file);
        QCOMPARE(saved.size(), QSize(320, 200));
        QCOMPARE(saved.pixelColor(3, 3), QColor(Qt::red));  // the map file, in a corner the route leaves
        QVERIFY(saved.pixelColor(316, 196) != QColor(Qt::red));  // the attribution's box
        QCOMPARE(picture.savePicture(file, 2), 0);
        QCOMPARE(QImage(file).size(), QSize(640, 400));

        std::optional<QSize> asked;
        const QString fromMenu = path(QStringLiteral("from-menu.png"));
        picture.setPictureChooser([&](QSize view) {
            asked = view;
            return std::optional<PictureChoice>(PictureChoice{fromMenu, 2});
        });
        picture.findChild<QAction*>(QStringLiteral("savePictureAction"))->trigger();
        QCOMPARE(asked, std::optional<QSize>(QSize(320, 200)));
        QCOMPARE(QImage(fromMenu).size(), QSize(640, 400));

        QCOMPARE(picture.savePicture(path(QStringLiteral("no-such-folder/picture.png")), 1), ENOENT);
        QCOMPARE(QImage(file).size(), QSize(640, 400));
    }
};

MIROVAN_UI_TEST_CLASS(MapFilesTests)

}  // namespace mirovan::uitest

#include "map_files_test.moc"
