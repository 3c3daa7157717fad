#pragma once

#include "core/common/json.h"

#include <QList>
#include <QString>

#include <optional>

// The text form of a value of the music-queue state: a string as it is, a
// number or a boolean as written in JSON; none for an absent key, null, a
// list or a map.
std::optional<QString> musicStateText(const Json &map, const char *key);
// The same, trimmed; empty when absent.
QString musicStateTrimmedText(const Json &map, const char *key);
// The map under `key`, or an empty map when the value is anything else.
Json musicStateMap(const Json &map, const char *key);

// What the music queue panel shows of the coordinator's state map, read
// leniently: a "nowPlaying" that is not a map plays nothing, a "queue" or
// "history" that is not a list is empty, elements that are not maps are
// dropped, and only the newest five history entries are kept. The device
// flags count only when they are the boolean true.
struct StreamMusicQueueState {
    static constexpr qsizetype shownHistory = 5;

    std::optional<Json> nowPlaying;
    QList<Json> queue;
    QList<Json> history;
    bool spotifyDeviceUnavailable = false;
    bool spotifyDeviceWarningVisible = false;

    static StreamMusicQueueState fromWidgetState(const Json &state);

    // The Spotify device warning: both flags set and a Spotify request playing.
    bool deviceWarningShown() const;
    // Nothing plays, nothing is queued and no history is shown.
    bool isEmpty() const { return !nowPlaying && queue.isEmpty() && history.isEmpty(); }
    // The skip button acts when something plays or waits.
    bool canSkip() const { return nowPlaying.has_value() || !queue.isEmpty(); }
};

// One queued request as the coordinator's queue actions name it.
struct MusicQueueItemRef {
    QString id;
    QString provider;
    bool operator==(const MusicQueueItemRef &) const = default;
};

// The identity of a queue row: its "id" and "provider" as text, "item-<index>"
// and "music" standing in for an absent one, so that every row has a key.
MusicQueueItemRef streamMusicQueueRowIdentity(const Json &entry, qsizetype index);
// "music-queue-<provider>-<id>" of that identity.
QString streamMusicQueueRowKey(const Json &entry, qsizetype index);

// The order to send after a queue row was dragged from `startIndex` and
// dropped at `insertionIndex` (counted before the row was taken out); none
// when nothing moves or an index is out of range. Entries without an id or
// provider are left out of the order.
std::optional<QList<MusicQueueItemRef>> streamMusicQueueReorder(const QList<Json> &queue, qsizetype startIndex,
                                                                qsizetype insertionIndex);

// The volume the slider asks for: rounded to hundredths.
double streamMusicSliderVolume(double value);
