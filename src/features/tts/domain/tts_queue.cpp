/*
 * Keeps utterances in the order they were enqueued and finds them by a linear scan, which the
 * small capacity keeps cheap. Items come out as copies, so a change made outside takes effect only
 * when handed back through replace.
 */
#include "features/tts/domain/tts_queue.h"

bool TtsQueue::enqueue(const TtsQueueItem &item)
{
    // Tested before the capacity, so a duplicate never evicts anything.
    if (indexOfId(item.id()) >= 0)
        return false;
    if (_items.size() >= capacity) {
        // Never the head: it may be speaking or about to.
        qsizetype victim = -1;
        for (qsizetype i = 1; i < _items.size(); ++i) {
            if (_items[i].state() == TtsQueueItemState::waiting) {
                victim = i;
                break;
            }
        }
        // Counts one loss either way: the evicted item or the refused new one.
        ++_dropped;
        if (victim < 0)
            return false;
        _items.removeAt(victim);
    }
    _items.append(item);
    return true;
}

bool TtsQueue::replace(const TtsQueueItem &item)
{
    const qsizetype index = indexOfId(item.id());
    if (index < 0)
        return false;
    _items[index] = item;
    return true;
}

std::optional<TtsQueueItem> TtsQueue::removeById(const QString &id)
{
    const qsizetype index = indexOfId(id);
    if (index < 0)
        return std::nullopt;
    return _items.takeAt(index);
}

std::optional<TtsQueueItem> TtsQueue::itemById(const QString &id) const
{
    const qsizetype index = indexOfId(id);
    if (index < 0)
        return std::nullopt;
    return _items[index];
}

// Event ids are not checked for duplicates on entry; the item nearest the head wins.
std::optional<TtsQueueItem> TtsQueue::itemByEventId(const QString &eventId) const
{
    for (const TtsQueueItem &item : _items) {
        if (item.eventId() == eventId)
            return item;
    }
    return std::nullopt;
}

qsizetype TtsQueue::indexOfId(const QString &id) const
{
    for (qsizetype i = 0; i < _items.size(); ++i) {
        if (_items[i].id() == id)
            return i;
    }
    return -1;
}

std::optional<TtsQueueItem> TtsQueue::first() const
{
    if (_items.isEmpty())
        return std::nullopt;
    return _items.first();
}
