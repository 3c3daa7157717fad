/*
 * Plays a local media file through an MpvTtsAudioPlayer that the object owns, and passes its
 * signals on as those of WidgetMediaPlayer. The logic sits in open(), which starts the file and
 * then suspends until a player signal or a timer settles it; the other calls go straight to the
 * player. The lifetime guard tells a suspended open() that the object is gone.
 */
#include "features/widgets/data/mpv_widget_media_player.h"

#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "features/tts/data/mpv_tts_audio_player.h"

#include <QTimer>
#include <QUrl>

MpvWidgetMediaPlayer::MpvWidgetMediaPlayer(const QString &title, const QString &audioOutput,
                                           std::chrono::milliseconds loadTimeout, QObject *parent)
    : WidgetMediaPlayer(parent), _loadTimeout(loadTimeout)
{
    MpvTtsAudioPlayer::Options options;
    options.title = title;
    options.audioOutput = audioOutput;
    // Local files only: no network protocol may open.
    options.networkProtocols = QString();
    _player = std::make_unique<MpvTtsAudioPlayer>(options);
    connect(_player.get(), &MpvTtsAudioPlayer::completedChanged, this, [this](bool done) {
        if (done)
            Q_EMIT completed();
    });
    connect(_player.get(), &MpvTtsAudioPlayer::errorOccurred, this, &WidgetMediaPlayer::errorOccurred);
    connect(_player.get(), &MpvTtsAudioPlayer::durationChanged, this, &WidgetMediaPlayer::durationChanged);
}

// Ends the tokens held by suspended open() calls, so that a resumed one leaves without touching
// _player.
MpvWidgetMediaPlayer::~MpvWidgetMediaPlayer() { _lifetime.dispose(); }

QCoro::Task<void> MpvWidgetMediaPlayer::open(QString filePath)
{
    const LifetimeToken alive = _lifetime.token();
    // Settled by the first of: a duration, an error, the end, the time-out.
    Completion loaded;
    std::optional<QString> error;
    // Declared after `error` and so destroyed before it: the connections below end while the
    // variable they write to still exists.
    QObject scope;
    connect(_player.get(), &MpvTtsAudioPlayer::durationChanged, &scope, [loaded](double) { loaded.complete(); });
    connect(_player.get(), &MpvTtsAudioPlayer::completedChanged, &scope, [loaded](bool) { loaded.complete(); });
    connect(_player.get(), &MpvTtsAudioPlayer::errorOccurred, &scope, [loaded, &error](const QString &message) {
        error = message;
        loaded.complete();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &scope, [loaded] { loaded.complete(); });
    // Started before openStream(), so the time spent there counts towards the limit.
    timeout.start(_loadTimeout);
    co_await _player->openStream(QUrl::fromLocalFile(filePath), true);
    if (!alive)
        co_return;
    // Tests for a value, not its size: a known duration of 0 also skips the wait.
    if (!_player->durationSeconds())
        co_await loaded.wait();
    if (!alive)
        co_return;
    // A time-out leaves `error` empty, so open() then returns normally; a reported error throws
    // even if a duration is known.
    if (error)
        throw StateError(*error);
}

QCoro::Task<void> MpvWidgetMediaPlayer::play() { return _player->play(); }

QCoro::Task<void> MpvWidgetMediaPlayer::stop() { return _player->stop(); }

QCoro::Task<void> MpvWidgetMediaPlayer::setVolume(double percent) { return _player->setVolume(percent); }

std::optional<double> MpvWidgetMediaPlayer::durationSeconds() const { return _player->durationSeconds(); }

QCoro::Task<void> MpvWidgetMediaPlayer::dispose() { return _player->dispose(); }

#include "moc_mpv_widget_media_player.cpp"
