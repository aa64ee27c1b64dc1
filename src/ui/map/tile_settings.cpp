#include "ui/map/tile_settings.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/file_frame.h"
#include "core/output_file.h"
#include "ui/ui_support.h"

namespace mirovan::map {
namespace {

const QLatin1String keyPlace("{key}");

QString substituted(QString urlTemplate, int z, int x, int y, bool doubleResolution, const QString& key) {
    urlTemplate.replace(QLatin1String("{z}"), QString::number(z));
    urlTemplate.replace(QLatin1String("{x}"), QString::number(x));
    urlTemplate.replace(QLatin1String("{y}"), QString::number(y));
    urlTemplate.replace(QLatin1String("{r}"), doubleResolution ? QStringLiteral("@2x") : QString());
    // Every byte of the key but the unreserved ones is encoded: a "&", "#", "/" or "@" in it
    // cannot add a parameter, cut the address or name another host.
    urlTemplate.replace(keyPlace, QString::fromLatin1(QUrl::toPercentEncoding(key.trimmed())));
    return urlTemplate;
}

TemplateProblem problemOf(const QUrl& url) {
    if (!url.isValid()) return TemplateProblem::notHttp;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return TemplateProblem::notHttp;
    if (url.host().isEmpty() || url.isLocalFile()) return TemplateProblem::noHost;
    return TemplateProblem::none;
}

// Writes the key through the safe writer into a file made 0600 before any byte of it is
// written: the temporary file takes the target's bits when it is created. No key: no file.
int storeKey(const std::string& path, const std::string& key) {
    if (key.empty()) return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
    const size_t slash = path.rfind('/');
    std::error_code ignored;  // a folder that cannot be made fails the open below
    if (slash != std::string::npos) std::filesystem::create_directories(path.substr(0, slash), ignored);
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return errno;
    const int changed = ::fchmod(descriptor, 0600);
    const int error = changed == 0 ? 0 : errno;
    ::close(descriptor);
    if (error) return error;
    return writeWholeFile(path, key + "\n");
}

}  // namespace

TemplateProblem checkTemplate(const QString& urlTemplate) {
    const QString trimmed = urlTemplate.trimmed();
    if (trimmed.isEmpty()) return TemplateProblem::empty;
    for (QLatin1String placeholder : {QLatin1String("{z}"), QLatin1String("{x}"), QLatin1String("{y}")})
        if (!trimmed.contains(placeholder)) return TemplateProblem::missingPlaceholder;
    return problemOf(QUrl(substituted(trimmed, 0, 0, 0, false, QStringLiteral("k")), QUrl::StrictMode));
}

bool takesKey(const QString& urlTemplate) { return urlTemplate.contains(keyPlace); }

bool TileSettings::sameServer(const TileSettings& other) const {
    TileSettings mine = *this, theirs = other;
    mine.mapFiles.clear();
    theirs.mapFiles.clear();
    return mine == theirs;
}

bool canShowTiles(const TileSettings& settings) {
    return checkTemplate(settings.urlTemplate) == TemplateProblem::none && !settings.attribution.trimmed().isEmpty() &&
           (!takesKey(settings.urlTemplate) || !settings.key.trimmed().isEmpty());
}

TileSettings sanitized(TileSettings settings) {
    settings.maxZoom = std::clamp(settings.maxZoom, 0, largestTileZoom);
    settings.tileSize = settings.tileSize == 512 ? 512 : 256;
    settings.cacheMegabytes = std::clamp(settings.cacheMegabytes, smallestTileCacheMegabytes, largestTileCacheMegabytes);
    settings.urlTemplate = settings.urlTemplate.trimmed();
    settings.attribution = settings.attribution.trimmed();
    settings.key = settings.key.trimmed();
    if (!canShowTiles(settings)) settings.enabled = false;
    return settings;
}

QUrl tileUrl(const QString& urlTemplate, int z, int x, int y, bool doubleResolution, const QString& key) {
    const QUrl url(substituted(urlTemplate.trimmed(), z, x, y, doubleResolution, key), QUrl::StrictMode);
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
    tiles.provider = settings.value(QStringLiteral("provider")).toString();
    const int count = settings.beginReadArray(QStringLiteral("mapFiles"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        MapFileEntry entry{settings.value(QStringLiteral("path")).toString(), settings.value(QStringLiteral("shown"), true).toBool()};
        if (!entry.path.isEmpty()) tiles.mapFiles.push_back(entry);
    }
    settings.endArray();
    settings.endGroup();
    std::string key;
    if (readWholeFile(toPath(tileKeyPath(settings)), key)) tiles.key = QString::fromUtf8(key.data(), qsizetype(key.size())).trimmed();
    return sanitized(tiles);
}

QString tileKeyPath(const QSettings& settings) {
    return QFileInfo(settings.fileName()).dir().filePath(QStringLiteral("tile-key"));
}

int storeTileSettings(QSettings& settings, const TileSettings& tiles) {
    settings.beginGroup(QStringLiteral("map"));
    settings.setValue(QStringLiteral("tiles"), tiles.enabled);
    settings.setValue(QStringLiteral("urlTemplate"), tiles.urlTemplate);
    settings.setValue(QStringLiteral("attribution"), tiles.attribution);
    settings.setValue(QStringLiteral("maxZoom"), tiles.maxZoom);
    settings.setValue(QStringLiteral("tileSize"), tiles.tileSize);
    settings.setValue(QStringLiteral("cacheMegabytes"), tiles.cacheMegabytes);
    settings.setValue(QStringLiteral("provider"), tiles.provider);
    settings.remove(QStringLiteral("mapFiles"));
    settings.beginWriteArray(QStringLiteral("mapFiles"), int(tiles.mapFiles.size()));
    for (int i = 0; i < int(tiles.mapFiles.size()); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), tiles.mapFiles[size_t(i)].path);
        settings.setValue(QStringLiteral("shown"), tiles.mapFiles[size_t(i)].shown);
    }
    settings.endArray();
    settings.endGroup();
    return storeKey(toPath(tileKeyPath(settings)), tiles.key.trimmed().toStdString());
}

}  // namespace mirovan::map
