/*
 * Builds a fresh item without synthesis data, audio or error, and lets copyWith fill these in
 * later on a copy.
 */
#include "features/tts/domain/tts_queue_item.h"

TtsQueueItem::TtsQueueItem(QString id, QString eventId, qint64 sequence, PlatformUser user, QString messageText,
                           QString processedText, TtsTextSettings textSettings, TtsQueueItemState state)
    : _id(std::move(id)), _eventId(std::move(eventId)), _sequence(sequence), _user(std::move(user)),
      _messageText(std::move(messageText)), _processedText(std::move(processedText)),
      _textSettings(std::move(textSettings)), _state(state)
{
}

TtsQueueItem TtsQueueItem::copyWith(const Changes &changes) const
{
    TtsQueueItem next = *this;
    if (changes.state)
        next._state = *changes.state;
    // The outer test asks whether a change was given; the inner optional is then assigned whole,
    // so an empty one erases the old error.
    if (changes.error)
        next._error = *changes.error;
    if (changes.synthesisText)
        next._synthesisText = *changes.synthesisText;
    if (changes.synthesisVoiceId)
        next._synthesisVoiceId = *changes.synthesisVoiceId;
    if (changes.audio)
        next._audio = *changes.audio;
    return next;
}
