// Asks a tile server for tiles, politely: one QNetworkAccessManager with a disk cache, at most
// maxRequestsPerHost requests in flight per host, a transfer timeout, back-off after 429 and
// 5xx (Retry-After, else exponential with jitter), 403 pausing it for the run, 404 and bodies
// that are not images never asked for again. It only ever fetches the tiles it was last
// asked for (no area download); replies for tiles no longer wanted are aborted.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "ui/map/tile_settings.h"

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

namespace mirovan::map {

inline constexpr int maxRequestsPerHost = 2;
inline constexpr int tileTransferTimeoutMs = 20000;
inline constexpr int64_t firstBackOffMs = 2000;
inline constexpr int64_t longestBackOffMs = 600000;
// A cached tile whose server gave it no expiry is used this long without asking again.
inline constexpr int64_t unexpiringTileSeconds = 7 * 24 * 3600;

struct TileRequest {
    uint64_t key = 0;  // the caller's name for the tile, given back with its image
    QUrl url;
    bool operator==(const TileRequest&) const = default;
};

// "Mirovan/VERSION (+HOME_URL)".
QString tileUserAgent();
// The delay before the `failures`-th retry (1 for the first) with `jitter` in [0, 1).
int64_t backOffMs(int failures, double jitter);
// A Retry-After value (seconds or an HTTP date) in milliseconds from `nowUtc`; -1 when absent
// or unreadable.
int64_t retryAfterMs(const QByteArray& value, const QDateTime& nowUtc);

class TileFetcher : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString cacheDirectory;  // empty: no disk cache
        int64_t cacheBytes = int64_t(defaultTileCacheMegabytes) << 20;
        int transferTimeoutMs = tileTransferTimeoutMs;
        std::function<int64_t()> clockMs;  // monotonic milliseconds; null: the steady clock
        std::function<double()> jitter;    // [0, 1); null: random
    };
    explicit TileFetcher(Options options, QObject* parent = nullptr);
    ~TileFetcher() override;

    // The tiles wanted now, the first first: replaces what was queued and aborts the replies
    // for tiles not in the list.
    void want(std::vector<TileRequest> requests);
    // Forgets what was queued and aborts the replies for tiles not in `requests`; asks for
    // nothing new.
    void keepOnly(const std::vector<TileRequest>& requests);
    // Starts what the limits allow at the clock's present time (also run by a timer when a
    // back-off ends).
    void pump();

    int inFlight() const { return int(inFlight_.size()); }
    bool refused() const { return refused_; }
    QNetworkAccessManager& network() { return *network_; }
    QNetworkDiskCache* diskCache() { return cache_; }
    void setCacheBytes(int64_t bytes);
    void clearCache();

signals:
    // A tile's image, decoded (from the network, the cache, or a stale cache entry after a
    // failure).
    void tileReady(uint64_t key, const QImage& image);
    // Not to be asked for again in this run: 404, 410 or a body that is not an image.
    void tileUnavailable(uint64_t key);
    // The server answered 403: nothing more is asked for in this run.
    void refusedByServer();

private:
    struct Flight {
        QNetworkReply* reply = nullptr;
        TileRequest request;
        QString host;
        bool aborted = false;
    };
    struct HostState {
        int inFlight = 0;
        int failures = 0;
        int64_t resumeAtMs = 0;
    };
    void start(const TileRequest& request, const QString& host);
    static void abortAll(const std::vector<QNetworkReply*>& replies);
    void finished(QNetworkReply* reply);
    void backOff(const QString& host, QNetworkReply* reply);
    bool showCached(const TileRequest& request);
    int64_t now() const;

    Options options_;
    QNetworkAccessManager* network_;
    QNetworkDiskCache* cache_ = nullptr;
    std::deque<TileRequest> queue_;
    std::vector<Flight> inFlight_;
    QHash<QString, HostState> hosts_;
    QTimer resumeTimer_;
    bool refused_ = false;
};

// The image in `bytes`, or a null image when they are not a whole image.
QImage decodeTile(const QByteArray& bytes);

}  // namespace mirovan::map
