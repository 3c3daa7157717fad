/*
 * Keeps synthesized audio in a list that runs from least to most recently used and is searched
 * from the front. A hit moves its entry to the back; storing appends there and evicts from the
 * front. The byte total mirrors the list, so code that adds or removes an entry must adjust it
 * too.
 */
#include "features/tts/domain/windows_tts_audio_cache.h"

#include "core/common/json.h"

#include <QCryptographicHash>

QString WindowsTtsAudioCache::keyFor(const QString &voiceId, int rate, const QString &text)
{
    // The array keeps the borders between the fields, so an id ending in digits cannot blend with
    // the rate.
    const Json parts = Json::array({toJsonString(voiceId), rate, toJsonString(text)});
    return QString::fromLatin1(QCryptographicHash::hash(dumpJsonBytes(parts), QCryptographicHash::Sha256).toHex());
}

bool WindowsTtsAudioCache::contains(const QString &key) const
{
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry &entry) { return entry.key == key; });
}

void WindowsTtsAudioCache::remove(const QString &key)
{
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->key == key) {
            _totalBytes -= it->bytes.size();
            _entries.erase(it);
            return;
        }
    }
}

std::optional<WindowsTtsAudioCache::Hit> WindowsTtsAudioCache::lookup(const QString &key)
{
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->key != key)
            continue;
        Entry entry = std::move(*it);
        // Taken out before the age test: an expired entry is then simply dropped, and a valid one
        // goes back with its old storedAt.
        _totalBytes -= entry.bytes.size();
        _entries.erase(it);
        const std::int64_t age = _clock.now().micros() - entry.storedAt.micros();
        if (age >= maxAge.count())
            return std::nullopt;
        Hit hit{entry.bytes, entry.duration};
        _totalBytes += entry.bytes.size();
        _entries.push_back(std::move(entry));
        return hit;
    }
    return std::nullopt;
}

void WindowsTtsAudioCache::store(const QString &key, const QByteArray &bytes, std::chrono::microseconds duration)
{
    if (bytes.size() > maxEntryBytes)
        return;
    // Replacing the key first avoids a duplicate entry and counting its bytes twice.
    remove(key);
    _entries.push_back({key, bytes, duration, _clock.now()});
    _totalBytes += bytes.size();
    while (static_cast<int>(_entries.size()) > maxEntries || _totalBytes > maxTotalBytes) {
        _totalBytes -= _entries.front().bytes.size();
        _entries.pop_front();
    }
}

void WindowsTtsAudioCache::clear()
{
    _entries.clear();
    _totalBytes = 0;
}
