#pragma once

#include "features/music_links/application/music_link_media_player.h"

#include <QPointer>

class MpvTtsAudioPlayer;

// A Yandex Music request's player on the program's libmpv player: audio
// only, titled "Lumora Yandex Music", network streams over the protocols
// given (https and what it runs on; tests add plain http for loopback).
class MpvMusicLinkMediaPlayer final : public MusicLinkMediaPlayer {
    Q_OBJECT

public:
    static constexpr const char *secureStreamProtocols = "https,tls,tcp";

    struct Options {
        // mpv's audio output driver; "null" in tests, empty for mpv's choice.
        QString audioOutput;
        QString networkProtocols = QString::fromLatin1(secureStreamProtocols);
    };

    explicit MpvMusicLinkMediaPlayer(const Options &options, QObject *parent = nullptr);
    ~MpvMusicLinkMediaPlayer() override;

    QCoro::Task<void> open(QUrl address) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;
    QCoro::Task<void> setVolume(double percent) override;
    QCoro::Task<void> setMuted(bool muted) override;

    bool isPlaying() const override;
    qint64 positionMs() const override;
    std::optional<qint64> durationMs() const override;
    double volumePercent() const override;

private:
    MpvTtsAudioPlayer *_player = nullptr;
};
