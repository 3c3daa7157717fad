#pragma once

#include "core/common/completion.h"
#include "core/common/lifetime_guard.h"
#include "features/tts/domain/tts_audio_output_backend.h"
#include "features/tts/domain/tts_audio_output_preferences.h"

#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// Keeps the streamer's output device and volume for chat speech: lists the
// devices that exist now, falls back to the system default while the chosen
// one is missing (and returns to it when it comes back), and saves the
// choice. Route changes reach the backend one after another in the order of
// the requests. Emits changed() after every change.
//
// The devices are read only when they are wanted: by a screen that shows
// them (watchDevices()) or by the first sound, which waits until the saved
// device is routed. A screen's watch ends with its handle; after the first
// sound the devices are followed until shutdown.
class TtsAudioOutputController final : public QObject {
    Q_OBJECT

public:
    using SaveFunction = std::function<QCoro::Task<void>(TtsAudioOutputPreferences)>;

    TtsAudioOutputController(TtsAudioOutputBackend &backend, TtsAudioOutputPreferences preferences,
                             SaveFunction save, QObject *parent = nullptr);
    ~TtsAudioOutputController() override;

    QCoro::Task<void> initialize();
    QList<TtsAudioOutputDevice> devices() const { return _devices; }
    // The devices have been read (or their reading failed) and are followed.
    bool devicesKnown() const { return _devicesKnown; }
    // Reads the devices unless known and routes to the saved device; every
    // sound waits for it. Never fails: a failure becomes lastError().
    QCoro::Task<void> ensureDevices();
    // ensureDevices() for a sound; the devices stay followed from then on.
    QCoro::Task<void> prepareForSound();
    // Keeps the device list read and current while the handle lives.
    std::shared_ptr<void> watchDevices();
    const TtsAudioOutputPreferences &preferences() const { return _preferences; }
    const std::optional<QString> &lastError() const { return _lastError; }
    // The device id playback uses now.
    const QString &routeInEffect() const { return _route; }
    // A specific device is saved but the route in effect is the default.
    bool fallbackActive() const;
    QCoro::Task<void> selectDevice(QString id);
    QCoro::Task<void> selectVolume(double volume);
    // The backend's playback; each play first waits for ensureDevices().
    std::unique_ptr<TtsPlayback> createPlayback();
    QCoro::Task<void> shutdown();
    // Starts shutdown() without waiting.
    void dispose();

    // Keyed by trimmed id, blank and "no" skipped, later duplicates win,
    // "auto" always present; default first, then by label ignoring case.
    static QList<TtsAudioOutputDevice> normalizeDevices(const QList<TtsAudioOutputDevice> &devices);

Q_SIGNALS:
    void changed();

private:
    void handleDevices(const QList<TtsAudioOutputDevice> &devices);
    QCoro::Task<void> readDevices();
    void unwatch();
    QCoro::Task<void> stopWatchingWhenUnwanted();
    QCoro::Task<void> applyEffectiveRoute();
    QCoro::Task<void> queueRoute(QString deviceId);
    QCoro::Task<void> applyVolume(double volume);
    // Stores the preferences; a failure becomes the error line after `failurePrefix`.
    QCoro::Task<void> savePreferences(QString failurePrefix);
    void notify();

    TtsAudioOutputBackend &_backend;
    SaveFunction _save;
    TtsAudioOutputPreferences _preferences;
    QList<TtsAudioOutputDevice> _devices{TtsAudioOutputDevice::defaultDevice()};
    QString _route = TtsAudioOutputDevice::autoId();
    std::optional<QString> _lastError;
    bool _initialized = false;
    bool _disposed = false;
    bool _devicesKnown = false;
    // A sound was wanted: the devices stay followed from then on.
    bool _soundWanted = false;
    int _watchers = 0;
    // The device reading in flight, else a completed one.
    Completion _devicesRead;
    Completion _routeTail;
    LifetimeGuard _lifetime;
};
