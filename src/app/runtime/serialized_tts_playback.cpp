/*
 * Makes wrapped players take turns through a chain of completions. Each run remembers the current
 * tail, puts its own completion there and waits for the remembered one: with runs A, B and C, B
 * waits for A and C waits for B. A wrapped play() joins this line, while stop() and dispose() go
 * straight to the player.
 */
#include "app/runtime/serialized_tts_playback.h"

#include <exception>

TtsPlaybackCoordinator::TtsPlaybackCoordinator()
{
    // Starts completed, so the first run has nothing to wait for.
    _tail.complete();
}

QCoro::Task<void> TtsPlaybackCoordinator::run(TtsCancellationToken token, Action action)
{
    // Take the place in line before anything is awaited.
    const Completion previous = _tail;
    const Completion mine;
    _tail = mine;

    std::exception_ptr failure;
    try {
        co_await previous.wait();
    } catch (...) {
        // An earlier run's failure belongs to its own caller.
    }
    try {
        // Checked only once the turn has come, so a cancelled run keeps its place and still passes
        // the turn on below.
        token.throwIfCancelled();
        QCoro::Task<void> acting = action();
        co_await std::move(acting);
    } catch (...) {
        failure = std::current_exception();
    }
    // Must happen on failure too and before the rethrow, or the next run would wait forever.
    mine.complete();
    if (failure)
        std::rethrow_exception(failure);
}

std::unique_ptr<TtsPlayback> TtsPlaybackCoordinator::wrap(std::unique_ptr<TtsPlayback> playback)
{
    return std::make_unique<SerializedTtsPlayback>(*this, std::shared_ptr<TtsPlayback>(std::move(playback)));
}

SerializedTtsPlayback::SerializedTtsPlayback(TtsPlaybackCoordinator &coordinator, std::shared_ptr<TtsPlayback> playback)
    : _coordinator(coordinator), _playback(std::move(playback))
{
}

namespace {

// Built outside the coroutine so the lambda's captures are plain copies.
TtsPlaybackCoordinator::Action serializedPlayAction(std::shared_ptr<TtsPlayback> playback, TtsAudio audio,
                                                    TtsCancellationToken token)
{
    return [playback = std::move(playback), audio = std::move(audio), token = std::move(token)] {
        return playback->play(audio, token);
    };
}

} // namespace

QCoro::Task<void> SerializedTtsPlayback::play(TtsAudio audio, TtsCancellationToken token)
{
    // The action gets a copy of the token, because the next line moves the original into run().
    TtsPlaybackCoordinator::Action action = serializedPlayAction(_playback, std::move(audio), token);
    QCoro::Task<void> turn = _coordinator.run(std::move(token), std::move(action));
    co_await std::move(turn);
}

QCoro::Task<void> SerializedTtsPlayback::stop()
{
    return _playback->stop();
}

QCoro::Task<void> SerializedTtsPlayback::dispose()
{
    return _playback->dispose();
}
