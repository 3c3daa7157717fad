#pragma once

#include "features/tts/domain/tts_queue_item.h"

#include <QList>
#include <QMetaType>

#include <optional>

// The published state of chat speech: the queue, head first, and the counters.
struct TtsSnapshot {
    bool enabled = false;
    QList<TtsQueueItem> items;
    int received = 0;
    int spoken = 0;
    int skipped = 0;
    int failed = 0;
    int cleared = 0;
    int dropped = 0;
    int filtered = 0;
    int muted = 0;
    std::optional<QString> lastError;

    // The head item, being prepared or spoken.
    std::optional<TtsQueueItem> current() const;
    int waitingCount() const { return countIn(TtsQueueItemState::waiting); }
    int preparingCount() const { return countIn(TtsQueueItemState::preparing); }
    int readyCount() const { return countIn(TtsQueueItemState::ready); }
    // Items behind the head.
    int aheadCount() const { return items.isEmpty() ? 0 : static_cast<int>(items.size()) - 1; }

private:
    int countIn(TtsQueueItemState state) const;
};

Q_DECLARE_METATYPE(TtsSnapshot)
