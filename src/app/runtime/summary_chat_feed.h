#pragma once

#include "features/ai_summary/domain/summary_chat_entry.h"
#include "features/ai_summary/domain/summary_settings.h"
#include "features/ai_summary/domain/summary_snapshot.h"
#include "features/tts/domain/tts_snapshot.h"

#include <QList>
#include <QString>

#include <optional>

// A summary the summary voice should read.
struct SummaryVoiceRequest {
    QString requestId;
    QString text;
};

// Where new summary results go: into the live chat view (at most
// `maxEntries`, oldest dropped first) and, through the answer of
// handleSnapshot(), to the summary voice. Each result is handled once, by
// its request id, however often the summary snapshot repeats it.
class SummaryChatFeed {
public:
    static constexpr int maxEntries = 100;

    // Call on every summary snapshot. `newestEventSequence` is the sequence
    // of the newest live event, 0 when the live list is empty. Answers the
    // summary to enqueue when the settings have the voice on.
    std::optional<SummaryVoiceRequest> handleSnapshot(const SummarySnapshot &snapshot, const SummarySettings &settings,
                                                      qint64 newestEventSequence);

    // Oldest first.
    const QList<SummaryChatEntry> &entries() const { return _entries; }
    // The last `localOrder` given; never reused, not even after reset().
    qint64 entryCounter() const { return _entryCounter; }
    const std::optional<QString> &lastHandledRequestId() const { return _lastHandledRequestId; }

    // A new workspace session started or the workspace was cleared.
    void reset();

private:
    QList<SummaryChatEntry> _entries;
    qint64 _entryCounter = 0;
    std::optional<QString> _lastHandledRequestId;
};

// The skip of speech: the summary being spoken when no chat item is playing
// (a chat item counts as playing from the moment it is handed to the gate,
// also while it waits there behind a summary); otherwise the chat item.
bool speechSkipTakesSummary(const TtsSnapshot &chat, bool summarySpeaking);
