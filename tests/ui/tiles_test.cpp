// Online tiles against a tile server scripted in the test on 127.0.0.1 (port 0, no proxy, no
// host name ever resolved): the request URL built from the template, the paths and headers
// sent, the disk cache's rules, the failure table with back-off through an injected clock, the
// stillness before requests and the limit of requests in flight, parent tiles, the
// attribution, the route picture with a silent server and with tiles off, and the Map dialog.
#include <QBuffer>
#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkProxy>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "ui/map/basemap.h"
#include "ui/map/tile_fetcher.h"
#include "ui/map/tile_layer.h"
#include "ui/map/tile_settings.h"
#include "ui/map/web_mercator.h"
#include "ui/main_dialog.h"
#include "ui/map_dialog.h"
#include "ui/route_picture.h"
#include "dialog_fixture.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

using namespace mirovan::map;

struct Seen {
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
};

struct Answer {
    int status = 200;
    QByteArray headers;  // "Name: value\r\n" lines
    QByteArray body;
    bool silent = false;  // never answered
    int delayMs = 0;
};

QByteArray pngOf(QColor colour, int side = 256) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Answer tile(QColor colour, QByteArray headers = "Cache-Control: max-age=3600\r\n") { return {200, headers, pngOf(colour)}; }

// An HTTP/1.1 server of a few lines: each request is answered as `script` says.
class TileServer : public QObject {
public:
    explicit TileServer(std::function<Answer(const Seen&)> script) : script_(std::move(script)) {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                auto buffer = std::make_shared<QByteArray>();
                auto waiting = std::make_shared<int>(0);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, waiting] {
                    buffer->append(socket->readAll());
                    for (qsizetype end; (end = buffer->indexOf("\r\n\r\n")) >= 0;) {
                        receive(socket, buffer->left(end), waiting);
                        buffer->remove(0, end + 4);
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, waiting] {
                    open -= *waiting;
                    *waiting = 0;
                    socket->deleteLater();
                });
            }
        });
        listening = server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    int requestsFor(const QByteArray& path) const {
        return int(std::count_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.path == path; }));
    }

    bool listening = false;
    std::vector<Seen> seen;
    int connections = 0;
    int open = 0;  // requests received and not answered yet
    int mostOpen = 0;

private:
    void receive(QTcpSocket* socket, const QByteArray& head, const std::shared_ptr<int>& waiting) {
        const QList<QByteArray> lines = head.split('\n');
        Seen request;
        request.path = lines.value(0).split(' ').value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        seen.push_back(request);
        const Answer answer = script_(request);
        ++*waiting;
        mostOpen = std::max(mostOpen, ++open);
        if (answer.silent) return;
        QPointer<QTcpSocket> guarded(socket);
        auto send = [this, guarded, answer, waiting] {
            if (!guarded || guarded->state() != QAbstractSocket::ConnectedState) return;
            --*waiting;
            --open;
            // The Date header is what the client's cache measures the age of an answer from.
            const QByteArray date =
                QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nDate: " + date + "\r\nContent-Length: " +
                               QByteArray::number(answer.body.size()) + "\r\n" + answer.headers + "\r\n" + answer.body;
            guarded->write(reply);
        };
        if (answer.delayMs > 0)
            QTimer::singleShot(answer.delayMs, this, send);
        else
            send();
    }

    QTcpServer server_;
    std::function<Answer(const Seen&)> script_;
};

// A fetcher with its own cache folder and a clock the test moves.
struct Fetching {
    explicit Fetching(int timeoutMs = tileTransferTimeoutMs, bool withCache = true) {
        TileFetcher::Options options;
        if (withCache) options.cacheDirectory = folder.path();
        options.transferTimeoutMs = timeoutMs;
        options.clockMs = [this] { return clock; };
        options.jitter = [] { return 0.0; };
        fetcher = std::make_unique<TileFetcher>(options);
        fetcher->network().setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QObject::connect(fetcher.get(), &TileFetcher::tileReady, [this](uint64_t key, const QImage& image) {
            ready.push_back(key);
            lastImage = image;
        });
        QObject::connect(fetcher.get(), &TileFetcher::tileUnavailable, [this](uint64_t key) { unavailable.push_back(key); });
    }
    void ask(const QString& url, uint64_t key = 1) { fetcher->want({{key, QUrl(url)}}); }
    // Lets replies and sockets move for a moment (for what must not happen).
    static void settle(int ms = 150) { QTest::qWait(ms); }

    QTemporaryDir folder;
    int64_t clock = 1000000;
    std::unique_ptr<TileFetcher> fetcher;
    std::vector<uint64_t> ready, unavailable;
    QImage lastImage;
};

TileSettings settingsFor(const TileServer& server, const QString& path = QStringLiteral("/{z}/{x}/{y}{r}.png")) {
    TileSettings settings;
    settings.enabled = true;
    settings.urlTemplate = server.base() + path;
    settings.attribution = QStringLiteral("© test tiles");
    return settings;
}

// A layer with its own cache folder, asking `server`.
struct Layered {
    explicit Layered(const TileSettings& settings) {
        TileFetcher::Options options;
        options.cacheDirectory = folder.path();
        layer.setFetcherOptions(options);
        layer.setSettings(settings);
    }
    // Paints `view` into an image of its size at `ratio`; what shows.
    bool paint(const MapView& view, double ratio = 1.0) {
        image = QImage(int(view.width * ratio), int(view.height * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        QPainter painter(&image);
        layer.paint(painter, view, ratio);
        return layer.tilesShown();
    }
    QTemporaryDir folder;
    TileLayer layer;
    QImage image;
};

MapView viewAt(double longitude, double latitude, double zoom, double width = 512, double height = 512) {
    return {webMercatorX(longitude), webMercatorY(latitude), scaleOfZoom(zoom), width, height};
}

class TilesTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QNetworkProxyFactory::setUseSystemConfiguration(false);
    }

    void tileUrlTakesOnlyNumbersIntoHttpAddresses_data() {
        QTest::addColumn<QString>("urlTemplate");
        QTest::addColumn<bool>("doubleResolution");
        QTest::addColumn<QString>("expected");  // "" when no request may be made
        QTest::addColumn<int>("problem");
        const int none = int(TemplateProblem::none);
        QTest::newRow("plain") << "http://127.0.0.1:8080/{z}/{x}/{y}.png" << false << "http://127.0.0.1:8080/5/17/11.png" << none;
        QTest::newRow("{r} at 1x") << "https://127.0.0.1/{z}/{x}/{y}{r}.png" << false << "https://127.0.0.1/5/17/11.png" << none;
        QTest::newRow("{r} at 2x") << "https://127.0.0.1/{z}/{x}/{y}{r}.png" << true << "https://127.0.0.1/5/17/11@2x.png" << none;
        QTest::newRow("query") << " http://127.0.0.1/t?z={z}&x={x}&y={y} " << false << "http://127.0.0.1/t?z=5&x=17&y=11" << none;
        QTest::newRow("upper-case scheme") << "HTTP://127.0.0.1/{z}/{x}/{y}" << false << "http://127.0.0.1/5/17/11" << none;
        QTest::newRow("local file") << "file:///home/user/{z}/{x}/{y}.png" << false << "" << int(TemplateProblem::notHttp);
        QTest::newRow("file with host") << "file://127.0.0.1/{z}/{x}/{y}.png" << false << "" << int(TemplateProblem::notHttp);
        QTest::newRow("ftp") << "ftp://127.0.0.1/{z}/{x}/{y}.png" << false << "" << int(TemplateProblem::notHttp);
        QTest::newRow("no host") << "http:///{z}/{x}/{y}.png" << false << "" << int(TemplateProblem::noHost);
        QTest::newRow("relative") << "/tiles/{z}/{x}/{y}.png" << false << "" << int(TemplateProblem::notHttp);
        QTest::newRow("no {y}") << "http://127.0.0.1/{z}/{x}.png" << false << "http://127.0.0.1/5/17.png"
                                << int(TemplateProblem::missingPlaceholder);
        QTest::newRow("empty") << "  " << false << "" << int(TemplateProblem::empty);
    }
    void tileUrlTakesOnlyNumbersIntoHttpAddresses() {
        QFETCH(QString, urlTemplate);
        QFETCH(bool, doubleResolution);
        QFETCH(QString, expected);
        QFETCH(int, problem);
        QCOMPARE(tileUrl(urlTemplate, 5, 17, 11, doubleResolution).toString(), expected);
        QCOMPARE(int(checkTemplate(urlTemplate)), problem);
    }

    void settingsAreKeptAndBroughtIntoRange() {
        QTemporaryDir folder;
        QSettings store(folder.filePath(QStringLiteral("window.ini")), QSettings::IniFormat);
        TileSettings kept{true, QStringLiteral("https://127.0.0.1/{z}/{x}/{y}.png"), QStringLiteral("© someone"), 17, 512, 300};
        storeTileSettings(store, kept);
        QCOMPARE(loadTileSettings(store), kept);
        // Hand-edited values: out of range, a size tiles do not come in, no attribution.
        store.setValue(QStringLiteral("map/maxZoom"), 99);
        store.setValue(QStringLiteral("map/tileSize"), 300);
        store.setValue(QStringLiteral("map/cacheMegabytes"), -5);
        store.setValue(QStringLiteral("map/attribution"), QStringLiteral("  "));
        const TileSettings loaded = loadTileSettings(store);
        QCOMPARE(loaded.maxZoom, largestTileZoom);
        QCOMPARE(loaded.tileSize, 256);
        QCOMPARE(loaded.cacheMegabytes, smallestTileCacheMegabytes);
        QVERIFY(!loaded.enabled);
        // Nothing stored: off, with the default cache size.
        QSettings empty(folder.filePath(QStringLiteral("empty.ini")), QSettings::IniFormat);
        QCOMPARE(loadTileSettings(empty), TileSettings{});
        QCOMPARE(TileSettings{}.cacheMegabytes, 200);
    }

    void backOffAndRetryAfter() {
        QCOMPARE(backOffMs(1, 0.0), 2000);
        QCOMPARE(backOffMs(2, 0.0), 4000);
        QCOMPARE(backOffMs(5, 0.0), 32000);
        QVERIFY(backOffMs(1, 0.999) > 2000 && backOffMs(1, 0.999) < 2500);
        QCOMPARE(backOffMs(9, 0.0), 512000);
        QCOMPARE(backOffMs(10, 0.0), longestBackOffMs);
        QCOMPARE(backOffMs(60, 0.9), longestBackOffMs);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QCOMPARE(retryAfterMs("7", now), 7000);
        QCOMPARE(retryAfterMs(" 0 ", now), 0);
        QCOMPARE(retryAfterMs("-3", now), -1);
        QCOMPARE(retryAfterMs("soon", now), -1);
        QCOMPARE(retryAfterMs("", now), -1);
        const QDateTime later = now.addSecs(90);
        const QByteArray httpDate = QLocale::c().toString(later, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
        QVERIFY(std::abs(retryAfterMs(httpDate, now) - 90000) <= 1000);
    }

    void requestsCarryTheUserAgentAndTheExactPath() {
        TileServer server([](const Seen&) { return tile(Qt::red); });
        QVERIFY(server.listening);
        Fetching f;
        f.ask(server.base() + QStringLiteral("/3/4/5.png"), 42);
        QTRY_COMPARE(f.ready.size(), size_t(1));
        QCOMPARE(f.ready[0], uint64_t(42));
        QCOMPARE(f.lastImage.pixelColor(10, 10), QColor(Qt::red));
        QCOMPARE(server.seen.size(), size_t(1));
        QCOMPARE(server.seen[0].path, QByteArray("/3/4/5.png"));
        QCOMPARE(server.seen[0].headers.value("user-agent"), tileUserAgent().toLatin1());
        QCOMPARE(tileUserAgent(), QStringLiteral("Mirovan/%1 (+%2)").arg(QLatin1String(MIROVAN_VERSION), QLatin1String(MIROVAN_HOME_URL_TEXT)));
    }

    // What the disk cache keeps and when it asks again.
    void cacheRules() {
        int staleAsked = 0;
        const QByteArray expired = "Thu, 01 Jan 2015 00:00:00 GMT";
        TileServer server([&](const Seen& request) -> Answer {
            if (request.path == "/fresh.png") return tile(Qt::green, "Cache-Control: max-age=3600\r\nETag: \"f1\"\r\n");
            if (request.path == "/no-expiry.png") return tile(Qt::blue, "");
            if (request.path == "/revalidated.png") {
                if (request.headers.value("if-none-match") == "\"r1\"") return {304, "ETag: \"r1\"\r\n", {}};
                return tile(Qt::yellow, "Expires: " + expired + "\r\nETag: \"r1\"\r\n");
            }
            if (request.path == "/stale.png") {
                if (staleAsked++ == 0) return tile(Qt::cyan, "Expires: " + expired + "\r\n");
                return {503, "", "busy"};
            }
            return {404, "", {}};
        });
        QVERIFY(server.listening);
        Fetching f;
        auto fetchTwice = [&](const char* path) {
            const size_t before = f.ready.size();
            f.ask(server.base() + QLatin1String(path), 1);
            QTRY_COMPARE(f.ready.size(), before + 1);
            f.clock += 60000;
            f.ask(server.base() + QLatin1String(path), 2);
            QTRY_COMPARE(f.ready.size(), before + 2);
        };
        // An expiry an hour ahead: the second time comes from the disk.
        fetchTwice("/fresh.png");
        QCOMPARE(server.requestsFor("/fresh.png"), 1);
        QCOMPARE(f.lastImage.pixelColor(0, 0), QColor(Qt::green));
        // No expiry at all: kept a week.
        fetchTwice("/no-expiry.png");
        QCOMPARE(server.requestsFor("/no-expiry.png"), 1);
        const QDateTime expiry = f.fetcher->diskCache()->metaData(QUrl(server.base() + "/no-expiry.png")).expirationDate();
        QVERIFY(std::abs(QDateTime::currentDateTimeUtc().secsTo(expiry) - unexpiringTileSeconds) < 3600);
        // Expired with an ETag: asked again with If-None-Match, and a 304 shows the stored tile.
        fetchTwice("/revalidated.png");
        QCOMPARE(server.requestsFor("/revalidated.png"), 2);
        QCOMPARE(server.seen.back().headers.value("if-none-match"), QByteArray("\"r1\""));
        QCOMPARE(f.lastImage.pixelColor(0, 0), QColor(Qt::yellow));
        // Expired and the server failing: the stored tile still shows.
        fetchTwice("/stale.png");
        QCOMPARE(server.requestsFor("/stale.png"), 2);
        QCOMPARE(f.lastImage.pixelColor(0, 0), QColor(Qt::cyan));
        // Clearing empties it.
        f.fetcher->clearCache();
        QVERIFY(!f.fetcher->diskCache()->metaData(QUrl(server.base() + "/fresh.png")).isValid());
    }

    // One answer each: what is emitted, whether the tile is kept in the cache, and how long
    // until it is asked for again (-1: not asked again).
    void failureTable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<int>("retryAfterMs");
        const QByteArray png = pngOf(Qt::red);
        QTest::newRow("404") << 404 << QByteArray() << QByteArray("no") << false << true << -1;
        QTest::newRow("410") << 410 << QByteArray() << QByteArray() << false << true << -1;
        QTest::newRow("429 Retry-After") << 429 << QByteArray("Retry-After: 7\r\n") << QByteArray() << false << false << 7000;
        QTest::newRow("503") << 503 << QByteArray() << QByteArray("busy") << false << false << 2000;
        QTest::newRow("500 Retry-After") << 500 << QByteArray("Retry-After: 30\r\n") << QByteArray() << false << false << 30000;
        QTest::newRow("HTML body") << 200 << QByteArray("Content-Type: text/html\r\n") << QByteArray("<html>login</html>") << false
                                   << true << -1;
        QTest::newRow("truncated PNG") << 200 << QByteArray("Cache-Control: max-age=3600\r\n") << png.left(png.size() / 2)
                                       << false << true << -1;
        QTest::newRow("silence") << 200 << QByteArray() << QByteArray() << true << false << 2000;
    }
    void failureTable() {
        QFETCH(int, status);
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        QFETCH(bool, unavailable);
        QFETCH(int, retryAfterMs);
        TileServer server([&](const Seen&) { return Answer{status, headers, body, silent}; });
        QVERIFY(server.listening);
        Fetching f(silent ? 300 : tileTransferTimeoutMs);
        const QString url = server.base() + QStringLiteral("/1/0/0.png");
        f.ask(url);
        if (unavailable) {
            QTRY_COMPARE(f.unavailable.size(), size_t(1));
            // Not an image: nothing of it stays in the cache.
            QVERIFY(!f.fetcher->diskCache()->metaData(QUrl(url)).isValid());
        } else {
            QTRY_COMPARE(f.fetcher->inFlight(), 0);
            QVERIFY(f.unavailable.empty());
        }
        QVERIFY(f.ready.empty());
        QCOMPARE(server.requestsFor("/1/0/0.png"), 1);
        if (retryAfterMs < 0) return;
        // Retried by the fetcher itself, not before its time.
        f.clock += retryAfterMs - 1;
        f.fetcher->pump();
        Fetching::settle();
        QCOMPARE(server.requestsFor("/1/0/0.png"), 1);
        f.clock += 1;
        f.fetcher->pump();
        QTRY_COMPARE(server.requestsFor("/1/0/0.png"), 2);
    }

    void backOffGrowsWhileTheServerFails() {
        TileServer server([](const Seen&) { return Answer{503, {}, "busy"}; });
        QVERIFY(server.listening);
        Fetching f;
        f.ask(server.base() + QStringLiteral("/a.png"));
        for (int asked = 1, wait = 2000; asked <= 4; ++asked, wait *= 2) {
            QTRY_COMPARE(server.requestsFor("/a.png"), asked);
            QTRY_COMPARE(f.fetcher->inFlight(), 0);
            f.clock += wait - 1;
            f.fetcher->pump();
            Fetching::settle(50);
            QCOMPARE(server.requestsFor("/a.png"), asked);
            f.clock += 1;
            f.fetcher->pump();
        }
    }

    void refusalPausesForTheRun() {
        TileServer server([](const Seen& request) { return request.path == "/0/0/0.png" ? Answer{403, {}, "no"} : tile(Qt::red); });
        QVERIFY(server.listening);
        Layered l(settingsFor(server));
        l.paint(viewAt(0, 0, 0, 256, 256));
        QTRY_VERIFY(l.layer.paused());
        l.layer.fetcher()->want({{7, QUrl(server.base() + "/1/0/0.png")}});
        Fetching::settle();
        QCOMPARE(server.seen.size(), size_t(1));
        // One quiet line in the corner, no tiles, no attribution.
        QVERIFY(!l.paint(viewAt(0, 0, 1, 256, 256)));
        QImage corner(200, 60, QImage::Format_ARGB32_Premultiplied);
        corner.fill(Qt::black);
        QPainter painter(&corner);
        l.layer.paintNotes(painter, corner.rect());
        painter.end();
        QVERIFY(corner.pixelColor(195, 55) != QColor(Qt::black));
    }

    // Ten zoom steps with no pause between them: only the last view is asked for, and then
    // never more than two requests at a time.
    void fastZoomAsksOnlyForTheFinalView() {
        TileServer server([](const Seen&) {
            Answer answer = tile(Qt::darkGreen);
            answer.delayMs = 30;
            return answer;
        });
        QVERIFY(server.listening);
        Layered l(settingsFor(server));
        for (int zoom = 3; zoom <= 12; ++zoom) l.paint(viewAt(2.35, 48.85, zoom, 800, 600));
        // No event has run since the paints, so the view has not been still: nothing is asked for yet.
        QVERIFY(!l.layer.fetcher() || l.layer.fetcher()->inFlight() == 0);
        // 800 x 600 at zoom 12 centred on Paris: 4 columns by 3 or 4 rows.
        QTRY_VERIFY_WITH_TIMEOUT(server.seen.size() >= 12, 5000);
        QTRY_COMPARE(l.layer.fetcher()->inFlight(), 0);
        for (const Seen& request : server.seen) QVERIFY2(request.path.startsWith("/12/"), request.path.constData());
        QCOMPARE(server.mostOpen, 2);
        // Every tile of the view came: painted again, the view is all tiles.
        QVERIFY(l.paint(viewAt(2.35, 48.85, 12, 800, 600)));
        QCOMPARE(l.image.pixelColor(5, 5), QColor(Qt::darkGreen));
        QCOMPARE(l.image.pixelColor(795, 595), QColor(Qt::darkGreen));
        // Cleared: the tiles go, and the same view asks for them again.
        const size_t asked = server.seen.size();
        l.layer.clearCache();
        QVERIFY(!l.paint(viewAt(2.35, 48.85, 12, 800, 600)));
        QTRY_COMPARE(server.seen.size(), 2 * asked);
    }

    void leavingTheViewAbortsItsRequests() {
        TileServer server([](const Seen& request) { return request.path.startsWith("/6/") ? Answer{200, {}, {}, true} : tile(Qt::red); });
        QVERIFY(server.listening);
        Layered l(settingsFor(server));
        l.paint(viewAt(2.35, 48.85, 6, 256, 256));
        QTRY_VERIFY(l.layer.fetcher() && l.layer.fetcher()->inFlight() == 2);
        l.paint(viewAt(-70, -30, 9, 256, 256));
        QTRY_COMPARE(server.open, 0);  // the sockets of the aborted replies were closed
        QTRY_VERIFY(std::any_of(server.seen.begin(), server.seen.end(), [](const Seen& s) { return s.path.startsWith("/9/"); }));
    }

    void doubleResolutionTilesAtRatio_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("1 with {r}") << 1.0 << "/{z}/{x}/{y}{r}.png" << QByteArray("/0/0/0.png");
        QTest::newRow("1.25 with {r}") << 1.25 << "/{z}/{x}/{y}{r}.png" << QByteArray("/0/0/0.png");
        QTest::newRow("1.5 with {r}") << 1.5 << "/{z}/{x}/{y}{r}.png" << QByteArray("/0/0/0@2x.png");
        QTest::newRow("2 with {r}") << 2.0 << "/{z}/{x}/{y}{r}.png" << QByteArray("/0/0/0@2x.png");
        QTest::newRow("2 without {r}") << 2.0 << "/{z}/{x}/{y}.png" << QByteArray("/0/0/0.png");
    }
    void doubleResolutionTilesAtRatio() {
        QFETCH(double, ratio);
        QFETCH(QString, path);
        QFETCH(QByteArray, expected);
        TileServer server([](const Seen&) { return tile(Qt::red); });
        QVERIFY(server.listening);
        Layered l(settingsFor(server, path));
        l.paint(viewAt(0, 0, 0, 256, 256), ratio);
        QTRY_COMPARE(server.seen.size(), size_t(1));
        QCOMPARE(server.seen[0].path, expected);
    }

    // A tile shows at once, a missing one is its parent scaled up from memory, and the
    // attribution shows exactly while tiles do.
    void parentTilesAndTheAttribution() {
        TileServer server([](const Seen& request) {
            if (request.path == "/1/0/0.png") return tile(Qt::magenta);
            return Answer{200, {}, {}, true};
        });
        QVERIFY(server.listening);
        Layered l(settingsFor(server));
        auto attributionShown = [&] {
            QImage corner(300, 40, QImage::Format_ARGB32_Premultiplied);
            corner.fill(Qt::black);
            QPainter painter(&corner);
            l.layer.paintNotes(painter, corner.rect());
            return corner.pixelColor(296, 36) != QColor(Qt::black);
        };
        // Zoom 1, the top left tile under the view's centre.
        const MapView atZoom1{0.3, 0.3, scaleOfZoom(1), 256, 256};
        QVERIFY(!l.paint(atZoom1));
        QVERIFY(!attributionShown());
        QSignalSpy changed(&l.layer, &TileLayer::tilesChanged);
        QTRY_VERIFY(changed.count() > 0);
        QVERIFY(l.paint(atZoom1));
        QCOMPARE(l.image.pixelColor(128, 128), QColor(Qt::magenta));
        QCOMPARE(l.image.pixelColor(255, 255), QColor(Qt::black));  // its neighbour never came
        QVERIFY(attributionShown());
        // Zoom 2 inside it: no tile of zoom 2 has come, the parent stands in.
        QVERIFY(l.paint({0.2, 0.2, scaleOfZoom(2), 256, 256}));
        QCOMPARE(l.image.pixelColor(128, 128), QColor(Qt::magenta));
        // A view with neither tile nor parent: no attribution.
        QVERIFY(!l.paint({0.75, 0.75, scaleOfZoom(4), 256, 256}));
        QVERIFY(!attributionShown());
        // Tiles switched off: nothing drawn even where tiles were held.
        TileSettings off = l.layer.settings();
        off.enabled = false;
        l.layer.setSettings(off);
        QVERIFY(!l.paint(atZoom1));
        QVERIFY(!attributionShown());
    }

    void notFoundIsNotAskedAgain() {
        TileServer server([](const Seen&) { return Answer{404, {}, {}}; });
        QVERIFY(server.listening);
        Layered l(settingsFor(server));
        l.paint(viewAt(0, 0, 0, 256, 256));
        QTRY_COMPARE(server.seen.size(), size_t(1));
        QTRY_COMPARE(l.layer.fetcher()->inFlight(), 0);
        l.paint(viewAt(0, 0, 1, 512, 512));
        l.paint(viewAt(0, 0, 0, 256, 256));
        QTest::qWait(tileStillnessMs * 2);
        QCOMPARE(server.seen.size(), size_t(1));
    }

    // With a server that never answers, the picture paints at once and shows the base map.
    void silentServerLeavesTheBaseMap() {
        TileServer server([](const Seen&) { return Answer{200, {}, {}, true}; });
        QVERIFY(server.listening);
        Itinerary route;
        RoutePicture withTiles, without;
        QImage tiled(400, 300, QImage::Format_ARGB32_Premultiplied), plain(tiled.size(), tiled.format());
        for (RoutePicture* picture : {&withTiles, &without}) {
            picture->resize(tiled.size());
            picture->setItinerary(&route);
            picture->render(&plain);  // the pending resize fits the empty route: the view is set after it
            picture->setView({webMercatorX(2.5), webMercatorY(46.5)}, scaleOfZoom(5));
        }
        withTiles.tileLayer().setSettings(settingsFor(server));
        withTiles.render(&tiled);
        QTRY_COMPARE(server.open, maxRequestsPerHost);  // requests hang on the server
        for (RoutePicture* picture : {&withTiles, &without}) picture->setView({webMercatorX(2.6), webMercatorY(46.5)}, scaleOfZoom(5));
        // A paint that waited for the hanging requests would never return (the test's time limit
        // ends it); this one returns with the requests still hanging and the base map alone.
        withTiles.render(&tiled);
        QCOMPARE(withTiles.tileLayer().fetcher()->inFlight(), maxRequestsPerHost);
        without.render(&plain);
        QCOMPARE(tiled, plain);
    }

    void tilesOffMeanNoConnection_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("attribution");
        QTest::newRow("switched off") << false << "© tiles";
        QTest::newRow("no attribution") << true << "";
    }
    void tilesOffMeanNoConnection() {
        QFETCH(bool, enabled);
        QFETCH(QString, attribution);
        TileServer server([](const Seen&) { return tile(Qt::red); });
        QVERIFY(server.listening);
        RoutePicture picture;
        picture.resize(300, 200);
        TileSettings settings = settingsFor(server);
        settings.enabled = enabled;
        settings.attribution = attribution;
        picture.tileLayer().setSettings(settings);
        QImage image(picture.size(), QImage::Format_ARGB32_Premultiplied);
        picture.render(&image);
        QTest::qWait(tileStillnessMs * 2);
        picture.render(&image);
        QCOMPARE(server.connections, 0);
        QVERIFY(!picture.tileLayer().fetcher());
    }

    // The window's Map command: the choice goes to the picture and to the user's settings, where
    // the next window finds it; a cancel changes nothing.
    void theMapCommandKeepsItsSettings() {
        QSettings(QSettings::UserScope, QStringLiteral("mirovan"), QStringLiteral("window")).clear();
        const TileSettings chosen{true, QStringLiteral("https://127.0.0.1/{z}/{x}/{y}.png"), QStringLiteral("© tiles"), 16, 512, 50};
        std::vector<std::optional<TileSettings>> answers{chosen, std::nullopt};
        std::vector<TileSettings> shown;
        DesktopSeams seams;
        seams.chooseTileSettings = [&](const TileSettings& current, const std::function<void()>&) {
            shown.push_back(current);
            std::optional<TileSettings> answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        {
            MainDialog window(seams);
            auto* picture = window.findChild<RoutePicture*>(QStringLiteral("routePicture"));
            auto* command = window.findChild<QAction*>(QStringLiteral("mapAction"));
            QVERIFY(picture && command);
            QCOMPARE(picture->tileLayer().settings(), TileSettings{});  // off at the first start
            command->trigger();
            QCOMPARE(picture->tileLayer().settings(), chosen);
            command->trigger();  // cancelled
            QCOMPARE(picture->tileLayer().settings(), chosen);
            QCOMPARE(shown.size(), size_t(2));
            QCOMPARE(shown[1], chosen);
        }
        MainDialog again;
        QCOMPARE(again.findChild<RoutePicture*>(QStringLiteral("routePicture"))->tileLayer().settings(), chosen);
        QSettings(QSettings::UserScope, QStringLiteral("mirovan"), QStringLiteral("window")).clear();
    }

    void mapDialogNeedsAnAddressAndAnAttribution_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("attribution");
        QTest::addColumn<bool>("canSwitchOn");
        QTest::addColumn<TextId>("problemText");  // none: no problem
        QTest::newRow("both") << "https://127.0.0.1/{z}/{x}/{y}.png" << "© tiles" << true << TextId::none;
        QTest::newRow("blank") << "" << "" << false << TextId::none;
        QTest::newRow("no attribution") << "https://127.0.0.1/{z}/{x}/{y}.png" << " " << false << TextId::tileAttributionNeeded;
        QTest::newRow("local file") << "file:///tmp/{z}/{x}/{y}.png" << "© tiles" << false << TextId::tileAddressProblem;
        QTest::newRow("no {x}") << "https://127.0.0.1/{z}/{y}.png" << "© tiles" << false << TextId::tileAddressProblem;
    }
    void mapDialogNeedsAnAddressAndAnAttribution() {
        QFETCH(QString, address);
        QFETCH(QString, attribution);
        QFETCH(bool, canSwitchOn);
        QFETCH(TextId, problemText);
        int cleared = 0;
        MapDialog dialog(TileSettings{}, [&cleared] { ++cleared; }, nullptr);
        QVERIFY(!control<QCheckBox>(dialog, "showTilesBox")->isEnabled());
        control<QLineEdit>(dialog, "addressEdit")->setText(address);
        control<QLineEdit>(dialog, "attributionEdit")->setText(attribution);
        QCOMPARE(control<QCheckBox>(dialog, "showTilesBox")->isEnabled(), canSwitchOn);
        QCOMPARE(control<QLabel>(dialog, "problemLine")->text(), QString::fromUtf8(text(problemText)));
        control<QCheckBox>(dialog, "showTilesBox")->setChecked(true);
        QCOMPARE(dialog.settings().enabled, canSwitchOn);
        QCOMPARE(dialog.settings().cacheMegabytes, defaultTileCacheMegabytes);
        control<QPushButton>(dialog, "clearCacheButton")->click();
        QCOMPARE(cleared, 1);
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(TilesTests)

}  // namespace mirovan::uitest

#include "tiles_test.moc"
