#pragma once

#include "core/common/completion.h"
#include "features/tts/domain/tts_audio_player.h"

#include <QHash>
#include <QUrl>

#include <memory>
#include <optional>

#include "features/tts/data/mpv_client_library.h"

// The program's libmpv player: a TtsAudioPlayer for speech and alerts, and
// an audio-only stream player for music links (openStream, play, pause,
// mute, position and duration). WAV bytes are played from memory through a
// stream protocol of our own ("lumora-tts-memory://<n>"), so nothing is
// written to disk; network streams use only the protocols the options allow. mpv's events are drained on the UI thread: its wakeup
// callback (called on mpv's own threads) only queues a call to this object.
// Property sets and commands are asynchronous mpv requests whose replies
// complete the matching task.
class MpvTtsAudioPlayer final : public TtsAudioPlayer {
    Q_OBJECT

public:
    struct Options {
        QString title;
        // mpv's audio output driver; "null" in tests and CI, empty for mpv's choice.
        QString audioOutput;
        // The network protocols a stream may use (FFmpeg's names, e.g.
        // "https,tls,tcp"); empty: no network stream opens at all.
        QString networkProtocols;
    };

    explicit MpvTtsAudioPlayer(const Options &options, QObject *parent = nullptr);
    ~MpvTtsAudioPlayer() override;

    QCoro::Task<void> setAudioDevice(QString name, QString description) override;
    QCoro::Task<void> setVolume(double percent) override;
    QCoro::Task<void> open(QByteArray wavBytes) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;
    bool completed() const override { return _completed; }

    // Opens a network stream; with `paused` it waits for play().
    QCoro::Task<void> openStream(QUrl address, bool paused);
    QCoro::Task<void> play();
    QCoro::Task<void> pause();
    // mpv's "mute" property, apart from the volume.
    QCoro::Task<void> setMuted(bool muted);
    // Playing means neither paused nor idle nor waiting.
    bool isPlaying() const { return _playing; }
    double positionSeconds() const { return _position; }
    std::optional<double> durationSeconds() const { return _duration; }
    double volumePercent() const { return _volume; }
    QList<TtsPlayerAudioDevice> audioDevices() const override { return _devices; }

Q_SIGNALS:
    void playingChanged(bool playing);
    void durationChanged(double seconds);

private:
    struct MemoryStreams;

    QCoro::Task<void> setFlag(const char *name, bool value);

    Completion beginRequest(quint64 &id);
    void failRequest(quint64 id, int error);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void terminate();
    void throwIfTerminated() const;

    // libmpv's functions: the library is loaded by the first player.
    const MpvClientLibrary::Functions *_mpv = nullptr;
    mpv_handle *_handle = nullptr;
    std::shared_ptr<MemoryStreams> _streams;
    QHash<quint64, Completion> _pending;
    quint64 _nextRequestId = 1;
    bool _completed = false;
    bool _playing = false;
    double _position = 0;
    std::optional<double> _duration;
    double _volume = 100;
    QList<TtsPlayerAudioDevice> _devices;
};
