#pragma once

#include "features/widgets/application/widget_media_player.h"

#include "core/common/lifetime_guard.h"

#include <chrono>
#include <memory>

class MpvTtsAudioPlayer;

// The media library's player on the program's libmpv player: a local file
// opened paused, then played, stopped or measured. Opening waits until mpv
// reports the duration, an error or the end of the media, at most
// `loadTimeout` (a file without a duration then opens without one).
class MpvWidgetMediaPlayer final : public WidgetMediaPlayer {
    Q_OBJECT

public:
    // `audioOutput`: mpv's output driver ("null" in tests), empty for mpv's
    // choice.
    explicit MpvWidgetMediaPlayer(const QString &title, const QString &audioOutput = {},
                                  std::chrono::milliseconds loadTimeout = std::chrono::seconds(5),
                                  QObject *parent = nullptr);
    ~MpvWidgetMediaPlayer() override;

    QCoro::Task<void> open(QString filePath) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> setVolume(double percent) override;
    std::optional<double> durationSeconds() const override;
    QCoro::Task<void> dispose() override;

private:
    std::unique_ptr<MpvTtsAudioPlayer> _player;
    std::chrono::milliseconds _loadTimeout;
    LifetimeGuard _lifetime;
};
