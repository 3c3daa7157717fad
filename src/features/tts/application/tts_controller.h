#pragma once

#include "core/common/lifetime_guard.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/events/domain/unified_event.h"
#include "features/tts/domain/tts_cancellation.h"
#include "features/tts/domain/tts_playback.h"
#include "features/tts/domain/tts_provider.h"
#include "features/tts/domain/tts_queue.h"
#include "features/tts/domain/tts_snapshot.h"
#include "features/tts/domain/tts_text_processor.h"

#include <QHash>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <optional>

class UnifiedEventBus;

// The four texts of the settings preview, in this order.
struct TtsTextPreview {
    QString followUpUtterance;
    QString firstUtterance;
    QString processedText;
    QString plainText;
};

// Reads the live chat aloud. Listens to the bus, filters and cleans each
// event, keeps at most 25 utterances, synthesizes the head and one item
// ahead of it, and plays one utterance at a time. Viewers whose speech is
// switched off are dropped at every stage. Every change is published as a
// TtsSnapshot on changed(), synchronously.
class TtsController final : public QObject {
    Q_OBJECT

public:
    using MusicCommandTest = std::function<bool(const QString &text)>;
    using SpeechOnTest = std::function<bool(const PlatformUser &user)>;
    using UserResolver = std::function<ResolvedPlatformUser(const PlatformUser &user)>;
    using VoiceFunction = std::function<std::optional<QString>(const PlatformUser &user)>;

    TtsController(UnifiedEventBus &bus, bool speakModerationEvents, TtsTextSettings textSettings,
                  MusicCommandTest isMusicCommand, SpeechOnTest isSpeechOn, TtsPlayback &playback,
                  TtsProvider &provider, UserResolver resolveUser, VoiceFunction voiceFor,
                  QObject *parent = nullptr);
    ~TtsController() override;

    // Subscribes to the bus once. Throws StateError after dispose().
    void start();
    TtsSnapshot snapshot() const;
    // The last failure, without copying the queue; none once speech has
    // played again or was switched on.
    const std::optional<QString> &lastError() const { return _lastError; }
    const TtsTextSettings &textSettings() const { return _textSettings; }
    bool speakModerationEvents() const { return _speakModerationEvents; }

    QCoro::Task<void> setEnabled(bool enabled);
    QCoro::Task<void> clear();
    QCoro::Task<void> skipCurrent();
    // Drops the utterance of a message hidden or marked as a spoiler.
    QCoro::Task<void> suppressEvent(QString eventId);
    // A viewer's override changed (speech flag, voice, custom name).
    void refreshUser(const PlatformUser &user);
    // A voice, provider, catalog or language changed.
    void refreshPreparedRequests();
    void setTextSettings(const TtsTextSettings &settings);
    // What a web address in a chat message is spoken as from now on: the
    // placeholder of the streamer's language.
    void setUrlPlaceholder(const QString &placeholder) { _processor.setUrlPlaceholder(placeholder); }
    void setSpeakModerationEvents(bool speak);
    TtsTextPreview previewText(const ChatMessagePayload &payload, const TtsTextSettings &settings,
                               const PlatformUser &user) const;
    QCoro::Task<void> dispose();

Q_SIGNALS:
    void changed(const TtsSnapshot &snapshot);
    void closed();

private:
    struct TokenTicket {
        quint64 id = 0;
        TtsCancellationToken token;
    };

    void handleEvent(const UnifiedEvent &event);
    void emitSnapshot();
    void requestPump();
    bool pumpStep();
    void removeAsMuted(const QString &itemId);
    void keepOneAhead();
    void startSynthesis(const QString &itemId);
    QCoro::Task<void> runSynthesis(QString itemId, quint64 ticketId, TtsCancellationToken token,
                                   TtsSynthesisRequest request);
    void startPlayback(const TtsQueueItem &head);
    QCoro::Task<void> runPlayback(QString itemId, PlatformUser user, quint64 ticketId, TtsCancellationToken token,
                                  TtsAudio audio);
    // Waits for the stop of the item that was playing; a failed stop
    // becomes the last error. Then asks for the next item.
    QCoro::Task<void> stopThenPump();
    // The same for skip and clear, whose caller gets a failed stop; false
    // when the controller went away meanwhile.
    QCoro::Task<bool> stopOrFail(LifetimeToken alive);
    TtsSynthesisRequest buildRequest(const TtsQueueItem &item) const;
    bool isFollowUp(const TtsQueueItem &item) const;
    bool isRequestCurrent(const TtsQueueItem &item) const;
    void resetPrepared(const TtsQueueItem &item);
    // Resets the prepared items (of one viewer, when given) whose synthesis
    // request is no longer current; true when it reset any.
    bool resetStalePrepared(const std::optional<QString> &userKey);
    void reconcilePreparedHead();
    void cancelSynthesis(const QString &itemId);
    void cancelAllSyntheses();
    // Cancels and forgets the playback; true when something was playing.
    bool cancelPlayback();
    void forgetSynthesisTicket(const QString &itemId, quint64 ticketId);
    void setFailed(const TtsQueueItem &item, const QString &error);

    UnifiedEventBus &_bus;
    TtsPlayback &_playback;
    TtsProvider &_provider;
    TtsTextProcessor _processor;
    MusicCommandTest _isMusicCommand;
    SpeechOnTest _isSpeechOn;
    UserResolver _resolveUser;
    VoiceFunction _voiceFor;
    TtsQueue _queue;
    TtsTextSettings _textSettings;
    bool _speakModerationEvents = false;

    QHash<QString, TokenTicket> _synthesisTickets;
    std::optional<QString> _playingItemId;
    std::optional<TokenTicket> _playbackTicket;
    quint64 _nextTicketId = 1;
    std::optional<QString> _lastSpokenUserKey;

    bool _enabled = false;
    bool _disposed = false;
    bool _started = false;
    bool _pumping = false;
    bool _pumpAgain = false;
    bool _stopping = false;
    bool _closed = false;

    int _received = 0;
    int _spoken = 0;
    int _skipped = 0;
    int _failed = 0;
    int _cleared = 0;
    int _filtered = 0;
    int _muted = 0;
    std::optional<QString> _lastError;

    QMetaObject::Connection _busSubscription;
    LifetimeGuard _lifetime;
};
