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

bool TileLayer::paint(QPainter& painter, const MapView& view, double devicePixelRatio) {
    tilesShown_ = false;
    if (!active() || paused_ || !(view.scale > 0) || view.width <= 0 || view.height <= 0) return false;
    const bool doubleResolution =
        devicePixelRatio >= doubleResolutionRatio && settings_.urlTemplate.contains(QLatin1String("{r}"));
    const int z = tileZoomOfScale(view.scale, settings_.tileSize, settings_.maxZoom);
    const int64_t count = int64_t(1) << z;
    const double tilePixels = view.scale / double(count);
    const double left = view.centreX - view.width / 2 / view.scale, top = view.centreY - view.height / 2 / view.scale;
    const double right = view.centreX + view.width / 2 / view.scale, bottom = view.centreY + view.height / 2 / view.scale;
    // The last column and row are those the view's edge reaches into, not one it only touches.
    const double far = 1e9;  // keeps the conversions defined however far the view lies
    auto cell = [far](double v) { return std::clamp(v, -far, far); };
    ViewTiles tiles{z, int(cell(std::floor(left * double(count)))), int(cell(std::ceil(right * double(count)) - 1)),
                    int(std::max(0.0, cell(std::floor(top * double(count))))),
                    int(std::min(double(count - 1), cell(std::ceil(bottom * double(count)) - 1))), doubleResolution};
    if (int64_t(tiles.right - tiles.left + 1) * (tiles.bottom - tiles.top + 1) > mostTilesPerView) return false;

    struct Slot {
        int column, row;
        double distance;
    };
    std::vector<Slot> places;
    for (int row = tiles.top; row <= tiles.bottom; ++row)
        for (int column = tiles.left; column <= tiles.right; ++column) {
            const double dx = (column + 0.5) / double(count) - view.centreX, dy = (row + 0.5) / double(count) - view.centreY;
            places.push_back({column, row, dx * dx + dy * dy});
        }
    // The middle of the view first: it is what the user looks at, and what is asked for first.
    std::stable_sort(places.begin(), places.end(), [](const Slot& a, const Slot& b) { return a.distance < b.distance; });

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    std::vector<TileRequest> wanted;
    std::unordered_set<uint64_t> listed;  // the world repeated shows a tile more than once
    for (const Slot& place : places) {
        const int x = int(((int64_t(place.column) % count) + count) % count);
        const int y = place.row;
        // Whole pixels at both edges, so that neighbouring tiles leave no seam between them.
        const double x0 = std::round((double(place.column) / double(count) - view.centreX) * view.scale + view.width / 2);
        const double y0 = std::round((double(place.row) / double(count) - view.centreY) * view.scale + view.height / 2);
        const QRectF target(x0, y0, std::round(x0 + tilePixels) - x0, std::round(y0 + tilePixels) - y0);
        if (const QImage* image = held(z, x, y, doubleResolution)) {
            painter.drawImage(target, *image);
            tilesShown_ = true;
            continue;
        }
        const uint64_t key = tileKey(z, x, y, doubleResolution);
        if (!unavailable_.count(key) && listed.insert(key).second) {
            const QUrl url = tileUrl(settings_.urlTemplate, z, x, y, doubleResolution);
            if (url.isValid()) wanted.push_back({key, url});
        }
        for (int up = 1; up <= std::min(parentLevelsShown, z); ++up) {
            const QImage* parent = held(z - up, x >> up, y >> up, doubleResolution);
            if (!parent) continue;
            const int share = 1 << up;
            const double side = double(parent->width()) / share, height = double(parent->height()) / share;
            painter.drawImage(target, *parent, QRectF((x & (share - 1)) * side, (y & (share - 1)) * height, side, height));
            tilesShown_ = true;
            break;
        }
    }
    painter.restore();

    // A view that moved restarts the wait; one that is only drawn again (a tile came) does not.
    if (!(tiles == lastView_)) {
        lastView_ = tiles;
        wanted_ = std::move(wanted);
        // Replies for tiles that left the view are aborted now; the rest waits for stillness.
        if (fetcher_) fetcher_->keepOnly(wanted_);
        stillTimer_.start();
    } else {
        wanted_ = std::move(wanted);
    }
    return tilesShown_;
}

void TileLayer::requestWanted() {
    if (!active() || paused_) return;
    if (wanted_.empty() && !fetcher_) return;
    ensureFetcher().want(wanted_);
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
