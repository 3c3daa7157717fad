/*
 * Derives the head item, as a copy, and the per-state counts from the snapshot's item list on each
 * call, caching nothing.
 */
#include "features/tts/domain/tts_snapshot.h"

#include <algorithm>

std::optional<TtsQueueItem> TtsSnapshot::current() const
{
    if (items.isEmpty())
        return std::nullopt;
    return items.first();
}

int TtsSnapshot::countIn(TtsQueueItemState state) const
{
    return static_cast<int>(
        std::count_if(items.begin(), items.end(), [state](const TtsQueueItem &item) { return item.state() == state; }));
}
