#pragma once

#include "features/tts/domain/tts_queue_item.h"

#include <QList>

#include <optional>

// The bounded list of utterances, head first. When full, a new item evicts
// the first waiting item behind the head; with none to evict it is refused.
// Both count as dropped.
class TtsQueue {
public:
    static constexpr qsizetype capacity = 25;

    // False when the id is already queued (nothing counted) or nothing could
    // make room (dropped + 1).
    bool enqueue(const TtsQueueItem &item);
    // Puts the item in the place of the one with the same id.
    bool replace(const TtsQueueItem &item);
    std::optional<TtsQueueItem> removeById(const QString &id);
    std::optional<TtsQueueItem> itemById(const QString &id) const;
    std::optional<TtsQueueItem> itemByEventId(const QString &eventId) const;
    qsizetype indexOfId(const QString &id) const;
    std::optional<TtsQueueItem> first() const;
    QList<TtsQueueItem> items() const { return _items; }
    qsizetype size() const { return _items.size(); }
    bool isEmpty() const { return _items.isEmpty(); }
    int dropped() const { return _dropped; }
    void clear() { _items.clear(); }

private:
    QList<TtsQueueItem> _items;
    int _dropped = 0;
};
