/*
 * Keeps each playback request as a shared record and suspends the caller on that record's
 * completion until the test or the token settles it. Stopping and disposing are just noted and
 * leave pending plays waiting.
 */
#include "fake_tts_playback.h"

#include "core/common/lumora_exception.h"

std::shared_ptr<FakeTtsPlayback::Play> FakeTtsPlayback::record(const TtsAudio &audio,
                                                               const TtsCancellationToken &token)
{
    auto play = std::make_shared<Play>();
    play->audio = audio;
    play->token = token;
    // The cancel callback holds the play weakly, so a token that outlives the play does not keep
    // it alive.
    const std::weak_ptr<Play> weak = play;
    play->onCancel = token.onCancelled([weak] {
        if (const auto alive = weak.lock())
            alive->done.fail(std::make_exception_ptr(TtsCancelledException()));
    });
    _plays.push_back(play);
    return play;
}

QCoro::Task<void> FakeTtsPlayback::play(TtsAudio audio, TtsCancellationToken token)
{
    const std::shared_ptr<Play> play = record(audio, token);
    co_await play->done.wait();
}

QCoro::Task<void> FakeTtsPlayback::stop()
{
    ++_stops;
    // The error is cleared before the throw, so one stop fails and the next succeeds; the failed
    // one is counted too.
    if (const auto error = std::exchange(_stopError, std::nullopt))
        throw StateError(*error);
    co_return;
}

QCoro::Task<void> FakeTtsPlayback::dispose()
{
    _disposed = true;
    co_return;
}

void FakeTtsPlayback::fail(const std::shared_ptr<Play> &play, const QString &error)
{
    play->done.fail(std::make_exception_ptr(StateError(error)));
}
