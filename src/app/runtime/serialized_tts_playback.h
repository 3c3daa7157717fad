#pragma once

#include "core/common/completion.h"
#include "features/tts/domain/tts_playback.h"

#include <QCoroTask>

#include <functional>
#include <memory>

// The one first-come, first-served gate in front of the speech players:
// chat speech and the summary voice each play through a playback wrapped
// here, so exactly one utterance sounds at a time. Synthesis happens outside
// the gate; a speaker enters it only to play.
class TtsPlaybackCoordinator {
public:
    using Action = std::function<QCoro::Task<void>()>;

    TtsPlaybackCoordinator();

    // Runs `action` once every earlier run has ended (their failures are
    // theirs alone). Callers are served in the order they call run(), since
    // the place in line is taken before the first wait. A token cancelled
    // while waiting fails with TtsCancelledException when its turn comes and
    // starts nothing. The next run may start however this one ends.
    QCoro::Task<void> run(TtsCancellationToken token, Action action);

    // A playback whose play() waits its turn here; stop() and dispose() go
    // to the wrapped playback at once. The coordinator must outlive it.
    std::unique_ptr<TtsPlayback> wrap(std::unique_ptr<TtsPlayback> playback);

private:
    // Completes when the last run handed over so far has ended.
    Completion _tail;
};

// A playback behind the coordinator's gate. The wrapped playback is shared
// with the runs still in line, so destroying this object never leaves a
// waiting run with a dangling player.
class SerializedTtsPlayback final : public TtsPlayback {
public:
    SerializedTtsPlayback(TtsPlaybackCoordinator &coordinator, std::shared_ptr<TtsPlayback> playback);

    QCoro::Task<void> play(TtsAudio audio, TtsCancellationToken token) override;
    // Stops only this playback's own player and is not queued: a run still
    // waiting for its turn is ended by cancelling its token.
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;

private:
    TtsPlaybackCoordinator &_coordinator;
    std::shared_ptr<TtsPlayback> _playback;
};
