#pragma once

#include "core/common/clock.h"
#include "features/tts/data/routed_player_tts_playback.h"
#include "features/tts/domain/tts_audio_output_backend.h"
#include "features/tts/domain/wave_player_process.h"

#include <functional>
#include <memory>

// The audio output on the media player: a hidden player ("Lumora TTS audio
// devices"), made only while the devices are watched, lists them; each
// playback gets a player of its own ("Lumora TTS"), made at its first play,
// and a WAV-file fallback. No player exists, and libmpv is not loaded, until
// sound or the device list is wanted.
class PlayerTtsAudioOutputBackend final : public TtsAudioOutputBackend {
    Q_OBJECT

public:
    // Makes a player with the given window title.
    using PlayerFactory = std::function<std::shared_ptr<TtsAudioPlayer>(const QString &title)>;

    PlayerTtsAudioOutputBackend(Clock &clock, PlayerFactory createPlayer, WavePlayerLauncher &waveLauncher,
                                std::function<QString()> temporaryDirectory, QObject *parent = nullptr);
    ~PlayerTtsAudioOutputBackend() override;

    // The players of the program: libmpv with the given audio output driver
    // ("null" in tests, empty for the system's).
    static PlayerFactory mpvPlayers(const QString &audioOutput = {});

    QList<TtsAudioOutputDevice> currentDevices() const override { return _devices; }
    QCoro::Task<void> initialize() override;
    QCoro::Task<void> watchDevices() override;
    QCoro::Task<void> stopWatchingDevices() override;
    QCoro::Task<void> selectDevice(QString id) override;
    QCoro::Task<void> setVolume(double volume) override;
    std::unique_ptr<TtsPlayback> createPlayback() override;
    QCoro::Task<void> dispose() override;

    QString selectedDeviceId() const { return _selectedDeviceId; }
    double volume() const { return _volume; }
    bool watchingDevices() const { return _devicePlayer != nullptr; }
    QString labelOf(const QString &deviceId) const;

    // The device list made from the player's devices: trimmed names, blank
    // names and "no" skipped, "auto" as the default entry (added at the end
    // when the player does not list it), later duplicates in the earlier place.
    static QList<TtsAudioOutputDevice> deviceList(const QList<TtsPlayerAudioDevice> &playerDevices);
    // Whether a player entry is a real output device. The media player also
    // lists its drivers' own defaults ("pulse", "jack") and every ALSA
    // plugin (rate converters, upmix, the JACK and OSS bridges): none is a
    // place the streamer can choose. Kept: the sinks of a sound server or of
    // a system mixer (PulseAudio, PipeWire, WASAPI, Core Audio), and ALSA
    // sound cards only while no sound server lists its sinks (they are the
    // same hardware beneath it).
    static bool isOutputDevice(const QString &name, bool soundServerListed);

private:
    void publish(const QList<TtsPlayerAudioDevice> &playerDevices);

    Clock &_clock;
    PlayerFactory _createPlayer;
    WavePlayerLauncher &_waveLauncher;
    std::function<QString()> _temporaryDirectory;
    std::shared_ptr<TtsAudioPlayer> _devicePlayer;
    QList<TtsAudioOutputDevice> _devices{TtsAudioOutputDevice::defaultDevice()};
    QString _selectedDeviceId = TtsAudioOutputDevice::autoId();
    double _volume = 1.0;
    bool _initialized = false;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
