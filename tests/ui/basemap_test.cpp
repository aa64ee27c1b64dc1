// The offline base map: the compiled-in resource read in one pass, the decoder against damaged
// bytes, where land, sea and lakes land by pixel, the level and the vertex cap, and the
// route picture's background kept across route edits.
#include <QImage>
#include <QPainter>
#include <QResource>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "ui/map/basemap.h"
#include "ui/map/basemap_painter.h"
#include "ui/map/map_background.h"
#include "ui/map/web_mercator.h"
#include "ui/route_picture.h"
#include "ui_tests.h"

Q_DECLARE_METATYPE(mirovan::map::DecodeStatus)

namespace mirovan::uitest {
namespace {

using namespace mirovan::map;

enum class Ground { land, sea, lake, water };  // water: sea or lake

QByteArray resourceBytes() {
    const QResource resource(QStringLiteral(":/mirovan/map/basemap.bin"));
    return QByteArray(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
}

DecodeStatus decode(const QByteArray& bytes, BaseMap& map) {
    return decodeBaseMap(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), map);
}

MapView viewAt(double longitude, double latitude, double zoom, double width, double height) {
    return {webMercatorX(longitude), webMercatorY(latitude), scaleOfZoom(zoom), width, height};
}

// Where a position shows in the view, in the copy of the world nearest the view's centre.
QPointF pixelIn(const MapView& view, double longitude, double latitude) {
    double x = webMercatorX(longitude);
    x += std::round(view.centreX - x);
    return view.toPixel({x, webMercatorY(latitude)});
}

// A small resource written here: one level of one line layer with one run of `vertices`.
QByteArray tinyResource(const std::vector<Vertex>& vertices, Box box, uint16_t version = baseMapVersion) {
    QByteArray body;
    auto varint = [&body](uint64_t v) {
        for (; v >= 0x80; v >>= 7) body.append(char((v & 0x7f) | 0x80));
        body.append(char(v));
    };
    varint(1);
    for (int32_t v : {box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY}) varint(uint64_t(v));
    varint(1);
    varint(vertices.size());
    Vertex previous{box.minX, box.minY};
    for (Vertex v : vertices) {
        for (int64_t d : {int64_t(v.x) - previous.x, int64_t(v.y) - previous.y}) varint(d >= 0 ? uint64_t(d) << 1 : (uint64_t(-d) << 1) - 1);
        previous = v;
    }
    QByteArray file("MVBM");
    auto little = [&file](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) file.append(char((v >> (8 * i)) & 0xff));
    };
    little(version, 2);
    little(1, 2);
    little(uint32_t(12 + 2 + 6 + body.size()), 4);
    file.append(char(0)).append(char(1));                       // level from zoom 0, one layer
    file.append(char(LayerKind::coastline)).append(char(0));  // coastline, drawn from zoom 0
    little(uint32_t(body.size()), 4);
    return file + body;
}

void fillRoute(Itinerary& route, const std::vector<std::pair<float, float>>& positions) {
    for (auto [longitude, latitude] : positions) {
        const int32_t at = route.append();
        route.setLongitude(at, longitude);
        route.setLatitude(at, latitude);
    }
}

class BaseMapTests : public QObject {
    Q_OBJECT
private slots:
    void resourceDecodesWholeInOnePass() {
        const QByteArray bytes = resourceBytes();
        QVERIFY(bytes.size() > 1000000);
        QCOMPARE(bytes.left(4), QByteArray("MVBM"));
        QCOMPARE(uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8, int(baseMapVersion));
        BaseMap first, second;
        QCOMPARE(decode(bytes, first), DecodeStatus::ok);
        QCOMPARE(decode(bytes, second), DecodeStatus::ok);
        const BaseMap& builtIn = builtInBaseMap();
        QCOMPARE(builtIn.levels.size(), size_t(3));
        std::vector<int> firstZooms;
        for (const Level& level : builtIn.levels) firstZooms.push_back(level.firstZoom);
        QCOMPARE(firstZooms, (std::vector<int>{0, 3, 6}));
        for (size_t l = 0; l < first.levels.size(); ++l) {
            const Level& level = first.levels[l];
            QCOMPARE(level.layers.size(), second.levels[l].layers.size());
            std::vector<bool> kinds(6);
            for (size_t i = 0; i < level.layers.size(); ++i) {
                const Layer& layer = level.layers[i];
                const Layer& again = second.levels[l].layers[i];
                kinds[size_t(layer.kind)] = true;
                QVERIFY(std::equal(layer.vertices.begin(), layer.vertices.end(), again.vertices.begin(), again.vertices.end(),
                                   [](Vertex a, Vertex b) { return a.x == b.x && a.y == b.y; }));
                QCOMPARE(layer.ringStarts, again.ringStarts);
                QCOMPARE(layer.vertices.size(), builtIn.levels[l].layers[i].vertices.size());
                for (const Piece& piece : layer.pieces) {
                    const uint32_t begin = layer.ringStarts[piece.firstRing];
                    const uint32_t end = layer.ringStarts[piece.firstRing + piece.ringCount];
                    QVERIFY(end - begin <= (layer.isFill() ? fillPieceLimit : lineRunLimit));
                    if (!layer.isFill()) QCOMPARE(piece.ringCount, 1u);
                    for (uint32_t v = begin; v < end; ++v) {
                        const Vertex p = layer.vertices[v];
                        QVERIFY(p.x >= piece.box.minX && p.x <= piece.box.maxX && p.y >= piece.box.minY && p.y <= piece.box.maxY);
                    }
                }
                for (size_t p = 1; p < layer.places.size(); ++p) {
                    QVERIFY(layer.places[p - 1].minZoom <= layer.places[p].minZoom);
                    QVERIFY(!layer.places[p].name.empty());
                }
            }
            // Land, lakes, country borders, coastline and places at every level; first-level
            // borders from the middle level on.
            QCOMPARE(kinds, (std::vector<bool>{true, true, true, l > 0, true, true}));
        }
    }

    void decoderRefusesDamagedBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<DecodeStatus>("status");
        const Box box{100, 200, 300, 400};
        const QByteArray good = tinyResource({{100, 200}, {300, 400}}, box);
        QTest::newRow("sound") << good << DecodeStatus::ok;
        QTest::newRow("empty") << QByteArray() << DecodeStatus::badHeader;
        QTest::newRow("other magic") << QByteArray("MVBX").append(good.mid(4)) << DecodeStatus::badHeader;
        QTest::newRow("version 2") << tinyResource({{100, 200}, {300, 400}}, box, 2) << DecodeStatus::badVersion;
        QTest::newRow("cut short") << good.left(good.size() - 1) << DecodeStatus::truncated;
        QTest::newRow("a byte more") << good + QByteArray(1, '\0') << DecodeStatus::truncated;
        QTest::newRow("vertex outside its box") << tinyResource({{100, 200}, {301, 400}}, box) << DecodeStatus::badValue;
        QTest::newRow("one vertex") << tinyResource({{100, 200}}, box) << DecodeStatus::badValue;
        std::vector<Vertex> tooLong(lineRunLimit + 1, Vertex{150, 250});
        QTest::newRow("run over the limit") << tinyResource(tooLong, box) << DecodeStatus::badValue;
        QTest::newRow("box beyond the world") << tinyResource({{0, 0}, {1 << 25, 0}}, Box{0, 0, 1 << 25, 0}) << DecodeStatus::badValue;
    }
    void decoderRefusesDamagedBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(DecodeStatus, status);
        BaseMap map;
        QCOMPARE(decode(bytes, map), status);
        QCOMPARE(map.levels.empty(), status != DecodeStatus::ok);
    }

    // Every byte of the resource's head changed in turn: decoding ends, either whole or empty.
    void decoderSurvivesChangedBytes() {
        const QByteArray bytes = resourceBytes().left(200000);
        QByteArray changed = resourceBytes();
        for (qsizetype at : {qsizetype(5), qsizetype(6), qsizetype(13), qsizetype(16), qsizetype(20), qsizetype(40),
                             qsizetype(1000), qsizetype(30000), qsizetype(150000)}) {
            for (char value : {'\x00', '\x7f', '\xff'}) {
                const char kept = changed[at];
                changed[at] = value;
                BaseMap map;
                const DecodeStatus status = decode(changed, map);
                QVERIFY(status == DecodeStatus::ok || map.levels.empty());
                changed[at] = kept;
            }
        }
        BaseMap map;
        QCOMPARE(decode(bytes, map), DecodeStatus::truncated);
        QVERIFY(map.levels.empty());
    }

    void whereThingsLand_data() {
        QTest::addColumn<double>("centreLongitude");
        QTest::addColumn<double>("centreLatitude");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<Ground>("ground");
        QTest::newRow("Paris, world") << 2.35 << 48.86 << 1.0 << 2.35 << 48.86 << Ground::land;
        QTest::newRow("Siberia, world under a tile") << 0.0 << 0.0 << -1.0 << 95.0 << 60.0 << Ground::land;
        QTest::newRow("Siberia, repeated worlds") << 0.0 << 0.0 << -3.0 << 95.0 << 60.0 << Ground::land;
        QTest::newRow("Pacific, repeated worlds") << 0.0 << 0.0 << -3.0 << -150.0 << 0.0 << Ground::sea;
        QTest::newRow("Siberia, a far copy") << 700.0 << 0.0 << -3.0 << 815.0 << 60.0 << Ground::land;
        QTest::newRow("Paris, France") << 2.35 << 48.86 << 5.0 << 2.35 << 48.86 << Ground::land;
        QTest::newRow("Paris, town") << 2.35 << 48.86 << 10.0 << 2.35 << 48.86 << Ground::land;
        QTest::newRow("Bay of Biscay") << -4.0 << 45.5 << 5.0 << -4.0 << 45.5 << Ground::sea;
        QTest::newRow("Bay of Biscay, close") << -4.0 << 45.5 << 8.0 << -4.0 << 45.5 << Ground::sea;
        QTest::newRow("Lake Geneva") << 6.55 << 46.44 << 9.0 << 6.55 << 46.44 << Ground::lake;
        QTest::newRow("Lausanne by the lake") << 6.55 << 46.44 << 9.0 << 6.63 << 46.54 << Ground::land;
        QTest::newRow("Caspian, world") << 50.5 << 42.0 << 2.0 << 50.5 << 42.0 << Ground::water;
        QTest::newRow("Caspian, region") << 50.5 << 42.0 << 5.0 << 50.5 << 42.0 << Ground::water;
        QTest::newRow("Caspian, close") << 50.5 << 42.0 << 7.0 << 50.5 << 42.0 << Ground::water;
        QTest::newRow("Chukotka west of 180") << 180.0 << 66.0 << 4.0 << 179.0 << 67.5 << Ground::land;
        QTest::newRow("Chukotka east of 180") << 180.0 << 66.0 << 4.0 << -179.0 << 67.5 << Ground::land;
        QTest::newRow("Alaska from 180") << 180.0 << 66.0 << 3.0 << -160.0 << 66.0 << Ground::land;
        QTest::newRow("Bering Sea from 180") << 180.0 << 66.0 << 3.0 << -175.0 << 60.0 << Ground::sea;
        QTest::newRow("Chukotka from the west copy") << -180.0 << 66.0 << 4.0 << 179.0 << 67.5 << Ground::land;
        QTest::newRow("Alaska, fine level") << -179.5 << 66.0 << 6.0 << -176.0 << 66.5 << Ground::land;
        QTest::newRow("Arctic at 85 N") << 0.0 << 85.0 << 2.0 << 0.0 << 84.0 << Ground::sea;
        QTest::newRow("Greenland from 85 N") << -40.0 << 85.0 << 2.0 << -40.0 << 82.0 << Ground::land;
    }
    void whereThingsLand() {
        QFETCH(double, centreLongitude);
        QFETCH(double, centreLatitude);
        QFETCH(double, zoom);
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        QFETCH(Ground, ground);
        const MapView view = viewAt(centreLongitude, centreLatitude, zoom, 320, 240);
        QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        BaseMapPainter map(builtInBaseMap());
        const PaintedMap painted = map.paintMap(painter, view, false);  // no names over the probe
        painter.end();
        QCOMPARE(painted.level, levelForView(builtInBaseMap(), view));
        const QPointF at = pixelIn(view, longitude, latitude);
        QVERIFY(QRectF(image.rect()).contains(at));
        const QColor seen = image.pixelColor(int(at.x()), int(at.y()));
        const bool right = ground == Ground::land    ? seen == landColour
                           : ground == Ground::sea   ? seen == seaColour
                           : ground == Ground::lake  ? seen == lakeColour
                                                     : seen == seaColour || seen == lakeColour;
        QVERIFY2(right, qPrintable(seen.name()));
    }

    void levelByZoomThenCap_data() {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("zoomLevel");
        QTest::newRow("world") << 0.0 << 0.0 << 1.6 << 800 << 600 << 0;
        QTest::newRow("below 3") << 10.0 << 50.0 << 2.99 << 800 << 600 << 0;
        QTest::newRow("at 3") << 10.0 << 50.0 << 3.0 << 800 << 600 << 1;
        QTest::newRow("France below 6") << 2.5 << 46.5 << 5.99 << 800 << 600 << 1;
        QTest::newRow("France at 6") << 2.5 << 46.5 << 6.0 << 800 << 600 << 2;
        QTest::newRow("Norway at 6, large") << 14.0 << 65.0 << 6.0 << 1920 << 1200 << 2;
        QTest::newRow("Alps at 8, large") << 8.5 << 46.3 << 8.0 << 1920 << 1200 << 2;
        QTest::newRow("Aegean at 7, large") << 25.0 << 38.0 << 7.0 << 1920 << 1200 << 2;
        QTest::newRow("open Pacific at 12") << -140.0 << 0.0 << 12.0 << 800 << 600 << 2;
    }
    void levelByZoomThenCap() {
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        QFETCH(double, zoom);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, zoomLevel);
        const BaseMap& map = builtInBaseMap();
        const MapView view = viewAt(longitude, latitude, zoom, width, height);
        QCOMPARE(levelOfZoom(map, zoom), zoomLevel);
        const int level = levelForView(map, view);
        QVERIFY(level <= zoomLevel);
        QVERIFY(level == 0 || visibleVertices(map, level, view) <= visibleVertexCap);
        // A coarser level only when the finer one is over the cap.
        for (int finer = level + 1; finer <= zoomLevel; ++finer) QVERIFY(visibleVertices(map, finer, view) > visibleVertexCap);
    }

    // Views no map can show: the sea alone, nothing counted.
    void viewsBeyondTheWorldShowTheSea_data() {
        QTest::addColumn<double>("centreX");
        QTest::addColumn<double>("scale");
        QTest::newRow("far east") << 1e12 << 256.0;
        QTest::newRow("far west") << -1e300 << 256.0;
        QTest::newRow("not a number") << std::nan("") << 256.0;
        QTest::newRow("infinite scale") << 0.5 << std::numeric_limits<double>::infinity();
        QTest::newRow("no scale") << 0.5 << 0.0;
    }
    void viewsBeyondTheWorldShowTheSea() {
        QFETCH(double, centreX);
        QFETCH(double, scale);
        const MapView view{centreX, 0.5, scale, 64, 48};
        QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        BaseMapPainter map(builtInBaseMap());
        const PaintedMap painted = map.paintMap(painter, view);
        painter.end();
        QCOMPARE(painted.level, -1);
        QCOMPARE(visibleVertices(builtInBaseMap(), 0, view), size_t(0));
        QCOMPARE(image.pixelColor(32, 24), seaColour);
    }

    void placeNamesStayFewAndApart() {
        const BaseMap& map = builtInBaseMap();
        BaseMapPainter painter(map);
        QImage image(1920, 1200, QImage::Format_ARGB32_Premultiplied);
        QPainter onImage(&image);
        const PaintedMap europe = painter.paintMap(onImage, viewAt(10.0, 50.0, 6.0, 1920, 1200));
        QCOMPARE(europe.labels, maxPlaceLabels);
        const std::vector<QRectF>& boxes = painter.labelBoxes();
        QCOMPARE(boxes.size(), size_t(maxPlaceLabels));
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) QVERIFY(!boxes[i].intersects(boxes[j]));
        const PaintedMap ocean = painter.paintMap(onImage, viewAt(-140.0, -40.0, 6.0, 1920, 1200));
        QCOMPARE(ocean.labels, 0);
    }

    // A name gives way to what the route keeps clear, and comes back once the room is free;
    // a box away from every name changes none.
    void placeNamesGiveWayToKeptBoxes() {
        BaseMapPainter painter(builtInBaseMap());
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        QPainter onImage(&image);
        const MapView view = viewAt(4.8, 45.76, 7.0, 800, 600);
        painter.paintMap(onImage, view);
        const std::vector<QRectF> alone = painter.labelBoxes();
        QVERIFY(!alone.empty());
        const QPointF taken = alone.front().center();
        painter.paintNames(onImage, view, {QRectF(-50, -50, 10, 10)});
        QCOMPARE(painter.labelBoxes(), alone);
        painter.paintNames(onImage, view, {QRectF(taken, QSizeF(2, 2))});
        QVERIFY(!painter.labelBoxes().empty());
        for (const QRectF& box : painter.labelBoxes()) QVERIFY(!box.contains(taken));
        painter.paintNames(onImage, view, {});
        QCOMPARE(painter.labelBoxes(), alone);
    }

    // In the picture: a waypoint moved onto a name pushes it away, over the same background.
    void routeDotsPushPlaceNamesAway() {
        Itinerary route;
        fillRoute(route, {{4.0f, 45.0f}, {5.6f, 46.5f}});
        RoutePicture picture;
        picture.resize(600, 450);
        picture.setItinerary(&route);
        QImage image(picture.size(), QImage::Format_ARGB32_Premultiplied);
        picture.render(&image);
        const std::vector<QRectF> before = picture.baseMap().labelBoxes();
        QVERIFY(!before.empty());
        const QPointF onName = before.back().center();
        const int composed = picture.mapBackground().compositions();
        const LonLat moved = picture.positionAt(onName);
        route.setLongitude(1, float(moved.longitude));
        route.setLatitude(1, float(moved.latitude));
        picture.routeChanged();
        picture.render(&image);
        QCOMPARE(picture.mapBackground().compositions(), composed);
        QVERIFY(picture.baseMap().labelBoxes() != before);
        const std::vector<QRectF> kept = picture.routeLayer().keptClear(picture.view());
        for (const QRectF& name : picture.baseMap().labelBoxes())
            for (const QRectF& room : kept) QVERIFY(!name.intersects(room));
    }

    void backgroundIsComposedOncePerView() {
        MapBackground background;
        struct Counted : MapLayer {
            void paint(QPainter&, const MapView&, double) override { ++paints; }
            int paints = 0;
        } counted;
        const std::array<MapLayer*, 1> overlay{&counted};
        const MapView view = viewAt(2.35, 48.86, 5.0, 200, 100);
        QCOMPARE(background.compose(view, 1.0, overlay).size(), QSize(200, 100));
        background.compose(view, 1.0, overlay);
        QCOMPARE(background.compositions(), 1);
        QCOMPARE(background.compose(view, 2.0, overlay).size(), QSize(400, 200));
        QCOMPARE(background.compositions(), 2);
        background.invalidate();
        background.compose(view, 2.0, overlay);
        MapView panned = view;
        panned.centreX += 1e-6;
        background.compose(panned, 2.0, overlay);
        QCOMPARE(background.compositions(), 4);
        QCOMPARE(counted.paints, 4);
    }

    // A route over the antimeridian is drawn on one piece of map: Chukotka and Alaska both
    // show under it, and a route edit reuses the background while a zoom draws it again.
    void routePictureDrawsTheMapUnderTheRoute() {
        Itinerary route;
        fillRoute(route, {{171.3f, 67.2f}, {179.6f, 67.6f}, {-179.6f, 67.6f}, {-157.7f, 66.3f}});
        RoutePicture picture;
        picture.resize(400, 300);
        picture.setItinerary(&route);
        QImage image(picture.size(), QImage::Format_ARGB32_Premultiplied);
        picture.render(&image);
        const QImage& background = picture.mapBackground().image();
        for (int row = 0; row < route.count(); ++row) {
            const QPointF at = picture.pixelOf(row);
            QVERIFY2(background.pixelColor(int(at.x()), int(at.y())) == landColour,
                     qPrintable(QString::number(row) + QLatin1Char(' ') + background.pixelColor(int(at.x()), int(at.y())).name()));
        }
        const int composed = picture.mapBackground().compositions();
        route.setLatitude(3, 65.3f);
        picture.routeChanged();
        picture.render(&image);
        QCOMPARE(picture.mapBackground().compositions(), composed);
        const QPointF centre(200, 150);
        QWheelEvent wheel(centre, centre, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&picture, &wheel);
        picture.render(&image);
        QCOMPARE(picture.mapBackground().compositions(), composed + 1);
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(BaseMapTests)

}  // namespace mirovan::uitest

#include "basemap_test.moc"
