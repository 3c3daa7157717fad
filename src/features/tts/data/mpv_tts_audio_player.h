#pragma once

#include "core/common/completion.h"
#include "features/tts/domain/tts_audio_player.h"

#include <QHash>

#include <memory>

struct mpv_handle;
struct mpv_event;

// A TtsAudioPlayer on libmpv. WAV bytes are played from memory through a
// stream protocol of our own ("lumora-tts-memory://<n>"), so nothing is
// written to disk. mpv's events are drained on the UI thread: its wakeup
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
    };

    explicit MpvTtsAudioPlayer(const Options &options, QObject *parent = nullptr);
    ~MpvTtsAudioPlayer() override;

    QCoro::Task<void> setAudioDevice(QString name, QString description) override;
    QCoro::Task<void> setVolume(double percent) override;
    QCoro::Task<void> open(QByteArray wavBytes) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;
    bool completed() const override { return _completed; }
    QList<TtsPlayerAudioDevice> audioDevices() const override { return _devices; }

private:
    struct MemoryStreams;

    Completion beginRequest(quint64 &id);
    void failRequest(quint64 id, int error);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void terminate();
    void throwIfTerminated() const;

    mpv_handle *_handle = nullptr;
    std::shared_ptr<MemoryStreams> _streams;
    QHash<quint64, Completion> _pending;
    quint64 _nextRequestId = 1;
    bool _completed = false;
    QList<TtsPlayerAudioDevice> _devices;
};
