#pragma once

#include "core/common/clock.h"
#include "features/tts/data/tts_gateway_api.h"
#include "features/tts/domain/tts_provider.h"

#include <functional>
#include <memory>

// The speech engine of the hosted voices: every voice id that starts neither
// with "gemini:" nor with "windows:". It summarizes each synthesis in a
// GatewayTtsDiagnostics and tells its owner when the voice is gone or the
// service is temporarily unavailable.
class GatewayTtsProvider final : public TtsProvider {
public:
    using Translate = TtsGatewayApi::Translate;

    GatewayTtsProvider(std::unique_ptr<TtsGatewayApi> api, Clock &clock, Translate translate);
    ~GatewayTtsProvider() override;

    std::function<void(const GatewayTtsDiagnostics &)> onDiagnostics;
    std::function<void()> onVoiceUnavailable;
    std::function<void(const TtsGatewayException &)> onTemporarilyUnavailable;

    QCoro::Task<TtsVoiceCatalog> getVoices();
    QCoro::Task<TtsAudio> synthesize(TtsCancellationToken token, TtsSynthesisRequest request) override;
    QCoro::Task<void> dispose() override;

    const GatewayTtsDiagnostics &lastDiagnostics() const { return _lastDiagnostics; }

    // The playing time of hosted audio: the canonical header's byte rate and
    // the first "data" chunk; 500 ms for anything it cannot read.
    static std::chrono::microseconds wavDuration(const QByteArray &bytes);

private:
    void publish(const GatewayTtsDiagnostics &diagnostics);

    std::unique_ptr<TtsGatewayApi> _api;
    Clock &_clock;
    Translate _translate;
    bool _disposed = false;
    GatewayTtsDiagnostics _lastDiagnostics;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
