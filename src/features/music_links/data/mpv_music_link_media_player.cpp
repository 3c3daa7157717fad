/*
 * Adapts an mpv-based audio player, which works in seconds, to the link player's interface, which
 * works in whole milliseconds. Commands go straight to the inner player and its signals are passed
 * on, with only the duration converted on the way. No playback state is kept here, so each getter
 * asks the inner player afresh.
 */
#include "features/music_links/data/mpv_music_link_media_player.h"

#include "features/tts/data/mpv_tts_audio_player.h"

#include <cmath>

MpvMusicLinkMediaPlayer::MpvMusicLinkMediaPlayer(const Options &options, QObject *parent)
    : MusicLinkMediaPlayer(parent)
{
    MpvTtsAudioPlayer::Options mpv;
    mpv.title = QStringLiteral("Lumora Yandex Music");
    mpv.audioOutput = options.audioOutput;
    mpv.networkProtocols = options.networkProtocols;
    // Made a child of this object, which therefore deletes it; the raw pointer needs no clean-up.
    _player = new MpvTtsAudioPlayer(mpv, this);
    connect(_player, &MpvTtsAudioPlayer::playingChanged, this, &MusicLinkMediaPlayer::playingChanged);
    connect(_player, &MpvTtsAudioPlayer::completedChanged, this, &MusicLinkMediaPlayer::completedChanged);
    connect(_player, &MpvTtsAudioPlayer::errorOccurred, this, &MusicLinkMediaPlayer::errorOccurred);
    // Rounds to the nearest millisecond instead of cutting off: 2.0006 s is 2000.6 ms and is sent
    // as 2001. positionMs() and durationMs() round the same way, so the values stay comparable.
    connect(_player, &MpvTtsAudioPlayer::durationChanged, this,
            [this](double seconds) { Q_EMIT durationChanged(std::llround(seconds * 1000.0)); });
}

MpvMusicLinkMediaPlayer::~MpvMusicLinkMediaPlayer() = default;

QCoro::Task<void> MpvMusicLinkMediaPlayer::open(QUrl address) { return _player->openStream(std::move(address), true); }
QCoro::Task<void> MpvMusicLinkMediaPlayer::play() { return _player->play(); }
QCoro::Task<void> MpvMusicLinkMediaPlayer::pause() { return _player->pause(); }
QCoro::Task<void> MpvMusicLinkMediaPlayer::stop() { return _player->stop(); }
QCoro::Task<void> MpvMusicLinkMediaPlayer::dispose() { return _player->dispose(); }
QCoro::Task<void> MpvMusicLinkMediaPlayer::setVolume(double percent) { return _player->setVolume(percent); }
QCoro::Task<void> MpvMusicLinkMediaPlayer::setMuted(bool muted) { return _player->setMuted(muted); }

bool MpvMusicLinkMediaPlayer::isPlaying() const { return _player->isPlaying(); }
qint64 MpvMusicLinkMediaPlayer::positionMs() const { return std::llround(_player->positionSeconds() * 1000.0); }

// An unknown length stays empty and is not reported as 0 ms.
std::optional<qint64> MpvMusicLinkMediaPlayer::durationMs() const
{
    const std::optional<double> seconds = _player->durationSeconds();
    return seconds ? std::optional<qint64>(std::llround(*seconds * 1000.0)) : std::nullopt;
}

double MpvMusicLinkMediaPlayer::volumePercent() const { return _player->volumePercent(); }

#include "moc_mpv_music_link_media_player.cpp"
