#include "ui/map/map_file_layer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cmath>

#include "core/texts.h"
#include "ui/map/tile_layer.h"
#include "ui/ui_support.h"

namespace mirovan::map {
namespace {

constexpr int memoryKiB = 64 * 1024;  // about 250 tiles of 256 x 256, a file

// The reader's format for the picture's own marks: PNG, JPEG, WebP; null for anything else.
const char* pictureFormat(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    if (bytes.startsWith("\xff\xd8\xff")) return "jpeg";
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return "webp";
    return nullptr;
}

}  // namespace

QImage decodeMapTile(const QByteArray& bytes) {
    const char* format = pictureFormat(bytes);
    if (!format) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > largestTileSide || size.height() > largestTileSide)) return {};
    QImage image;
    // A reader that stops short (a truncated PNG) reports it: half a tile is no tile.
    if (!reader.read(&image) || image.isNull() || image.width() > largestTileSide || image.height() > largestTileSide) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString mapFileProblemText(MapFileProblem problem, const QString& detail) {
    switch (problem) {
        case MapFileProblem::none: return {};
        case MapFileProblem::unreadable: return uiTextWith(TextId::mapFileUnreadable, detail);
        case MapFileProblem::notArchive: return uiText(TextId::mapFileNotArchive);
        case MapFileProblem::notMbtiles: return uiText(TextId::mapFileNotMbtiles);
        case MapFileProblem::damaged: return uiTextWith(TextId::mapFileDamaged, detail);
        case MapFileProblem::vectorTiles: return uiText(TextId::mapFileVectorTiles);
        case MapFileProblem::unknownFormat: return uiText(TextId::mapFileUnknownFormat);
        case MapFileProblem::badMetadata: return uiText(TextId::mapFileBadMetadata);
        case MapFileProblem::noTiles: return uiText(TextId::mapFileNoTiles);
        case MapFileProblem::undecodable: return uiText(TextId::mapFileUndecodable);
    }
    return {};
}

QString plainAttribution(const std::string& html) {
    const QString text = QString::fromUtf8(html.data(), qsizetype(html.size()));
    // Markup only when there is some: a plain "(c) A & B" stays as written.
    const bool markup = text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('&'));
    QString plain = markup ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    return plain.simplified();
}

MapFileLayer::MapFileLayer(std::unique_ptr<TileSource> source, QString path)
    : source_(std::move(source)), path_(std::move(path)), memory_(memoryKiB) {
    attribution_ = plainAttribution(source_->info().attribution);
}

std::unique_ptr<MapFileLayer> MapFileLayer::open(const QString& path, QString* reason) {
    OpenedMapFile opened = openMapFile(toPath(path));
    if (!opened.source) {
        if (reason)
            *reason = QFileInfo(path).fileName() + QStringLiteral(": ") +
                      mapFileProblemText(opened.problem, QString::fromStdString(opened.detail));
        return nullptr;
    }
    return fromSource(std::move(opened.source), path, reason);
}

std::unique_ptr<MapFileLayer> MapFileLayer::fromSource(std::unique_ptr<TileSource> source, const QString& path, QString* reason) {
    const std::optional<std::string> first = source->firstTile();
    if (!first || decodeMapTile(QByteArray::fromStdString(*first)).isNull()) {
        if (reason) *reason = QFileInfo(path).fileName() + QStringLiteral(": ") + mapFileProblemText(MapFileProblem::undecodable, {});
        return nullptr;
    }
    return std::unique_ptr<MapFileLayer>(new MapFileLayer(std::move(source), path));
}

int MapFileLayer::drawnZoom(const MapView& view) const {
    const int wanted = tileZoomOfScale(view.scale, 256, largestArchiveZoom + overZoomLevels);
    const MapFileInfo& file = info();
    if (wanted < file.minZoom || wanted > file.maxZoom + overZoomLevels) return -1;
    return std::min(wanted, file.maxZoom);
}

const QImage* MapFileLayer::held(int z, int x, int y) {
    if (z < info().minZoom || z > info().maxZoom) return nullptr;
    const uint64_t key = tileKey(z, x, y, false);
    if (const QImage* image = memory_.object(key)) return image;
    if (missing_.count(key)) return nullptr;
    const std::optional<std::string> bytes = source_->tile(z, x, y);
    QImage image = bytes ? decodeMapTile(QByteArray::fromStdString(*bytes)) : QImage();
    if (image.isNull()) {
        missing_.insert(key);
        return nullptr;
    }
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    auto* kept = new QImage(std::move(image));
    // QCache deletes an object it cannot hold; the tile is then drawn from nothing this time.
    return memory_.insert(key, kept, cost) ? kept : nullptr;
}

void MapFileLayer::paint(QPainter& painter, const MapView& view, double) {
    tilesShown_ = false;
    if (!(view.scale > 0) || view.width <= 0 || view.height <= 0 || !viewIsDrawable(view)) return;
    const int zoom = drawnZoom(view);
    if (zoom < 0) return;
    const TileRange range = view.tileRange(zoom);
    if (range.tileCount() > mostTilesPerView) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const auto lookUp = [this](int z, int x, int y) { return held(z, x, y); };
    for (int row = range.top; row <= range.bottom; ++row)
        for (int column = range.left; column <= range.right; ++column) {
            const QRectF target = tileTarget(view, zoom, column, row);
            const int x = wrappedColumn(column, zoom);
            if (drawTileOrParent(painter, target, zoom, x, row, overZoomLevels, info().minZoom, lookUp) >= 0) tilesShown_ = true;
        }
    painter.restore();
}

void MapFilesLayer::setEntries(const std::vector<MapFileEntry>& entries) {
    if (entries == entries_) return;
    entries_ = entries;
    layers_.clear();
    refusals_.clear();
    for (const MapFileEntry& entry : entries_) {
        if (!entry.shown) continue;
        QString reason;
        if (std::unique_ptr<MapFileLayer> layer = MapFileLayer::open(entry.path, &reason))
            layers_.push_back(std::move(layer));
        else
            refusals_.append(reason);
    }
}

void MapFilesLayer::paint(QPainter& painter, const MapView& view, double pixelRatio) {
    // The first of the list on top: painted last.
    for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer) (*layer)->paint(painter, view, pixelRatio);
}

bool MapFilesLayer::tilesShown() const {
    return std::any_of(layers_.begin(), layers_.end(), [](const auto& layer) { return layer->tilesShown(); });
}

QStringList MapFilesLayer::attributions() const {
    QStringList lines;
    for (const auto& layer : layers_)
        if (layer->tilesShown() && !layer->attribution().isEmpty() && !lines.contains(layer->attribution())) lines.append(layer->attribution());
    return lines;
}

}  // namespace mirovan::map
