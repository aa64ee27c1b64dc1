// The online tile layer's settings, as the user types them in the Map dialog and as the
// user's settings keep them, and the one place where a URL template becomes a request URL.
// The template is user input: only numbers (and "@2x") are put into it, and only an http or
// https address naming a host is ever asked for.
#pragma once

#include <QSettings>
#include <QString>
#include <QUrl>

namespace mirovan::map {

inline constexpr int defaultTileCacheMegabytes = 200;
inline constexpr int smallestTileCacheMegabytes = 10;
inline constexpr int largestTileCacheMegabytes = 10000;
inline constexpr int largestTileZoom = 22;
// {r} becomes "@2x" from this device pixel ratio up.
inline constexpr double doubleResolutionRatio = 1.5;

struct TileSettings {
    bool enabled = false;  // off until the user switches it on
    QString urlTemplate;   // {z}, {x}, {y} and an optional {r}
    QString attribution;
    int maxZoom = 19;
    int tileSize = 256;  // 256 or 512
    int cacheMegabytes = defaultTileCacheMegabytes;
    bool operator==(const TileSettings&) const = default;
};

enum class TemplateProblem { none, empty, missingPlaceholder, notHttp, noHost };

// What keeps `urlTemplate` from being asked for (none: it may be).
TemplateProblem checkTemplate(const QString& urlTemplate);
// Whether tiles may be switched on: a template that may be asked for and an attribution.
bool canShowTiles(const TileSettings& settings);
// The settings with every number brought into its range (a hand-edited settings file).
TileSettings sanitized(TileSettings settings);

// The address of tile (z, x, y): the numbers put into the template, "@2x" for {r} when
// `doubleResolution`. Empty when the result is not an http or https URL with a host.
QUrl tileUrl(const QString& urlTemplate, int z, int x, int y, bool doubleResolution);

// Kept in the group "map" of `settings`.
TileSettings loadTileSettings(QSettings& settings);
void storeTileSettings(QSettings& settings, const TileSettings& tiles);

}  // namespace mirovan::map
