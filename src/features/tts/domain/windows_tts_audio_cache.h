#pragma once

#include "core/common/clock.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <list>
#include <optional>

// Recent system-voice audio by key, least recently used first: at most 48
// entries and 32 MiB, no entry over 4 MiB, each valid for 30 minutes from
// when it was stored (a hit does not renew it).
class WindowsTtsAudioCache {
public:
    static constexpr int maxEntries = 48;
    static constexpr qint64 maxTotalBytes = 32LL * 1024 * 1024;
    static constexpr qint64 maxEntryBytes = 4LL * 1024 * 1024;
    static constexpr Clock::Duration maxAge = std::chrono::minutes(30);

    struct Hit {
        QByteArray bytes;
        std::chrono::microseconds duration;
    };

    explicit WindowsTtsAudioCache(Clock &clock) : _clock(clock) {}

    // SHA-256 (hex) of the compact JSON array [voiceId, rate, text].
    static QString keyFor(const QString &voiceId, int rate, const QString &text);

    std::optional<Hit> lookup(const QString &key);
    void store(const QString &key, const QByteArray &bytes, std::chrono::microseconds duration);
    void clear();

    int size() const { return static_cast<int>(_entries.size()); }
    qint64 totalBytes() const { return _totalBytes; }
    bool contains(const QString &key) const;

private:
    struct Entry {
        QString key;
        QByteArray bytes;
        std::chrono::microseconds duration;
        UtcTime storedAt;
    };
    void remove(const QString &key);

    Clock &_clock;
    std::list<Entry> _entries;
    qint64 _totalBytes = 0;
};
