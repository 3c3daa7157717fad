/*
 * Plays one alert sound at a time through a player made on first use and kept for later sounds.
 * play() looks up the file, reads it whole, stops the previous sound, sets the volume and opens
 * the bytes. The generation counter and the lifetime token are tested after suspensions, because a
 * newer play, a stop or a disposal may have happened meanwhile.
 */
#include "features/widgets/data/player_widget_alert_audio_output.h"

#include "core/common/lumora_exception.h"
#include "features/tts/data/mpv_tts_audio_player.h"

#include <QFile>

#include <algorithm>

namespace {

// Alert sounds are short clips; a larger file is refused rather than read into memory.
constexpr qint64 maxAlertSoundBytes = 32 * 1024 * 1024;

} // namespace

PlayerWidgetAlertAudioOutput::PlayerWidgetAlertAudioOutput(FileLookup fileLookup, DiagnosticSink diagnostic,
                                                           PlayerFactory playerFactory)
    : _fileLookup(std::move(fileLookup)), _diagnostic(std::move(diagnostic)), _playerFactory(std::move(playerFactory))
{
    if (!_playerFactory) {
        _playerFactory = [] {
            return std::make_unique<MpvTtsAudioPlayer>(MpvTtsAudioPlayer::Options{QStringLiteral("Lumora alerts"), {}, {}});
        };
    }
}

// Defined here because the header only forward-declares the player, and unique_ptr needs the
// complete type to delete it.
PlayerWidgetAlertAudioOutput::~PlayerWidgetAlertAudioOutput() = default;

QCoro::Task<bool> PlayerWidgetAlertAudioOutput::play(QString assetId, double volume)
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        co_return false;
    // If sound A takes 1 and sound B takes 2 during A's lookup, A resumes, compares 1 with 2 and
    // returns false.
    const quint64 generation = ++_generation;
    try {
        const std::optional<QString> path = co_await _fileLookup(assetId);
        // The token is tested first: _generation is a member and must not be read once the object
        // is gone.
        if (!alive || generation != _generation)
            co_return false;
        if (!path) {
            report(QStringLiteral("Widget alert sound %1 is not in the media library.").arg(assetId));
            co_return false;
        }
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            throw StateError(QStringLiteral("Could not read %1: %2").arg(*path, file.errorString()));
        if (file.size() > maxAlertSoundBytes)
            throw StateError(QStringLiteral("The sound file %1 is too large.").arg(*path));
        const QByteArray bytes = file.readAll();
        if (!_player)
            _player = _playerFactory();
        TtsAudioPlayer *player = _player.get();
        co_await player->stop();
        if (!alive)
            co_return false;
        // 0.25 becomes 25 percent; 1.5 is cut to 1.0 and becomes 100. Setting it after the stop
        // keeps the old sound from changing loudness.
        co_await player->setVolume(std::clamp(volume, 0.0, 1.0) * 100.0);
        if (!alive)
            co_return false;
        if (generation != _generation)
            co_return false;
        co_await player->open(bytes);
        co_return alive.isAlive();
    } catch (const std::exception &error) {
        // report() reads a member, so a failure that arrives after disposal is dropped.
        if (alive)
            report(QStringLiteral("Widget alert sound failed: %1").arg(exceptionText(error)));
        co_return false;
    }
}

QCoro::Task<void> PlayerWidgetAlertAudioOutput::stop()
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        co_return;
    // Raised even when no player exists yet, so that a first play still in its lookup gives up
    // too.
    ++_generation;
    if (!_player)
        co_return;
    try {
        co_await _player->stop();
    } catch (const std::exception &error) {
        if (alive)
            report(QStringLiteral("Widget alert sound could not stop: %1").arg(exceptionText(error)));
    }
}

QCoro::Task<void> PlayerWidgetAlertAudioOutput::dispose()
{
    if (_disposed)
        co_return;
    // The state is closed before the first suspension: a second dispose() or a new play()
    // meanwhile returns at once, and suspended plays find their token dead.
    _disposed = true;
    ++_generation;
    std::unique_ptr<TtsAudioPlayer> player = std::move(_player);
    _lifetime.dispose();
    if (player) {
        co_await player->dispose();
        // Its own suspended work may still resume: let the event loop delete it.
        player.release()->deleteLater();
    }
}

void PlayerWidgetAlertAudioOutput::report(const QString &line) const
{
    if (_diagnostic)
        _diagnostic(line);
}
