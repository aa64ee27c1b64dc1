#include "ui/map/tile_fetcher.h"

#include <QBuffer>
#include <QImageReader>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <memory>

#include "core/texts.h"

namespace mirovan::map {
namespace {

constexpr int64_t longestRetryAfterMs = int64_t(24) * 3600 * 1000;

QString hostOf(const QUrl& url) { return url.host() + QLatin1Char(':') + QString::number(url.port(-1)); }

}  // namespace

QString tileUserAgent() {
    return QStringLiteral("Mirovan/%1 (+%2)").arg(QLatin1String(programVersion), QString::fromUtf8(text(TextId::homeAddress)));
}

int64_t backOffMs(int failures, double jitter) {
    const int doublings = std::clamp(failures - 1, 0, 20);
    const double base = double(std::min(longestBackOffMs, firstBackOffMs << doublings));
    return std::min(longestBackOffMs, int64_t(base * (1.0 + 0.25 * std::clamp(jitter, 0.0, 1.0))));
}

int64_t retryAfterMs(const QByteArray& value, const QDateTime& nowUtc) {
    const QByteArray trimmed = value.trimmed();
    if (trimmed.isEmpty()) return -1;
    bool number = false;
    const qlonglong seconds = trimmed.toLongLong(&number);
    if (number) return seconds < 0 ? -1 : std::min(longestRetryAfterMs, int64_t(seconds) * 1000);
    // HTTP dates are "Sun, 06 Nov 1994 08:49:37 GMT", in English whatever the locale.
    QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(trimmed), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (at.isValid())
        at.setTimeZone(QTimeZone::utc());
    else
        at = QDateTime::fromString(QString::fromLatin1(trimmed), Qt::RFC2822Date);
    if (!at.isValid()) return -1;
    return std::clamp(int64_t(nowUtc.msecsTo(at)), int64_t(0), longestRetryAfterMs);
}

QImage decodeTile(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    // A reader that stops short (a truncated PNG) reports it: half a tile is no tile.
    if (!reader.read(&image) || image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TileFetcher::TileFetcher(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
    if (!options_.cacheDirectory.isEmpty()) {
        cache_ = new QNetworkDiskCache(this);
        cache_->setCacheDirectory(options_.cacheDirectory);
        cache_->setMaximumCacheSize(options_.cacheBytes);
        network_->setCache(cache_);
    }
    network_->setTransferTimeout(options_.transferTimeoutMs);
    resumeTimer_.setSingleShot(true);
    connect(&resumeTimer_, &QTimer::timeout, this, &TileFetcher::pump);
}

TileFetcher::~TileFetcher() {
    for (Flight& flight : inFlight_) {
        flight.aborted = true;
        flight.reply->disconnect(this);
        flight.reply->abort();
    }
}

int64_t TileFetcher::now() const {
    if (options_.clockMs) return options_.clockMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TileFetcher::setCacheBytes(int64_t bytes) {
    options_.cacheBytes = bytes;
    if (cache_) cache_->setMaximumCacheSize(bytes);
}

void TileFetcher::clearCache() {
    if (cache_) cache_->clear();
}

void TileFetcher::want(std::vector<TileRequest> requests) {
    keepOnly(requests);
    for (TileRequest& request : requests) {
        const bool flying = std::any_of(inFlight_.begin(), inFlight_.end(),
                                        [&](const Flight& flight) { return !flight.aborted && flight.request == request; });
        if (!flying && request.url.isValid()) queue_.push_back(std::move(request));
    }
    pump();
}

void TileFetcher::keepOnly(const std::vector<TileRequest>& requests) {
    queue_.clear();
    std::vector<QNetworkReply*> unwanted;
    for (Flight& flight : inFlight_) {
        const bool stillWanted = std::find(requests.begin(), requests.end(), flight.request) != requests.end();
        if (!stillWanted && !flight.aborted) {
            flight.aborted = true;
            unwanted.push_back(flight.reply);
        }
    }
    abortAll(unwanted);
}

// abort() finishes a reply at once, and finished() edits the list of flights: the replies are
// gathered first.
void TileFetcher::abortAll(const std::vector<QNetworkReply*>& replies) {
    for (QNetworkReply* reply : replies) reply->abort();
}

void TileFetcher::pump() {
    if (refused_) return;
    const int64_t present = now();
    int64_t wakeAt = -1;
    for (auto it = queue_.begin(); it != queue_.end();) {
        const QString host = hostOf(it->url);
        HostState& state = hosts_[host];
        if (state.resumeAtMs > present) {
            wakeAt = wakeAt < 0 ? state.resumeAtMs : std::min(wakeAt, state.resumeAtMs);
            ++it;
            continue;
        }
        if (state.inFlight >= maxRequestsPerHost) {
            ++it;
            continue;
        }
        const TileRequest request = *it;
        it = queue_.erase(it);
        start(request, host);
    }
    if (wakeAt >= 0) resumeTimer_.start(int(std::min<int64_t>(wakeAt - present, longestBackOffMs)));
}

void TileFetcher::start(const TileRequest& request, const QString& host) {
    QNetworkRequest networkRequest(request.url);
    networkRequest.setHeader(QNetworkRequest::UserAgentHeader, tileUserAgent());
    networkRequest.setTransferTimeout(options_.transferTimeoutMs);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    QNetworkReply* reply = network_->get(networkRequest);
    inFlight_.push_back({reply, request, host, false});
    ++hosts_[host].inFlight;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

bool TileFetcher::showCached(const TileRequest& request) {
    if (!cache_) return false;
    std::unique_ptr<QIODevice> stored(cache_->data(request.url));
    if (!stored) return false;
    const QImage image = decodeTile(stored->readAll());
    if (image.isNull()) return false;
    emit tileReady(request.key, image);
    return true;
}

void TileFetcher::backOff(const QString& host, QNetworkReply* reply) {
    HostState& state = hosts_[host];
    ++state.failures;
    int64_t delay = reply->hasRawHeader("Retry-After")
                        ? retryAfterMs(reply->rawHeader("Retry-After"), QDateTime::currentDateTimeUtc())
                        : -1;
    if (delay < 0) delay = backOffMs(state.failures, options_.jitter ? options_.jitter() : QRandomGenerator::global()->generateDouble());
    state.resumeAtMs = now() + delay;
}

void TileFetcher::finished(QNetworkReply* reply) {
    const auto at = std::find_if(inFlight_.begin(), inFlight_.end(), [reply](const Flight& flight) { return flight.reply == reply; });
    if (at == inFlight_.end()) return;
    const Flight flight = *at;
    inFlight_.erase(at);
    --hosts_[flight.host].inFlight;
    reply->deleteLater();
    if (flight.aborted || refused_) return pump();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (status == 200 && error == QNetworkReply::NoError) {
        const QImage image = decodeTile(reply->readAll());
        if (image.isNull()) {
            if (cache_) cache_->remove(flight.request.url);
            emit tileUnavailable(flight.request.key);
        } else {
            hosts_[flight.host].failures = 0;
            if (cache_) {
                QNetworkCacheMetaData stored = cache_->metaData(flight.request.url);
                if (stored.isValid() && !stored.expirationDate().isValid()) {
                    stored.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(unexpiringTileSeconds));
                    cache_->updateMetaData(stored);
                }
            }
            emit tileReady(flight.request.key, image);
        }
    } else if (status == 403) {
        refused_ = true;
        queue_.clear();
        std::vector<QNetworkReply*> others;
        for (Flight& other : inFlight_) {
            other.aborted = true;
            others.push_back(other.reply);
        }
        abortAll(others);
        emit refusedByServer();
        return;
    } else if (status == 429 || status >= 500 || status == 0 || status == 200) {
        // The server is busy or out of reach: wait, show what the cache still holds, try again.
        backOff(flight.host, reply);
        if (!showCached(flight.request)) queue_.push_front(flight.request);
    } else {
        emit tileUnavailable(flight.request.key);  // 404, 410 and the other answers: not asked again
    }
    pump();
}

}  // namespace mirovan::map
