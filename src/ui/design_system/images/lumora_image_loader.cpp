/*
 * Downloads pictures over HTTP or HTTPS and keeps the most recently used ones in memory. load()
 * answers from the cache, joins a running download of the same address or starts one through
 * fetch(). When the reply finishes, finish() stores the bytes and calls the waiters; empty bytes
 * stand for a failure. The trimmed address is the key of both the cache and the running downloads.
 */
#include "ui/design_system/images/lumora_image_loader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

LumoraImageLoader::LumoraImageLoader(Clock &clock, QObject *parent)
    : QObject(parent), _clock(clock), _network(new QNetworkAccessManager(this))
{
}

LumoraImageLoader::~LumoraImageLoader()
{
    // Waiters of unfinished downloads are not called back.
    auto downloads = std::move(_inFlight);
    for (auto &[url, download] : downloads) {
        if (download->reply) {
            // Disconnected first because abort() emits finished, which would otherwise call
            // finish() on an object being destroyed.
            download->reply->disconnect(this);
            download->reply->abort();
        }
    }
}

std::optional<QByteArray> LumoraImageLoader::cached(const QString &url)
{
    const QString key = url.trimmed();
    if (key.isEmpty())
        return std::nullopt;
    const auto it = _index.find(key);
    if (it == _index.end())
        return std::nullopt;
    // A hit moves to the back, so the front stays the least recently used. Splicing keeps the
    // iterator held in the index valid.
    _lru.splice(_lru.end(), _lru, it.value());
    return _lru.back().second;
}

bool LumoraImageLoader::isLoading(const QString &url) const
{
    return _inFlight.count(url.trimmed()) > 0;
}

void LumoraImageLoader::load(const QString &url, const QObject *context, Callback done)
{
    const QString key = url.trimmed();
    if (key.isEmpty()) {
        // Blank addresses, cache hits and addresses fetch() rejects are answered before load()
        // returns, so callers must be ready for an immediate callback.
        done({});
        return;
    }
    if (const auto hit = cached(key)) {
        done(*hit);
        return;
    }
    if (const auto it = _inFlight.find(key); it != _inFlight.end()) {
        it->second->waiters.push_back({context, context != nullptr, std::move(done)});
        return;
    }
    fetch(key, {context, context != nullptr, std::move(done)});
}

void LumoraImageLoader::fetch(const QString &url, Waiter waiter)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || address.host().isEmpty()) {
        waiter.done({});
        return;
    }
    auto download = std::make_unique<Download>();
    download->waiters.push_back(std::move(waiter));
    QNetworkRequest request(address);
    QNetworkReply *reply = _network->get(request);
    download->reply = reply;
    // The timer may outlive the reply, so it holds a guarded pointer that turns null on deletion.
    download->timeout = _clock.singleShot(requestTimeout, [reply = QPointer<QNetworkReply>(reply)] {
        if (reply)
            reply->abort();
    });
    // The total is -1 while the size is unknown, so the received count is checked too; a declared
    // size over the limit stops the download early.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > maxPictureBytes || total > maxPictureBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, url, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QByteArray bytes;
        // An aborted reply carries an error, so timeouts and oversized pictures end up here as
        // empty bytes.
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299)
            bytes = reply->readAll();
        reply->deleteLater();
        finish(url, bytes);
    });
    _inFlight.emplace(url, std::move(download));
}

void LumoraImageLoader::finish(const QString &url, const QByteArray &bytes)
{
    // Taken out of the map before the callbacks run, so a waiter that calls load() again for this
    // address cannot alter the list being walked.
    auto node = _inFlight.extract(url);
    if (node.empty())
        return;
    // Failures are not stored, so the next load() tries the network again.
    if (!bytes.isEmpty())
        store(url, bytes);
    for (Waiter &waiter : node.mapped()->waiters) {
        if (waiter.alive())
            waiter.done(bytes);
    }
}

void LumoraImageLoader::store(const QString &url, const QByteArray &bytes)
{
    if (const auto it = _index.find(url); it != _index.end()) {
        _lru.erase(it.value());
        _index.erase(it);
    }
    _lru.emplace_back(url, bytes);
    _index.insert(url, std::prev(_lru.end()));
    // The new entry is at the back, so eviction starts with the oldest. The index entry goes
    // first, as its key is read from the node about to be removed.
    while (static_cast<int>(_lru.size()) > maxCachedPictures) {
        _index.remove(_lru.front().first);
        _lru.pop_front();
    }
}

#include "moc_lumora_image_loader.cpp"
