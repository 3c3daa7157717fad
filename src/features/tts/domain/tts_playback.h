#pragma once

#include "features/tts/domain/tts_audio.h"
#include "features/tts/domain/tts_cancellation.h"

#include <QCoroTask>

// A speech player. play() completes when the audio has played to its end,
// fails with TtsCancelledException when the token is cancelled meanwhile (the
// sound stops), or with an error. After dispose() play() fails.
class TtsPlayback {
public:
    virtual ~TtsPlayback() = default;
    virtual QCoro::Task<void> play(TtsAudio audio, TtsCancellationToken token) = 0;
    // Stops whatever plays, at once.
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> dispose() = 0;
};
