// The online tiles over the base map, off until the user sets them up. A paint draws only what
// is in memory (the tile, else a parent tile scaled up, else nothing, so the base map shows)
// and notes which tiles the view lacks; they are asked for once the view has been still for
// tileStillnessMs. Nothing on the paint path waits for the network.
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "ui/map/map_layer.h"
#include "ui/map/tile_fetcher.h"
#include "ui/map/tile_settings.h"

namespace mirovan::map {

inline constexpr int tileStillnessMs = 200;
// Parent tiles this many levels up stand in for a missing tile.
inline constexpr int parentLevelsShown = 4;
// A view needing more tiles than this draws none (the world repeated in a few pixels).
inline constexpr int mostTilesPerView = 1024;

// A tile's name: its zoom, column, row and whether it is the "@2x" one.
uint64_t tileKey(int z, int x, int y, bool doubleResolution);
// The tile zoom drawn at `scale` pixels a world width.
int tileZoomOfScale(double scale, int tileSize, int maxZoom);
// The disk cache's folder: "tiles" under the user's cache location.
QString tileCacheDirectory();

class TileLayer : public QObject, public MapLayer {
    Q_OBJECT
public:
    explicit TileLayer(QObject* parent = nullptr);
    ~TileLayer() override;

    // New settings drop the tiles in memory and what this run learnt about the server.
    void setSettings(const TileSettings& settings);
    const TileSettings& settings() const { return settings_; }
    // For tests: the fetcher's cache folder, clock and timeout (before the first request).
    void setFetcherOptions(TileFetcher::Options options);
    bool active() const { return settings_.enabled && canShowTiles(settings_); }

    // Draws the tiles held for `view` over what is painted (tilesShown() then says whether any
    // shows), and notes the ones it lacks.
    void paint(QPainter& painter, const MapView& view, double pixelRatio) override;
    // The attribution in the bottom right corner while tiles show, and one quiet line when the
    // server refused them.
    void paintNotes(QPainter& painter, const QRect& area) const;
    bool tilesShown() const { return tilesShown_; }
    // Holds a decoded tile (named by tileKey) in memory and announces it; the fetcher's tiles
    // come here.
    void insertTile(uint64_t key, const QImage& image);
    bool paused() const { return paused_; }
    // The fetcher, made on the first request (null before, and while tiles are off).
    TileFetcher* fetcher() { return fetcher_.get(); }
    void clearCache();

signals:
    // A tile arrived: what a paint draws has changed.
    void tilesChanged();

private:
    struct ViewTiles {
        TileRange range;
        bool doubleResolution = false;
        bool operator==(const ViewTiles&) const = default;
    };
    // Draws the tile held, else a parent's share of it; true only for the tile itself.
    bool drawHeld(QPainter& painter, const QRectF& target, int z, int x, int y, bool doubleResolution);
    // What the view lacks; a new view asks for it once still.
    void noteWanted(const ViewTiles& tiles, std::vector<TileRequest> wanted);
    void requestWanted();
    TileFetcher& ensureFetcher();
    const QImage* held(int z, int x, int y, bool doubleResolution);

    TileSettings settings_;
    TileFetcher::Options fetcherOptions_;
    std::unique_ptr<TileFetcher> fetcher_;
    QCache<uint64_t, QImage> memory_;  // cost in KiB
    std::unordered_set<uint64_t> unavailable_;
    std::vector<TileRequest> wanted_;
    ViewTiles lastView_;
    QTimer stillTimer_;
    bool tilesShown_ = false;
    bool paused_ = false;
};

// The tiles' attribution, and the note when the server refused them, in the bottom right
// corner: above the route and everything else, as the server's terms ask.
class AttributionLayer : public MapLayer {
public:
    explicit AttributionLayer(const TileLayer& tiles) : tiles_(tiles) {}
    void paint(QPainter& painter, const MapView& view, double pixelRatio) override;

private:
    const TileLayer& tiles_;
};

}  // namespace mirovan::map
