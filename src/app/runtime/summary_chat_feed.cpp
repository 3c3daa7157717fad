/*
 * Turns summary snapshots into chat entries and voice requests. A result with a new request id is
 * marked as handled first; its cleaned text then goes to the bounded entry list and into the
 * returned request, each under its own setting.
 */
#include "app/runtime/summary_chat_feed.h"

#include "core/common/well_formed_unicode.h"

#include <algorithm>

std::optional<SummaryVoiceRequest> SummaryChatFeed::handleSnapshot(const SummarySnapshot &snapshot,
                                                                   const SummarySettings &settings,
                                                                   qint64 newestEventSequence)
{
    if (!snapshot.lastResult)
        return std::nullopt;
    const SummaryGenerationResult &result = *snapshot.lastResult;
    if (_lastHandledRequestId == result.requestId)
        return std::nullopt;
    // Marked before the text and settings checks, so a result that arrives with both outputs off
    // is not delivered later when one is switched on.
    _lastHandledRequestId = result.requestId;

    const QString text = ensureWellFormedUnicode(result.text).trimmed();
    if (text.isEmpty())
        return std::nullopt;

    if (settings.addResultToChat()) {
        ++_entryCounter;
        QString assistantName = settings.assistantName().trimmed();
        if (assistantName.isEmpty())
            assistantName = QStringLiteral("Lumora");
        _entries.append(SummaryChatEntry{result.requestId, assistantName, text, result.generatedAt,
                                         newestEventSequence, _entryCounter});
        if (_entries.size() > maxEntries)
            _entries.remove(0, _entries.size() - maxEntries);
    }
    if (!settings.voiceEnabled())
        return std::nullopt;
    return SummaryVoiceRequest{result.requestId, text};
}

void SummaryChatFeed::reset()
{
    // With the handled id gone too, a result still present in the next snapshot counts as new.
    _entries.clear();
    _lastHandledRequestId.reset();
}

bool speechSkipTakesSummary(const TtsSnapshot &chat, bool summarySpeaking)
{
    // An empty chat queue gives false here, so the answer then rests on `summarySpeaking` alone.
    const bool chatPlaying = std::any_of(chat.items.begin(), chat.items.end(), [](const TtsQueueItem &item) {
        return item.state() == TtsQueueItemState::playing;
    });
    return !chatPlaying && summarySpeaking;
}
