/*
 * Runs the preparation before a play and uses a running count of stops to notice one that arrived
 * during the wait.
 */
#include "features/tts/application/route_ready_tts_playback.h"

RouteReadyTtsPlayback::RouteReadyTtsPlayback(std::unique_ptr<TtsPlayback> playback, Preparation prepare)
    : _playback(std::move(playback)), _prepare(std::move(prepare))
{
}

RouteReadyTtsPlayback::~RouteReadyTtsPlayback() = default;

QCoro::Task<void> RouteReadyTtsPlayback::play(TtsAudio audio, TtsCancellationToken token)
{
    // A disposed playback goes straight on: the wrapped one reports it.
    if (!_disposed) {
        const LifetimeToken alive = _lifetime.token();
        const quint64 stops = _stops;
        QCoro::Task<void> preparation = _prepare();
        co_await std::move(preparation);
        // The lifetime is tested first, because _stops is gone with the object. A count of 4
        // before the wait and 5 after it means a stop or dispose came in between.
        if (!alive || _stops != stops)
            throw TtsCancelledException();
        token.throwIfCancelled();
    }
    co_await _playback->play(std::move(audio), std::move(token));
}

QCoro::Task<void> RouteReadyTtsPlayback::stop()
{
    ++_stops;
    co_await _playback->stop();
}

QCoro::Task<void> RouteReadyTtsPlayback::dispose()
{
    ++_stops;
    _disposed = true;
    co_await _playback->dispose();
}
