#pragma once

#include "features/tts/domain/tts_provider.h"

#include <QString>

#include <optional>

// A speech engine that hands each synthesis to one of the three real
// engines by the prefix of the requested voice id, so one queue can mix
// voices of every provider. It owns none of them: dispose() does nothing and
// the owner disposes each engine itself.
class RoutingTtsProvider final : public TtsProvider {
public:
    enum class Route { gateway, gemini, windows };

    RoutingTtsProvider(TtsProvider &gateway, TtsProvider &gemini, TtsProvider &windows);

    // "windows:" → installed voices, "gemini:" → Gemini, anything else
    // (none included) → the hosted gateway. Case-sensitive: "Windows:x" is a
    // hosted voice id, which the gateway then judges.
    static Route routeFor(const std::optional<QString> &voiceId);
    TtsProvider &engineFor(const std::optional<QString> &voiceId) const;

    // The engine's result or failure passes through unchanged.
    QCoro::Task<TtsAudio> synthesize(TtsCancellationToken token, TtsSynthesisRequest request) override;
    QCoro::Task<void> dispose() override;

private:
    TtsProvider &_gateway;
    TtsProvider &_gemini;
    TtsProvider &_windows;
};
