#pragma once

#include "core/common/cancellation_token.h"

// The failure of a cancelled synthesis or playback. Every caller treats it as
// a silent end, never as an error.
class TtsCancelledException : public CancelledException {
public:
    TtsCancelledException() : CancelledException(QStringLiteral("TTS operation cancelled")) {}
};

// The core's one-shot token whose cancelled error is a TtsCancelledException.
// Copies share their state, so a copy kept by a provider or a playback sees
// the cancel() of the controller.
class TtsCancellationToken : public CancellationToken {
public:
    TtsCancellationToken()
        : CancellationToken([] { return std::make_exception_ptr(TtsCancelledException()); })
    {
    }
};
