/*
 * Picks a speech engine for each request by the prefix of its voice id. synthesize() asks
 * engineFor(), which turns the route from routeFor() into one of the three engine references held
 * here, so the engines must outlive this object.
 */
#include "app/runtime/routing_tts_provider.h"

#include "features/tts/domain/tts_provider_ids.h"

RoutingTtsProvider::RoutingTtsProvider(TtsProvider &gateway, TtsProvider &gemini, TtsProvider &windows)
    : _gateway(gateway), _gemini(gemini), _windows(windows)
{
}

RoutingTtsProvider::Route RoutingTtsProvider::routeFor(const std::optional<QString> &voiceId)
{
    if (!voiceId)
        return Route::gateway;
    if (voiceId->startsWith(tts_provider_ids::windowsVoicePrefix(), Qt::CaseSensitive))
        return Route::windows;
    if (voiceId->startsWith(tts_provider_ids::geminiVoicePrefix(), Qt::CaseSensitive))
        return Route::gemini;
    return Route::gateway;
}

TtsProvider &RoutingTtsProvider::engineFor(const std::optional<QString> &voiceId) const
{
    switch (routeFor(voiceId)) {
    case Route::windows:
        return _windows;
    case Route::gemini:
        return _gemini;
    case Route::gateway:
        break;
    }
    return _gateway;
}

QCoro::Task<TtsAudio> RoutingTtsProvider::synthesize(TtsCancellationToken token, TtsSynthesisRequest request)
{
    // The engine is chosen before the request is moved away, since the choice reads its voice id.
    // The engine's own task is returned, so nothing of this object is used after the call.
    TtsProvider &engine = engineFor(request.voiceId);
    return engine.synthesize(std::move(token), std::move(request));
}

QCoro::Task<void> RoutingTtsProvider::dispose()
{
    co_return;
}
