// The Map dialog's settings, as the user sets them and as the user's settings keep them: the
// online tile server (its template, attribution, zoom, the user's key) and the offline map
// files; and the one place where a URL template becomes a request URL. The template is user
// input: only numbers, "@2x" and the key (percent-encoded, so that it stays one query value)
// are put into it, and only an http or https address naming a host is ever asked for.
//
// The key is the user's secret: it is kept apart from the other settings, in the file
// "tile-key" beside the settings file, created readable and writable by its owner only
// (0600), and it is never shown, logged or put into a message.
#pragma once

#include <QSettings>
#include <QString>
#include <QUrl>
#include <vector>

namespace mirovan::map {

inline constexpr int defaultTileCacheMegabytes = 200;
inline constexpr int smallestTileCacheMegabytes = 10;
inline constexpr int largestTileCacheMegabytes = 10000;
inline constexpr int largestTileZoom = 22;
// {r} becomes "@2x" from this device pixel ratio up.
inline constexpr double doubleResolutionRatio = 1.5;

// An offline map file (an MBTiles archive or a tile folder) and whether it shows.
struct MapFileEntry {
    QString path;
    bool shown = true;
    bool operator==(const MapFileEntry&) const = default;
};

struct TileSettings {
    bool enabled = false;  // off until the user switches it on
    QString urlTemplate;   // {z}, {x}, {y}, an optional {r} and {key}
    QString attribution;
    int maxZoom = 19;
    int tileSize = 256;  // 256 or 512
    int cacheMegabytes = defaultTileCacheMegabytes;
    QString provider;  // the id of the built-in provider chosen (tile_providers.h); empty: own address
    QString key;       // the user's key for {key}; never shown
    std::vector<MapFileEntry> mapFiles;  // the first on top
    bool operator==(const TileSettings&) const = default;
    // The same online server, key and cache (the map files aside).
    bool sameServer(const TileSettings& other) const;
};

enum class TemplateProblem { none, empty, missingPlaceholder, notHttp, noHost };

// Whether the template has a place for the user's key.
bool takesKey(const QString& urlTemplate);

// What keeps `urlTemplate` from being asked for (none: it may be).
TemplateProblem checkTemplate(const QString& urlTemplate);
// Whether tiles may be switched on: a template that may be asked for, an attribution, and a
// key when the template takes one.
bool canShowTiles(const TileSettings& settings);
// The settings with every number brought into its range (a hand-edited settings file).
TileSettings sanitized(TileSettings settings);

// The address of tile (z, x, y): the numbers put into the template, "@2x" for {r} when
// `doubleResolution`, `key` percent-encoded for {key}. Empty when the result is not an http
// or https URL with a host.
QUrl tileUrl(const QString& urlTemplate, int z, int x, int y, bool doubleResolution, const QString& key = {});

// Kept in the group "map" of `settings`, the key in tileKeyPath(settings).
TileSettings loadTileSettings(QSettings& settings);
// 0, or the system's error number when the key could not be written (the other settings are
// kept all the same).
int storeTileSettings(QSettings& settings, const TileSettings& tiles);
// The key's file: "tile-key" in the folder of `settings`' file.
QString tileKeyPath(const QSettings& settings);

}  // namespace mirovan::map
