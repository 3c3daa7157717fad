#pragma once

#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "features/tts/domain/tts_playback.h"
#include "features/tts/domain/wave_player_process.h"

#include <functional>
#include <memory>
#include <optional>

// The fallback player: writes the WAV to a temporary file and plays it in a
// child process on the system default device. Cancellation kills the
// process; the file is deleted after every play, also after failures and
// cancellations.
class WaveFileTtsPlayback final : public TtsPlayback {
public:
    using DirectoryProvider = std::function<QString()>;

    WaveFileTtsPlayback(Clock &clock, WavePlayerLauncher &launcher, DirectoryProvider temporaryDirectory);
    ~WaveFileTtsPlayback() override;

    QCoro::Task<void> play(TtsAudio audio, TtsCancellationToken token) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;

private:
    QString writeWave(const QByteArray &bytes);
    void stopNow();
    void finishPlay(const std::shared_ptr<WavePlayerProcess> &process, const QString &path);

    Clock &_clock;
    WavePlayerLauncher &_launcher;
    DirectoryProvider _temporaryDirectory;
    std::shared_ptr<WavePlayerProcess> _process;
    std::optional<QString> _file;
    bool _disposed = false;
    int _counter = 0;
    LifetimeGuard _lifetime;
};
