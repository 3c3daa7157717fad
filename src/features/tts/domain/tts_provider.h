#pragma once

#include "features/tts/domain/tts_audio.h"
#include "features/tts/domain/tts_cancellation.h"
#include "features/tts/domain/tts_synthesis_request.h"

#include <QCoroTask>

// A speech engine. synthesize() gives the audio, fails with an error whose
// text is shown to the streamer, or with TtsCancelledException when the token
// is cancelled first.
class TtsProvider {
public:
    virtual ~TtsProvider() = default;
    virtual QCoro::Task<TtsAudio> synthesize(TtsCancellationToken token, TtsSynthesisRequest request) = 0;
    // Releases processes, clients and caches.
    virtual QCoro::Task<void> dispose() = 0;
};
