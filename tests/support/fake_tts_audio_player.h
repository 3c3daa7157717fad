#pragma once

#include "core/common/completion.h"
#include "features/tts/domain/tts_audio_player.h"

#include <QStringList>

#include <optional>

// A scripted media player: records what it was asked, can fail or hang any
// step, and reports the end of the media or an error when the test says so.
class FakeTtsAudioPlayer final : public TtsAudioPlayer {
    Q_OBJECT

public:
    using TtsAudioPlayer::TtsAudioPlayer;

    QCoro::Task<void> setAudioDevice(QString name, QString description) override;
    QCoro::Task<void> setVolume(double percent) override;
    QCoro::Task<void> open(QByteArray wavBytes) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;
    bool completed() const override { return _completed; }
    QList<TtsPlayerAudioDevice> audioDevices() const override { return _devices; }

    // Scripting.
    std::optional<QString> deviceError;
    std::optional<QString> openError;
    bool hangDevice = false;
    bool hangOpen = false;
    // The media plays to its end as soon as it is opened.
    bool completeOnOpen = false;
    // A stop waits for answerStops(); disposing the player fails the stops
    // still waiting, as the media player does.
    bool holdStops = false;
    void answerStops();
    void finishMedia();
    void reportError(const QString &message) { Q_EMIT errorOccurred(message); }
    void setDevices(const QList<TtsPlayerAudioDevice> &devices);

    // What happened.
    QStringList log;
    double lastVolume = -1;
    bool disposed = false;

private:
    QCoro::Task<void> hang();

    bool _completed = false;
    QList<TtsPlayerAudioDevice> _devices;
    Completion _never;
    Completion _stopReply;
};
