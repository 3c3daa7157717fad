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

    // The list last read; the default device alone before the first read.
    virtual QList<TtsAudioOutputDevice> currentDevices() const = 0;
    // Prepares the output. It reads no devices: listing them opens the
    // system's audio, which waits until sound or the list is wanted.
    virtual QCoro::Task<void> initialize() = 0;
    // Reads the devices and follows their changes from then on; nothing when
    // already watching.
    virtual QCoro::Task<void> watchDevices() = 0;
    // Stops following the devices and releases what listed them; the last
    // list stays current.
    virtual QCoro::Task<void> stopWatchingDevices() = 0;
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
