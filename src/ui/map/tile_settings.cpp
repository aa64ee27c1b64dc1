#include "ui/map/tile_settings.h"

#include <algorithm>

namespace mirovan::map {
namespace {

QString substituted(QString urlTemplate, int z, int x, int y, bool doubleResolution) {
    urlTemplate.replace(QLatin1String("{z}"), QString::number(z));
    urlTemplate.replace(QLatin1String("{x}"), QString::number(x));
    urlTemplate.replace(QLatin1String("{y}"), QString::number(y));
    urlTemplate.replace(QLatin1String("{r}"), doubleResolution ? QStringLiteral("@2x") : QString());
    return urlTemplate;
}

TemplateProblem problemOf(const QUrl& url) {
    if (!url.isValid()) return TemplateProblem::notHttp;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return TemplateProblem::notHttp;
    if (url.host().isEmpty() || url.isLocalFile()) return TemplateProblem::noHost;
    return TemplateProblem::none;
}

}  // namespace

TemplateProblem checkTemplate(const QString& urlTemplate) {
    const QString trimmed = urlTemplate.trimmed();
    if (trimmed.isEmpty()) return TemplateProblem::empty;
    for (QLatin1String placeholder : {QLatin1String("{z}"), QLatin1String("{x}"), QLatin1String("{y}")})
        if (!trimmed.contains(placeholder)) return TemplateProblem::missingPlaceholder;
    return problemOf(QUrl(substituted(trimmed, 0, 0, 0, false), QUrl::StrictMode));
}

bool canShowTiles(const TileSettings& settings) {
    return checkTemplate(settings.urlTemplate) == TemplateProblem::none && !settings.attribution.trimmed().isEmpty();
}

TileSettings sanitized(TileSettings settings) {
    settings.maxZoom = std::clamp(settings.maxZoom, 0, largestTileZoom);
    settings.tileSize = settings.tileSize == 512 ? 512 : 256;
    settings.cacheMegabytes = std::clamp(settings.cacheMegabytes, smallestTileCacheMegabytes, largestTileCacheMegabytes);
    settings.urlTemplate = settings.urlTemplate.trimmed();
    settings.attribution = settings.attribution.trimmed();
    if (!canShowTiles(settings)) settings.enabled = false;
    return settings;
}

QUrl tileUrl(const QString& urlTemplate, int z, int x, int y, bool doubleResolution) {
    const QUrl url(substituted(urlTemplate.trimmed(), z, x, y, doubleResolution), QUrl::StrictMode);
    return problemOf(url) == TemplateProblem::none ? url : QUrl();
}

TileSettings loadTileSettings(QSettings& settings) {
    TileSettings tiles;
    settings.beginGroup(QStringLiteral("map"));
    tiles.enabled = settings.value(QStringLiteral("tiles"), false).toBool();
    tiles.urlTemplate = settings.value(QStringLiteral("urlTemplate")).toString();
    tiles.attribution = settings.value(QStringLiteral("attribution")).toString();
    tiles.maxZoom = settings.value(QStringLiteral("maxZoom"), tiles.maxZoom).toInt();
    tiles.tileSize = settings.value(QStringLiteral("tileSize"), tiles.tileSize).toInt();
    tiles.cacheMegabytes = settings.value(QStringLiteral("cacheMegabytes"), tiles.cacheMegabytes).toInt();
    settings.endGroup();
    return sanitized(tiles);
}

void storeTileSettings(QSettings& settings, const TileSettings& tiles) {
    settings.beginGroup(QStringLiteral("map"));
    settings.setValue(QStringLiteral("tiles"), tiles.enabled);
    settings.setValue(QStringLiteral("urlTemplate"), tiles.urlTemplate);
    settings.setValue(QStringLiteral("attribution"), tiles.attribution);
    settings.setValue(QStringLiteral("maxZoom"), tiles.maxZoom);
    settings.setValue(QStringLiteral("tileSize"), tiles.tileSize);
    settings.setValue(QStringLiteral("cacheMegabytes"), tiles.cacheMegabytes);
    settings.endGroup();
}

}  // namespace mirovan::map
