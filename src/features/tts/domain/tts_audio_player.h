#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <QCoroTask>

// One output device as the media player names it.
struct TtsPlayerAudioDevice {
    QString name;
    QString description;

    friend bool operator==(const TtsPlayerAudioDevice &, const TtsPlayerAudioDevice &) = default;
};

// The media player that speech playback and the device list work through.
// Its operations complete when the player has taken them; callers put their
// own time-outs around them. Signals arrive on the UI thread.
class TtsAudioPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~TtsAudioPlayer() override = default;

    // "auto" with an empty description means the system default device.
    virtual QCoro::Task<void> setAudioDevice(QString name, QString description) = 0;
    // 0..100.
    virtual QCoro::Task<void> setVolume(double percent) = 0;
    // Opens WAV bytes held in memory and starts playing at once.
    virtual QCoro::Task<void> open(QByteArray wavBytes) = 0;
    virtual QCoro::Task<void> stop() = 0;
    // Releases the player; later operations fail.
    virtual QCoro::Task<void> dispose() = 0;
    // The opened media has played to its end.
    virtual bool completed() const = 0;
    virtual QList<TtsPlayerAudioDevice> audioDevices() const = 0;

Q_SIGNALS:
    void completedChanged(bool completed);
    void errorOccurred(const QString &message);
    void audioDevicesChanged(const QList<TtsPlayerAudioDevice> &devices);
};
