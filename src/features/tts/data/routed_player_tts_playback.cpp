/*
 * Plays speech audio on a player made at first need, and turns to a fallback playback when
 * routing, volume or opening fails. A play stops what ran before, arms listeners that settle its
 * PlayState, then opens the audio and waits for completion, an error, a cancel or the time-out.
 * Plays and stops in flight are counted in _busy; when none is left, a timer starts that releases
 * the idle player. The object can go away during an await, which is why coroutines hold the player
 * by shared pointer and consult a lifetime token.
 */
#include "features/tts/data/routed_player_tts_playback.h"

#include "core/common/completion.h"
#include "core/common/first_of.h"
#include "core/common/lumora_exception.h"
#include "features/tts/domain/tts_audio_output_device.h"

#include <algorithm>

namespace {

std::function<std::exception_ptr()> stateErrorFactory(const QString &message)
{
    return [message] { return std::make_exception_ptr(StateError(message)); };
}

QCoro::Task<void> withTimeout(QCoro::Task<void> work, Clock &clock, Clock::Duration timeout, QString message)
{
    // A token that nobody cancels, so the wait ends by the work or the time-out alone.
    const CancellationToken never;
    const auto timedOut = stateErrorFactory(message);
    co_await firstOf<void>(std::move(work), never, clock, timeout, timedOut);
}

QCoro::Task<void> sleepFor(Clock &clock, Clock::Duration delay)
{
    co_await clock.sleep(delay);
}

// Stops or disposes a player on its own, within a time-out; failures are of
// no use to anyone at that point and are dropped.
QCoro::Task<void> stopQuietly(std::shared_ptr<TtsAudioPlayer> player, Clock &clock)
{
    try {
        const QString message = QStringLiteral("The player did not stop in time.");
        co_await withTimeout(player->stop(), clock, RoutedPlayerTtsPlayback::releaseTimeout, message);
    } catch (...) {
    }
}

QCoro::Task<void> disposeQuietly(std::shared_ptr<TtsAudioPlayer> player, Clock &clock)
{
    try {
        const QString message = QStringLiteral("The player was not released in time.");
        co_await withTimeout(player->dispose(), clock, RoutedPlayerTtsPlayback::releaseTimeout, message);
    } catch (...) {
    }
}

QString playTimedOutMessage(Clock::Duration timeout, std::chrono::microseconds duration)
{
    return QStringLiteral("TTS playback timed out after %1 seconds (WAV duration %2 ms).")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count())
        .arg(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

} // namespace

// What one play keeps: the completion signal, whether the open was
// requested, whether the play still runs, and its listeners.
struct RoutedPlayerTtsPlayback::PlayState {
    Completion done;
    // Completed and error signals that arrive while this is false belong to an earlier audio on
    // the same player and are ignored.
    bool opened = false;
    // False once the play is over; the cancel callback then leaves the player alone, which may
    // already serve another play.
    bool active = true;
    std::unique_ptr<QObject> listeners;
    CancellationRegistration cancelRegistration;

    // Destroying the context object disconnects the listeners, so later signals of a reused player
    // cannot reach an ended play.
    void end()
    {
        active = false;
        listeners.reset();
        cancelRegistration.reset();
    }
};

RoutedPlayerTtsPlayback::RoutedPlayerTtsPlayback(Clock &clock, PlayerFactory createPlayer,
                                                 std::unique_ptr<TtsPlayback> fallback,
                                                 DeviceIdProvider selectedDeviceId, DeviceLabelProvider deviceLabel,
                                                 VolumeProvider volume)
    : _clock(clock), _createPlayer(std::move(createPlayer)), _fallback(std::move(fallback)),
      _selectedDeviceId(std::move(selectedDeviceId)), _deviceLabel(std::move(deviceLabel)), _volume(std::move(volume))
{
}

RoutedPlayerTtsPlayback::~RoutedPlayerTtsPlayback() = default;

Clock::Duration RoutedPlayerTtsPlayback::playTimeout(std::chrono::microseconds duration)
{
    // The 10-second floor applies to audio shorter than 4 seconds: 2 seconds of sound gives 10,
    // while 30 seconds gives 36.
    return std::max<Clock::Duration>(duration + std::chrono::seconds(6), std::chrono::seconds(10));
}

// Counts one play or stop in flight for as long as it lives; at its end the
// idle time starts again. Built from named values only: it lives in
// coroutines.
class RoutedPlayerTtsPlayback::BusyTurn {
public:
    BusyTurn(RoutedPlayerTtsPlayback &owner, const LifetimeToken &alive) : _owner(owner), _alive(alive)
    {
        ++_owner._busy;
    }
    BusyTurn(const BusyTurn &) = delete;
    BusyTurn &operator=(const BusyTurn &) = delete;
    ~BusyTurn()
    {
        // With the owner gone, _owner is a dangling reference, so neither the count nor the timer
        // may be touched.
        if (!_alive)
            return;
        --_owner._busy;
        _owner.armIdleRelease();
    }

private:
    RoutedPlayerTtsPlayback &_owner;
    LifetimeToken _alive;
};

void RoutedPlayerTtsPlayback::armIdleRelease()
{
    // Dropping the old timer first makes the idle time count from the end of the latest play or
    // stop.
    _idleRelease.reset();
    if (_disposed || _busy > 0 || !_player)
        return;
    _idleRelease = _clock.singleShot(idleRelease, [this] { releaseIfIdle(); });
}

void RoutedPlayerTtsPlayback::releaseIfIdle()
{
    if (_disposed || _busy > 0 || !_player)
        return;
    // A copy: the release lets go of the member.
    const std::shared_ptr<TtsAudioPlayer> player = _player;
    releasePlayer(player);
}

QCoro::Task<void> RoutedPlayerTtsPlayback::play(TtsAudio audio, TtsCancellationToken token)
{
    if (_disposed)
        throw StateError(QStringLiteral("TTS audio playback is disposed."));
    token.throwIfCancelled();
    const LifetimeToken alive = _lifetime.token();
    _idleRelease.reset();
    // The stop() below takes a turn of its own, so _busy goes 1, 2, 1. At 1 armIdleRelease sets no
    // timer, and the player cannot be released as idle in the middle of this play.
    const BusyTurn turn(*this, alive);
    const QString stopMessage = QStringLiteral("The previous TTS audio did not stop within 6 seconds.");
    // If the stop fails or times out, the error goes to the caller and the new audio does not
    // start.
    co_await withTimeout(stop(), _clock, stopTimeout, stopMessage);
    if (!alive || _disposed)
        throw StateError(QStringLiteral("TTS audio playback is disposed."));

    // A Windows voice's audio holds the device in its own way: its player is
    // released after the play and the next play makes a new one.
    const bool windowsVoice = audio.id().startsWith(QLatin1String("windows-"));
    // Read after the stop, so a device chosen during that wait already applies to this play.
    const QString deviceId = _selectedDeviceId();
    if (!_player)
        _player = _createPlayer();
    const std::shared_ptr<TtsAudioPlayer> player = _player;
    const auto state = std::make_shared<PlayState>();
    // Armed before the open, so a completion or an error that comes while the open is still
    // awaited is not missed.
    armListeners(player, state, token);

    std::exception_ptr failure;
    try {
        co_await openAndPlay(audio, token, player, state, deviceId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, and before the release, so that a late cancel does not
    // send a stop to a player that is being disposed.
    state->end();
    // The member may have changed during the wait, for example when dispose() took the player;
    // only the player used by this play is released here.
    if (alive && windowsVoice && _player == player)
        releasePlayer(player);
    if (failure)
        std::rethrow_exception(failure);
}

void RoutedPlayerTtsPlayback::armListeners(const std::shared_ptr<TtsAudioPlayer> &player,
                                           const std::shared_ptr<PlayState> &state, const TtsCancellationToken &token)
{
    state->listeners = std::make_unique<QObject>();
    // The state holds the cancel registration, so a callback with a strong pointer to the state
    // could keep it alive in a circle.
    const std::weak_ptr<PlayState> weak = state;
    QObject::connect(player.get(), &TtsAudioPlayer::completedChanged, state->listeners.get(), [weak](bool completed) {
        if (const auto play = weak.lock(); play && completed && play->opened)
            play->done.complete();
    });
    QObject::connect(player.get(), &TtsAudioPlayer::errorOccurred, state->listeners.get(),
                     [weak](const QString &message) {
                         // The first outcome stands: an error after completion or a cancel changes
                         // nothing.
                         if (const auto play = weak.lock(); play && play->opened && !play->done.isSettled())
                             play->done.fail(std::make_exception_ptr(
                                 StateError(QStringLiteral("Audio playback failed: ") + message)));
                     });
    const std::weak_ptr<TtsAudioPlayer> weakPlayer = player;
    Clock *clock = &_clock;
    // Captures no "this", so a cancel that arrives after the playback object is gone reads none of
    // its members.
    state->cancelRegistration = token.onCancelled([weak, weakPlayer, clock] {
        const auto play = weak.lock();
        if (!play)
            return;
        // QCoro tasks start at once and run on after the Task object is dropped, so this plain
        // callback need not wait for the stop.
        if (const auto current = weakPlayer.lock(); current && play->active)
            QCoro::Task<void> detached = stopQuietly(current, *clock);
        if (!play->done.isSettled())
            play->done.fail(std::make_exception_ptr(TtsCancelledException()));
    });
}

QCoro::Task<void> RoutedPlayerTtsPlayback::openAndPlay(TtsAudio audio, TtsCancellationToken token,
                                                       std::shared_ptr<TtsAudioPlayer> player,
                                                       std::shared_ptr<PlayState> state, QString deviceId)
{
    const LifetimeToken alive = _lifetime.token();
    std::exception_ptr openFailure;
    try {
        const bool automatic = deviceId == TtsAudioOutputDevice::autoId();
        // Named values only in co_await expressions: g++ 12 destroys some
        // temporaries there twice.
        const QString route = automatic ? TtsAudioOutputDevice::autoId() : deviceId;
        const QString label = automatic ? QString() : _deviceLabel(deviceId);
        const QString routeMessage = QStringLiteral("Routing TTS audio took longer than 8 seconds.");
        // Routing, volume and opening each get the full openTimeout, so up to three of them can
        // pass before the fallback is tried.
        co_await withTimeout(player->setAudioDevice(route, label), _clock, openTimeout, routeMessage);
        // Caught by the handler below and thrown on from there, because the fallback belongs to
        // the object that is gone.
        if (!alive)
            throw TtsCancelledException();
        // Maps the 0 to 1 range to percent and clamps the rest: 0.25 gives 25, 1.4 gives 100, -0.2
        // gives 0.
        const double percent = std::clamp(_volume() * 100.0, 0.0, 100.0);
        const QString volumeMessage = QStringLiteral("Setting the TTS volume took longer than 8 seconds.");
        co_await withTimeout(player->setVolume(percent), _clock, openTimeout, volumeMessage);
        if (!alive)
            throw TtsCancelledException();
        token.throwIfCancelled();
        const QByteArray media = audio.bytes();
        token.throwIfCancelled();
        // Set before the open call, since a very short audio can finish before the awaited open
        // returns.
        state->opened = true;
        const QString openMessage = QStringLiteral("Opening TTS audio took longer than 8 seconds.");
        co_await withTimeout(player->open(media), _clock, openTimeout, openMessage);
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the exception is carried out to where
        // the stop and the fallback can be awaited.
        openFailure = std::current_exception();
    }
    if (openFailure) {
        // Only failures before the audio opened get the fallback; a cancelled
        // play ends here.
        token.throwIfCancelled();
        if (!alive)
            std::rethrow_exception(openFailure);
        const QString stopMessage = QStringLiteral("The TTS player did not stop within 5 seconds.");
        // The player must be silent before the fallback starts, or both could sound at once. If
        // this stop fails, its error ends the play and the fallback is not used.
        co_await withTimeout(player->stop(), _clock, releaseTimeout, stopMessage);
        if (!alive)
            throw TtsCancelledException();
        // The fallback is awaited to its end; the play time-out and the tail below do not apply to
        // it.
        co_await _fallback->play(audio, token);
        co_return;
    }

    // Covers a sound that had already ended when the open returned, so the wait below does not run
    // into its time-out.
    if (player->completed())
        state->done.complete();
    const Clock::Duration timeout = playTimeout(audio.duration());
    const auto timedOut = stateErrorFactory(playTimedOutMessage(timeout, audio.duration()));
    co_await firstOf<void>(state->done.wait(), token, _clock, timeout, timedOut);
    token.throwIfCancelled();
    // A short tail, so the end of the sound is not cut off by the next one.
    co_await firstOf<void>(sleepFor(_clock, tailDelay), token, _clock);
    token.throwIfCancelled();
}

void RoutedPlayerTtsPlayback::releasePlayer(const std::shared_ptr<TtsAudioPlayer> &player)
{
    // Cleared before the disposal starts, so the next play makes a new player instead of taking
    // this one. The argument must not be _player itself, which is empty from here on.
    _player.reset();
    QCoro::Task<void> detached = disposeQuietly(player, _clock);
}

QCoro::Task<void> RoutedPlayerTtsPlayback::stop()
{
    const LifetimeToken alive = _lifetime.token();
    const BusyTurn turn(*this, alive);
    // Both outputs are stopped, the fallback first, because nothing records which of them is
    // sounding. If the fallback's stop throws, the player is not reached.
    co_await _fallback->stop();
    if (!alive)
        co_return;
    const std::shared_ptr<TtsAudioPlayer> player = _player;
    if (!player)
        co_return;
    std::exception_ptr failure;
    try {
        const QString stopMessage = QStringLiteral("The TTS player did not stop within 6 seconds.");
        co_await withTimeout(player->stop(), _clock, stopTimeout, stopMessage);
    } catch (...) {
        failure = std::current_exception();
    }
    // A player released while the stop waited (a Windows voice's player
    // goes at the end of its play, a cancelled one too) is silent for good:
    // the player's "disposed" answer to the stop is no failure of the stop.
    if (failure && alive && _player == player)
        std::rethrow_exception(failure);
}

QCoro::Task<void> RoutedPlayerTtsPlayback::dispose()
{
    if (_disposed)
        co_return;
    // Set before the first await: new plays are refused from here on, and a second dispose()
    // returns at once without waiting for the first.
    _disposed = true;
    _idleRelease.reset();
    const LifetimeToken alive = _lifetime.token();
    co_await _fallback->dispose();
    if (!alive)
        co_return;
    // Taking the player out of the member keeps a play that is just ending from releasing it a
    // second time. This disposal is awaited without a time-out, and its failure reaches the
    // caller.
    if (const std::shared_ptr<TtsAudioPlayer> player = std::exchange(_player, nullptr))
        co_await player->dispose();
}
