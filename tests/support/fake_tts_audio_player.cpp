/*
 * Plays nothing: each player call is logged and then fails, hangs or finishes according to the
 * switches a test has set. Logging comes before the failure and hang checks, so unsuccessful
 * attempts show up in the log too. Held stops wait on a shared reply that answerStops() or
 * dispose() settles.
 */
#include "fake_tts_audio_player.h"

#include "core/common/lumora_exception.h"

QCoro::Task<void> FakeTtsAudioPlayer::hang()
{
    const Completion never = _never;
    co_await never.wait();
}

QCoro::Task<void> FakeTtsAudioPlayer::setAudioDevice(QString name, QString description)
{
    log.append(QStringLiteral("device %1|%2").arg(name, description));
    if (deviceError)
        throw StateError(*deviceError);
    if (hangDevice)
        co_await hang();
}

QCoro::Task<void> FakeTtsAudioPlayer::setVolume(double percent)
{
    log.append(QStringLiteral("volume %1").arg(percent));
    lastVolume = percent;
    co_return;
}

QCoro::Task<void> FakeTtsAudioPlayer::open(QByteArray wavBytes)
{
    log.append(QStringLiteral("open %1").arg(wavBytes.size()));
    // Cleared before the failure and hang checks, so an open that fails or hangs doesn't keep the
    // previous clip's completed state.
    _completed = false;
    if (openError)
        throw StateError(*openError);
    if (hangOpen)
        co_await hang();
    // Sets the flag without emitting completedChanged, unlike finishMedia().
    if (completeOnOpen)
        _completed = true;
}

QCoro::Task<void> FakeTtsAudioPlayer::stop()
{
    log.append(QStringLiteral("stop"));
    if (!holdStops)
        co_return;
    // A new reply is made only once the old one is settled, so stops held at the same time share
    // one and a single answerStops() releases them all.
    if (_stopReply.isSettled())
        _stopReply = Completion();
    const Completion reply = _stopReply;
    co_await reply.wait();
}

void FakeTtsAudioPlayer::answerStops()
{
    _stopReply.complete();
}

QCoro::Task<void> FakeTtsAudioPlayer::dispose()
{
    disposed = true;
    // Stops still waiting end with this error instead of hanging forever.
    if (!_stopReply.isSettled())
        _stopReply.fail(std::make_exception_ptr(StateError(QStringLiteral("The media player was disposed."))));
    co_return;
}

void FakeTtsAudioPlayer::finishMedia()
{
    _completed = true;
    Q_EMIT completedChanged(true);
}

void FakeTtsAudioPlayer::setDevices(const QList<TtsPlayerAudioDevice> &devices)
{
    _devices = devices;
    Q_EMIT audioDevicesChanged(devices);
}
