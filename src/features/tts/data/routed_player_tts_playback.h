#pragma once

#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "features/tts/domain/tts_audio_player.h"
#include "features/tts/domain/tts_playback.h"

#include <functional>
#include <memory>

// Plays synthesized WAV audio from memory through a media player on the
// output device and at the volume the audio output has chosen, read at each
// play. Every wait on the player has a time-out. When the player fails
// before the audio has opened, the same audio is played once more through
// the fallback (a WAV file in a child process). A player left idle for
// `idleRelease` is released.
class RoutedPlayerTtsPlayback final : public TtsPlayback {
public:
    using PlayerFactory = std::function<std::shared_ptr<TtsAudioPlayer>()>;
    using DeviceIdProvider = std::function<QString()>;
    using DeviceLabelProvider = std::function<QString(const QString &deviceId)>;
    using VolumeProvider = std::function<double()>;

    static constexpr Clock::Duration stopTimeout = std::chrono::seconds(6);
    static constexpr Clock::Duration openTimeout = std::chrono::seconds(8);
    static constexpr Clock::Duration releaseTimeout = std::chrono::seconds(5);
    static constexpr Clock::Duration tailDelay = std::chrono::milliseconds(180);
    // A player that played nothing for this long is released with its
    // threads and buffers; the next play makes a new one.
    static constexpr Clock::Duration idleRelease = std::chrono::seconds(60);

    // The player is made by `createPlayer` on the first play ("Lumora TTS").
    RoutedPlayerTtsPlayback(Clock &clock, PlayerFactory createPlayer, std::unique_ptr<TtsPlayback> fallback,
                            DeviceIdProvider selectedDeviceId, DeviceLabelProvider deviceLabel,
                            VolumeProvider volume);
    ~RoutedPlayerTtsPlayback() override;

    QCoro::Task<void> play(TtsAudio audio, TtsCancellationToken token) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;

    // The time allowed for the end of an audio: its duration plus 6 s, at least 10 s.
    static Clock::Duration playTimeout(std::chrono::microseconds duration);
    // The current player, for tests and diagnostics.
    const TtsAudioPlayer *player() const { return _player.get(); }

private:
    struct PlayState;
    class BusyTurn;

    QCoro::Task<void> openAndPlay(TtsAudio audio, TtsCancellationToken token, std::shared_ptr<TtsAudioPlayer> player,
                                  std::shared_ptr<PlayState> state, QString deviceId);
    void armListeners(const std::shared_ptr<TtsAudioPlayer> &player, const std::shared_ptr<PlayState> &state,
                      const TtsCancellationToken &token);
    void releasePlayer(const std::shared_ptr<TtsAudioPlayer> &player);
    // Starts the idle time when nothing plays or stops; the release checks again.
    void armIdleRelease();
    void releaseIfIdle();

    Clock &_clock;
    PlayerFactory _createPlayer;
    std::unique_ptr<TtsPlayback> _fallback;
    DeviceIdProvider _selectedDeviceId;
    DeviceLabelProvider _deviceLabel;
    VolumeProvider _volume;
    std::shared_ptr<TtsAudioPlayer> _player;
    // Plays and stops in flight: the player is not released under them.
    int _busy = 0;
    std::unique_ptr<ScheduledTimer> _idleRelease;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
