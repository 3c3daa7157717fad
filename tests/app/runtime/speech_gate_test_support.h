#pragma once

#include "features/tts/domain/tts_playback.h"
#include "support/fake_tts_playback.h"
#include "support/fake_tts_provider.h"

#include <QCoreApplication>

#include <QCoroTask>

#include <exception>
#include <memory>

// A play or synthesis started without waiting for it, watched by the test.
struct SpeechGateRun {
    bool done = false;
    std::exception_ptr error;
};

inline QCoro::Task<void> watchSpeechGateRun(QCoro::Task<void> task, std::shared_ptr<SpeechGateRun> run)
{
    try {
        co_await std::move(task);
    } catch (...) {
        run->error = std::current_exception();
    }
    run->done = true;
}

inline std::shared_ptr<SpeechGateRun> startSpeechGatePlay(TtsPlayback &playback, const QString &utterance,
                                                          const TtsCancellationToken &token)
{
    auto run = std::make_shared<SpeechGateRun>();
    QCoro::Task<void> detached = watchSpeechGateRun(playback.play(FakeTtsProvider::audioFor(utterance), token), run);
    return run;
}

// Lets every queued resumption run; the gate and the fakes resume on later
// turns of the loop, never on a timer.
inline void settleSpeechGate()
{
    for (int turn = 0; turn < 32; ++turn)
        QCoreApplication::processEvents();
}

// Plays of a fake that have started and not ended.
inline int soundingPlays(const FakeTtsPlayback &player)
{
    int sounding = 0;
    for (const auto &play : player.plays())
        sounding += play->done.isSettled() ? 0 : 1;
    return sounding;
}

inline bool endedWithCancellation(const SpeechGateRun &run)
{
    if (!run.error)
        return false;
    try {
        std::rethrow_exception(run.error);
    } catch (const TtsCancelledException &) {
        return true;
    } catch (...) {
        return false;
    }
}
