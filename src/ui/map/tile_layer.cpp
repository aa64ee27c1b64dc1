#include "ui/map/tile_layer.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

#include "core/texts.h"
#include "ui/ui_support.h"

namespace mirovan::map {
namespace {

constexpr int memoryKiB = 96 * 1024;  // about 380 tiles of 256 x 256
const QColor noteBackground(255, 255, 255, 200);
const QColor noteColour(0x40, 0x40, 0x40);

}  // namespace

uint64_t tileKey(int z, int x, int y, bool doubleResolution) {
    return (uint64_t(uint32_t(z)) << 56) | (uint64_t(doubleResolution) << 55) | (uint64_t(uint32_t(x)) << 27) |
           uint64_t(uint32_t(y));
}

int tileZoomOfScale(double scale, int tileSize, int maxZoom) {
    const double zoom = std::log2(scale / double(tileSize));
    if (!std::isfinite(zoom)) return 0;
    return std::clamp(int(std::lround(std::clamp(zoom, -1.0, 64.0))), 0, maxZoom);
}

QString tileCacheDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("tiles"));
}

TileLayer::TileLayer(QObject* parent) : QObject(parent), memory_(memoryKiB) {
    stillTimer_.setSingleShot(true);
    stillTimer_.setInterval(tileStillnessMs);
    connect(&stillTimer_, &QTimer::timeout, this, &TileLayer::requestWanted);
}

TileLayer::~TileLayer() = default;

void TileLayer::setSettings(const TileSettings& settings) {
    const TileSettings next = sanitized(settings);
    if (next == settings_) return;
    settings_ = next;
    memory_.clear();
    unavailable_.clear();
    wanted_.clear();
    lastView_ = {};
    paused_ = false;
    stillTimer_.stop();
    fetcher_.reset();  // aborts what was in flight; the next request starts afresh
    tilesShown_ = false;
    emit tilesChanged();
}

void TileLayer::setFetcherOptions(TileFetcher::Options options) {
    fetcherOptions_ = std::move(options);
    fetcher_.reset();
}

TileFetcher& TileLayer::ensureFetcher() {
    if (!fetcher_) {
        TileFetcher::Options options = fetcherOptions_;
        if (options.cacheDirectory.isEmpty()) options.cacheDirectory = tileCacheDirectory();
        options.cacheBytes = int64_t(settings_.cacheMegabytes) << 20;
        fetcher_ = std::make_unique<TileFetcher>(std::move(options));
        connect(fetcher_.get(), &TileFetcher::tileReady, this, &TileLayer::insertTile);
        connect(fetcher_.get(), &TileFetcher::tileUnavailable, this, [this](uint64_t key) { unavailable_.insert(key); });
        connect(fetcher_.get(), &TileFetcher::refusedByServer, this, [this] {
            paused_ = true;
            emit tilesChanged();
        });
    }
    fetcher_->setCacheBytes(int64_t(settings_.cacheMegabytes) << 20);
    return *fetcher_;
}

void TileLayer::insertTile(uint64_t key, const QImage& image) {
    memory_.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    emit tilesChanged();
}

void TileLayer::clearCache() {
    memory_.clear();
    // The view's tiles are asked for again once it is still, as after a move.
    lastView_ = {};
    emit tilesChanged();
    if (fetcher_) {
        fetcher_->clearCache();
        return;
    }
    // No fetcher yet (tiles off): the folder is emptied the way the cache itself would.
    TileFetcher::Options options = fetcherOptions_;
    if (options.cacheDirectory.isEmpty()) options.cacheDirectory = tileCacheDirectory();
    if (QDir(options.cacheDirectory).exists()) TileFetcher(std::move(options)).clearCache();
}

const QImage* TileLayer::held(int z, int x, int y, bool doubleResolution) {
    return memory_.object(tileKey(z, x, y, doubleResolution));
}

namespace {

struct TilePlace {
    int column, row;  // the column unwrapped
    double distance;  // from the view's centre, squared, in worlds
};

// The tiles of `range`, the middle of the view first: it is what the user looks at, and what
// is asked for first.
std::vector<TilePlace> tilesMiddleFirst(const MapView& view, const TileRange& range) {
    const double count = std::exp2(double(range.zoom));
    std::vector<TilePlace> places;
    for (int row = range.top; row <= range.bottom; ++row)
        for (int column = range.left; column <= range.right; ++column) {
            const double dx = (column + 0.5) / count - view.centreX, dy = (row + 0.5) / count - view.centreY;
            places.push_back({column, row, dx * dx + dy * dy});
        }
    std::stable_sort(places.begin(), places.end(), [](const TilePlace& a, const TilePlace& b) { return a.distance < b.distance; });
    return places;
}

// Where a tile goes in the view: whole pixels at both edges, so that neighbouring tiles leave
// no seam between them.
QRectF tileTarget(const MapView& view, int zoom, int column, int row) {
    const double count = std::exp2(double(zoom));
    const QPointF corner = view.toPixel({double(column) / count, double(row) / count});
    const double x0 = std::round(corner.x()), y0 = std::round(corner.y());
    const double side = view.scale / count;
    return {x0, y0, std::round(x0 + side) - x0, std::round(y0 + side) - y0};
}

}  // namespace

void TileLayer::paint(QPainter& painter, const MapView& view, double pixelRatio) {
    tilesShown_ = false;
    if (!active() || paused_ || !(view.scale > 0) || view.width <= 0 || view.height <= 0) return;
    const bool doubleResolution =
        pixelRatio >= doubleResolutionRatio && settings_.urlTemplate.contains(QLatin1String("{r}"));
    const TileRange range = view.tileRange(tileZoomOfScale(view.scale, settings_.tileSize, settings_.maxZoom));
    if (range.tileCount() > mostTilesPerView) return;

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    std::vector<TileRequest> wanted;
    std::unordered_set<uint64_t> listed;  // the world repeated shows a tile more than once
    const int64_t count = int64_t(1) << range.zoom;
    for (const TilePlace& place : tilesMiddleFirst(view, range)) {
        const int x = int(((int64_t(place.column) % count) + count) % count);
        const int y = place.row;
        const QRectF target = tileTarget(view, range.zoom, place.column, place.row);
        if (drawHeld(painter, target, range.zoom, x, y, doubleResolution)) continue;
        const uint64_t key = tileKey(range.zoom, x, y, doubleResolution);
        if (!unavailable_.count(key) && listed.insert(key).second) {
            const QUrl url = tileUrl(settings_.urlTemplate, range.zoom, x, y, doubleResolution);
            if (url.isValid()) wanted.push_back({key, url});
        }
    }
    painter.restore();
    noteWanted({range, doubleResolution}, std::move(wanted));
}

bool TileLayer::drawHeld(QPainter& painter, const QRectF& target, int z, int x, int y, bool doubleResolution) {
    if (const QImage* image = held(z, x, y, doubleResolution)) {
        painter.drawImage(target, *image);
        tilesShown_ = true;
        return true;
    }
    // A parent tile held stands in, its share of it scaled up; the tile is still asked for.
    for (int up = 1; up <= std::min(parentLevelsShown, z); ++up) {
        const QImage* parent = held(z - up, x >> up, y >> up, doubleResolution);
        if (!parent) continue;
        const int share = 1 << up;
        const double side = double(parent->width()) / share, height = double(parent->height()) / share;
        painter.drawImage(target, *parent, QRectF((x & (share - 1)) * side, (y & (share - 1)) * height, side, height));
        tilesShown_ = true;
        break;
    }
    return false;
}

void TileLayer::noteWanted(const ViewTiles& tiles, std::vector<TileRequest> wanted) {
    wanted_ = std::move(wanted);
    // A view that moved restarts the wait; one that is only drawn again (a tile came) does not.
    if (tiles == lastView_) return;
    lastView_ = tiles;
    // Replies for tiles that left the view are aborted now; the rest waits for stillness.
    if (fetcher_) fetcher_->keepOnly(wanted_);
    stillTimer_.start();
}

void TileLayer::requestWanted() {
    if (!active() || paused_) return;
    if (wanted_.empty() && !fetcher_) return;
    ensureFetcher().want(wanted_);
}

void AttributionLayer::paint(QPainter& painter, const MapView& view, double) {
    tiles_.paintNotes(painter, QRectF(0, 0, view.width, view.height).toRect());
}

void TileLayer::paintNotes(QPainter& painter, const QRect& area) const {
    QString note;
    if (paused_ && active())
        note = uiText(TextId::tilesRefused);
    else if (tilesShown_)
        note = settings_.attribution;
    if (note.isEmpty()) return;
    const QFontMetrics metrics = painter.fontMetrics();
    const QString shown = metrics.elidedText(note, Qt::ElideRight, std::max(40, area.width() - 16));
    QRect box = metrics.boundingRect(shown).adjusted(-4, -1, 4, 1);
    box.moveBottomRight(area.bottomRight() - QPoint(2, 2));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(noteBackground);
    painter.drawRect(box);
    painter.setPen(noteColour);
    painter.drawText(box, Qt::AlignCenter, shown);
    painter.restore();
}

}  // namespace mirovan::map
