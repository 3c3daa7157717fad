#pragma once

#include "core/common/clock.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// Downloads remote pictures (avatars, badges, chat images, artwork) for every
// network image of the process: one shared byte cache of the 256 most
// recently used pictures, one download per address however many images wait
// for it, plain GET requests that give up after 8 s. Failures are not cached
// and never surface: the waiters get empty bytes. One loader is owned by the
// application root and passed to the screens that show remote pictures.
class LumoraImageLoader final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxCachedPictures = 256;
    static constexpr std::chrono::seconds requestTimeout{8};
    // Larger bodies are dropped: the cache keeps pictures, not files.
    static constexpr qint64 maxPictureBytes = 16 * 1024 * 1024;

    using Callback = std::function<void(const QByteArray &bytes)>;

    explicit LumoraImageLoader(Clock &clock, QObject *parent = nullptr);
    ~LumoraImageLoader() override;

    Clock &clock() const { return _clock; }

    // The cached bytes of an address (trimmed), made the most recently used;
    // none for an empty address or a miss.
    std::optional<QByteArray> cached(const QString &url);
    // Gets the picture of an address and calls `done` once with its bytes
    // (empty: no picture). A cache hit and an empty address answer at once;
    // a running download of the same address is joined. `done` is dropped
    // when `context` (if given) is destroyed first.
    void load(const QString &url, const QObject *context, Callback done);

    bool isLoading(const QString &url) const;
    int cachedCount() const { return static_cast<int>(_lru.size()); }
    int downloadsInFlight() const { return static_cast<int>(_inFlight.size()); }

private:
    struct Waiter {
        QPointer<const QObject> context;
        bool bound = false; // whether a context was given
        Callback done;
        bool alive() const { return !bound || context; }
    };
    struct Download {
        QPointer<QNetworkReply> reply;
        std::unique_ptr<ScheduledTimer> timeout;
        std::vector<Waiter> waiters;
    };

    void fetch(const QString &url, Waiter waiter);
    void finish(const QString &url, const QByteArray &bytes);
    void store(const QString &url, const QByteArray &bytes);

    Clock &_clock;
    QNetworkAccessManager *_network;
    // Most recently used at the back.
    std::list<std::pair<QString, QByteArray>> _lru;
    QHash<QString, std::list<std::pair<QString, QByteArray>>::iterator> _index;
    std::map<QString, std::unique_ptr<Download>> _inFlight;
};
