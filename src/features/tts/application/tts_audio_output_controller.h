#pragma once

#include "core/common/completion.h"
#include "core/common/lifetime_guard.h"
#include "features/tts/domain/tts_audio_output_backend.h"
#include "features/tts/domain/tts_audio_output_preferences.h"

#include <QObject>

#include <QCoroTask>

#include <functional>
#include <optional>

// Keeps the streamer's output device and volume for chat speech: lists the
// devices that exist now, falls back to the system default while the chosen
// one is missing (and returns to it when it comes back), and saves the
// choice. Route changes reach the backend one after another in the order of
// the requests. Emits changed() after every change.
class TtsAudioOutputController final : public QObject {
    Q_OBJECT

public:
    using SaveFunction = std::function<QCoro::Task<void>(TtsAudioOutputPreferences)>;

    TtsAudioOutputController(TtsAudioOutputBackend &backend, TtsAudioOutputPreferences preferences,
                             SaveFunction save, QObject *parent = nullptr);
    ~TtsAudioOutputController() override;

    QCoro::Task<void> initialize();
    QList<TtsAudioOutputDevice> devices() const { return _devices; }
    const TtsAudioOutputPreferences &preferences() const { return _preferences; }
    const std::optional<QString> &lastError() const { return _lastError; }
    // The device id playback uses now.
    const QString &routeInEffect() const { return _route; }
    // A specific device is saved but the route in effect is the default.
    bool fallbackActive() const;
    QCoro::Task<void> selectDevice(QString id);
    QCoro::Task<void> selectVolume(double volume);
    std::unique_ptr<TtsPlayback> createPlayback() { return _backend.createPlayback(); }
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
    Completion _routeTail;
    LifetimeGuard _lifetime;
};
