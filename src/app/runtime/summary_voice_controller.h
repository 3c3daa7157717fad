#pragma once

#include "core/common/lifetime_guard.h"
#include "features/tts/domain/tts_cancellation.h"
#include "features/tts/domain/tts_playback.h"
#include "features/tts/domain/tts_provider.h"
#include "features/tts/domain/tts_text_processor.h"
#include "features/tts/domain/tts_text_settings.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// Reads AI chat summaries aloud, one at a time, first in first out. It
// synthesizes with the summary's routing provider and plays through the
// summary's gated playback, so a summary never sounds over chat speech.
// The settings are read through the given functions at each use, so a change
// takes effect at the next summary. Every change is announced on changed().
//
// At most maxWaiting summaries wait to be spoken: a newer one pushes out the
// oldest that has not been spoken yet, so a busy evening of summaries never
// leaves an hour of speech about chat long gone.
class SummaryVoiceController final : public QObject {
    Q_OBJECT

public:
    static constexpr int maxWaiting = 3;

    using ReadFlag = std::function<bool()>;
    using ReadOptionalText = std::function<std::optional<QString>()>;
    using ReadText = std::function<QString()>;
    using ReadTextSettings = std::function<TtsTextSettings()>;

    // Neither the provider nor the playback is owned; the playback is
    // disposed by shutdown().
    SummaryVoiceController(TtsProvider &provider, TtsPlayback &playback, ReadFlag readVoiceEnabled,
                           ReadOptionalText readVoiceId, ReadText readAssistantName,
                           ReadTextSettings readTextSettings, QObject *parent = nullptr);
    ~SummaryVoiceController() override;

    static QString noVoiceError() { return QStringLiteral("No AI Summary voice is available for the selected language."); }
    static QString defaultSpeaker() { return QStringLiteral("Lumora"); }

    // Queues one summary. Ignored after shutdown, with the voice off, for a
    // blank text, and for a request id already queued or being spoken. With
    // maxWaiting already waiting, the oldest of them is dropped.
    void enqueue(const QString &requestId, const QString &text);
    // Stops the summary being spoken; the next one follows.
    QCoro::Task<void> skipCurrent();
    // Empties the queue and stops the current summary.
    QCoro::Task<void> clear();
    // After the voice-enabled flag or the voice id changed.
    QCoro::Task<void> settingsChanged();
    // Once: stops everything and disposes the playback.
    QCoro::Task<void> shutdown();
    // shutdown() without waiting; no notification follows.
    void dispose();

    // Summaries waiting, the current one not counted.
    int queueLength() const { return int(_queue.size()); }
    // The waiting ones plus the one being spoken.
    int totalQueueLength() const { return queueLength() + (isSpeaking() ? 1 : 0); }
    QStringList queuedRequestIds() const;
    bool isSpeaking() const { return _current.has_value(); }
    std::optional<QString> currentRequestId() const;
    std::optional<QString> currentText() const;
    std::optional<QString> currentSpeaker() const;
    const std::optional<QString> &error() const { return _error; }
    bool isShutDown() const { return _shutDown; }

Q_SIGNALS:
    void changed();

private:
    struct PendingSummary {
        QString requestId;
        QString text;
    };
    struct Current {
        quint64 ticket = 0;
        TtsCancellationToken token;
        QString requestId;
        QString text;
        QString speaker;
    };

    void notify();
    void startPump();
    QCoro::Task<void> pump();
    // Speaks one task; false when the owner went away meanwhile.
    QCoro::Task<bool> speak(PendingSummary task, QString voiceId, QString speaker, QString utterance);
    QCoro::Task<void> stopActive();

    TtsProvider &_provider;
    TtsPlayback &_playback;
    ReadFlag _readVoiceEnabled;
    ReadOptionalText _readVoiceId;
    ReadText _readAssistantName;
    ReadTextSettings _readTextSettings;
    const TtsTextProcessor _processor;

    QList<PendingSummary> _queue;
    std::optional<Current> _current;
    quint64 _nextTicket = 1;
    std::optional<QString> _error;
    bool _pumping = false;
    bool _shutDown = false;
    bool _notifierDisposed = false;
    LifetimeGuard _lifetime;
};
