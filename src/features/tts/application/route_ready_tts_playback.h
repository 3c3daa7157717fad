#pragma once

#include "core/common/lifetime_guard.h"
#include "features/tts/domain/tts_playback.h"

#include <functional>
#include <memory>

// A playback whose every play first waits for a preparation (the audio
// output reading its devices and routing to the saved one) and then plays
// through the playback it wraps. A stop or dispose during the preparation
// ends that play as cancelled.
class RouteReadyTtsPlayback final : public TtsPlayback {
public:
    using Preparation = std::function<QCoro::Task<void>()>;

    RouteReadyTtsPlayback(std::unique_ptr<TtsPlayback> playback, Preparation prepare);
    ~RouteReadyTtsPlayback() override;

    QCoro::Task<void> play(TtsAudio audio, TtsCancellationToken token) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;

private:
    std::unique_ptr<TtsPlayback> _playback;
    Preparation _prepare;
    quint64 _stops = 0;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
