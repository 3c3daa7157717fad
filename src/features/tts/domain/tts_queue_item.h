/*
 * Describes one utterance as a value without setters: identity, texts and settings come from the
 * constructor, while state, synthesis data, audio and error change through copyWith, which returns
 * a new item. TtsQueue holds such items and puts a changed one back by its id, which copyWith
 * therefore carries over unchanged. TtsSnapshot tallies them by state.
 */
#pragma once

#include "core/common/enum_names.h"
#include "core/events/domain/platform_user.h"
#include "features/tts/domain/tts_audio.h"
#include "features/tts/domain/tts_text_settings.h"

#include <QString>

#include <optional>

// TtsQueue gives up only waiting items when full, so moving an item out of that state also shields
// it from eviction.
enum class TtsQueueItemState { waiting, preparing, ready, playing, failed };

template <>
struct EnumNames<TtsQueueItemState> {
    // Same order as the enumerators, from index 0 for waiting to 4 for failed; a new state has to
    // be added to both lists.
    static constexpr std::array<std::string_view, 5> names{"waiting", "preparing", "ready", "playing", "failed"};
};

// One queued utterance. Its state moves as the chat speech controller says;
// the text settings in force when the event arrived stay with it.
class TtsQueueItem {
public:
    // An outer optional left empty keeps the field; an empty inner optional
    // clears it.
    struct Changes {
        // A single optional, since a state can be replaced but is never absent.
        std::optional<TtsQueueItemState> state = std::nullopt;
        std::optional<std::optional<QString>> error = std::nullopt;
        std::optional<std::optional<QString>> synthesisText = std::nullopt;
        std::optional<std::optional<QString>> synthesisVoiceId = std::nullopt;
        std::optional<std::optional<TtsAudio>> audio = std::nullopt;
    };

    TtsQueueItem() = default;
    TtsQueueItem(QString id, QString eventId, qint64 sequence, PlatformUser user, QString messageText,
                 QString processedText, TtsTextSettings textSettings,
                 TtsQueueItemState state = TtsQueueItemState::waiting);

    const QString &id() const { return _id; }
    const QString &eventId() const { return _eventId; }
    qint64 sequence() const { return _sequence; }
    const PlatformUser &user() const { return _user; }
    const QString &messageText() const { return _messageText; }
    const QString &processedText() const { return _processedText; }
    const TtsTextSettings &textSettings() const { return _textSettings; }
    const std::optional<QString> &synthesisText() const { return _synthesisText; }
    const std::optional<QString> &synthesisVoiceId() const { return _synthesisVoiceId; }
    TtsQueueItemState state() const { return _state; }
    const std::optional<TtsAudio> &audio() const { return _audio; }
    const std::optional<QString> &error() const { return _error; }

    TtsQueueItem copyWith(const Changes &changes) const;

private:
    QString _id;
    QString _eventId;
    qint64 _sequence = 0;
    PlatformUser _user;
    QString _messageText;
    QString _processedText;
    TtsTextSettings _textSettings;
    std::optional<QString> _synthesisText;
    std::optional<QString> _synthesisVoiceId;
    TtsQueueItemState _state = TtsQueueItemState::waiting;
    std::optional<TtsAudio> _audio;
    std::optional<QString> _error;
};
