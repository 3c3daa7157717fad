#pragma once

#include "core/common/lifetime_guard.h"
#include "features/tts/domain/tts_cancellation.h"
#include "features/tts/domain/tts_playback.h"
#include "features/tts/domain/tts_provider.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// The voice preview of the speech settings: speaks a test phrase with the
// chat voice now selected, on a player of its own, outside the speech gate,
// so it neither waits for nor stops chat speech or the summary voice. One
// preview at a time; a second request while one runs is dropped. Announces
// every change of its state on changed() (the controller bumps its speech
// settings revision and notifies).
class TtsVoicePreview final : public QObject {
    Q_OBJECT

public:
    using ResolveVoice = std::function<std::optional<QString>()>;

    // `engines` picks the engine by the voice id (the chat routing provider,
    // so a Gemini voice speaks in the chat style); `player` is the preview's
    // own. Neither is owned; shutdown() disposes the player.
    TtsVoicePreview(TtsProvider &engines, TtsPlayback &player, ResolveVoice resolveChatVoice,
                    QObject *parent = nullptr);
    ~TtsVoicePreview() override;

    static QString noVoiceError() { return QStringLiteral("Select an available TTS voice for the chosen language first."); }
    static QString noPhraseError() { return QStringLiteral("Enter a test phrase first."); }

    // Completes when the preview has played, failed or was stopped; a
    // failure becomes error(), a cancellation leaves none.
    QCoro::Task<void> preview(QString phrase);
    QCoro::Task<void> stop();
    // The hosted service said it is temporarily unavailable: a running
    // preview shows `text` until its own failure replaces it. No signal: the
    // controller notifies once for the whole notice.
    void noteTemporarilyUnavailable(const QString &text);
    // Cancels a running preview and disposes the player; later calls do nothing.
    QCoro::Task<void> shutdown();

    bool isPlaying() const { return _playing; }
    const std::optional<QString> &error() const { return _error; }

Q_SIGNALS:
    void changed();

private:
    void notify();

    TtsProvider &_engines;
    TtsPlayback &_player;
    ResolveVoice _resolveChatVoice;

    std::optional<TtsCancellationToken> _token;
    quint64 _ticket = 0;
    bool _playing = false;
    std::optional<QString> _error;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
