#pragma once

#include "features/tts/domain/tts_audio_output_device.h"
#include "features/tts/domain/tts_playback.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

#include <memory>

// Where speech is heard: the device list and the playbacks that play on the
// chosen device at the chosen volume.
class TtsAudioOutputBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~TtsAudioOutputBackend() override = default;

    virtual QList<TtsAudioOutputDevice> currentDevices() const = 0;
    // Starts watching the devices.
    virtual QCoro::Task<void> initialize() = 0;
    // Both take effect at the next playback.
    virtual QCoro::Task<void> selectDevice(QString id) = 0;
    virtual QCoro::Task<void> setVolume(double volume) = 0;
    virtual std::unique_ptr<TtsPlayback> createPlayback() = 0;
    // Releases the player and ends the device stream.
    virtual QCoro::Task<void> dispose() = 0;

Q_SIGNALS:
    // Every new device list.
    void devicesChanged(const QList<TtsAudioOutputDevice> &devices);
    // The device stream reported an error.
    void devicesFailed(const QString &error);
};
