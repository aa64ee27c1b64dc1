// The user's offline map files on the picture: each MBTiles archive or tile folder is one
// layer, drawn above the base map and the online tiles and under the route, in the order the
// user set (the first of the list on top). A layer draws the tiles of the zoom the view needs;
// past the file's maximum zoom it scales the last level up, for up to overZoomLevels levels,
// and below its minimum zoom it draws nothing. A tile is read and decoded when first drawn and
// kept in memory; a tile missing or not decodable is skipped (its parent tile stands in),
// never fatal.
#pragma once

#include <QCache>
#include <QImage>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_set>
#include <vector>

#include "ui/map/map_layer.h"
#include "ui/map/tile_archive.h"
#include "ui/map/tile_settings.h"

namespace mirovan::map {

inline constexpr int overZoomLevels = 4;
// A tile picture wider or higher than this is not decoded.
inline constexpr int largestTileSide = 4096;

// The picture in `bytes` when it is a whole PNG, JPEG or WebP picture of at most
// largestTileSide pixels a side (told by its own marks, whatever `format` says); else null.
QImage decodeMapTile(const QByteArray& bytes);
// Why `problem` refused a file, in the interface language; `detail` is SQLite's or the
// system's words.
QString mapFileProblemText(MapFileProblem problem, const QString& detail);
// An MBTiles attribution (HTML) as the plain text shown on the picture.
QString plainAttribution(const std::string& html);

class MapFileLayer : public MapLayer {
public:
    // Opens `path` and decodes its first tile: the layer, or null with the reason in `reason`
    // ("NAME: why").
    static std::unique_ptr<MapFileLayer> open(const QString& path, QString* reason);
    // The same for a source already opened (the fuzz target's, a test's).
    static std::unique_ptr<MapFileLayer> fromSource(std::unique_ptr<TileSource> source, const QString& path, QString* reason);

    void paint(QPainter& painter, const MapView& view, double pixelRatio) override;
    // Whether the last paint drew a tile of this file.
    bool tilesShown() const { return tilesShown_; }
    // The zoom of the tiles the view is drawn from; -1 when none (below the minimum zoom, or
    // past the levels scaled up).
    int drawnZoom(const MapView& view) const;
    const MapFileInfo& info() const { return source_->info(); }
    QString name() const { return QString::fromStdString(info().name); }
    QString attribution() const { return attribution_; }
    const QString& path() const { return path_; }

private:
    MapFileLayer(std::unique_ptr<TileSource> source, QString path);
    const QImage* held(int z, int x, int y);

    std::unique_ptr<TileSource> source_;
    QString path_;
    QString attribution_;
    QCache<uint64_t, QImage> memory_;  // cost in KiB
    std::unordered_set<uint64_t> missing_;
    bool tilesShown_ = false;
};

// Every map file of the settings, as one layer of the picture.
class MapFilesLayer : public MapLayer {
public:
    // Opens the files that show (a file that is refused now, moved or damaged since, is left
    // out and its reason kept).
    void setEntries(const std::vector<MapFileEntry>& entries);
    const std::vector<MapFileEntry>& entries() const { return entries_; }
    // The layers open, the first of the list first (drawn last, on top).
    const std::vector<std::unique_ptr<MapFileLayer>>& layers() const { return layers_; }
    const QStringList& refusals() const { return refusals_; }

    void paint(QPainter& painter, const MapView& view, double pixelRatio) override;
    bool tilesShown() const;
    // The attributions of the files whose tiles the last paint drew, the top one first.
    QStringList attributions() const;

private:
    std::vector<MapFileEntry> entries_;
    std::vector<std::unique_ptr<MapFileLayer>> layers_;
    QStringList refusals_;
};

}  // namespace mirovan::map
