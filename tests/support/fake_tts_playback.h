#pragma once

#include "core/common/completion.h"
#include "features/tts/domain/tts_playback.h"

#include <memory>
#include <optional>
#include <vector>

// A playback whose plays the test ends by hand: finish() as played to the
// end, fail() as a failure; a cancelled token ends the play at once with
// TtsCancelledException, as a real playback does.
class FakeTtsPlayback final : public TtsPlayback {
public:
    struct Play {
        TtsAudio audio;
        TtsCancellationToken token;
        Completion done;
        CancellationRegistration onCancel;
    };

    QCoro::Task<void> play(TtsAudio audio, TtsCancellationToken token) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;

    const std::vector<std::shared_ptr<Play>> &plays() const { return _plays; }
    std::shared_ptr<Play> lastPlay() const { return _plays.empty() ? nullptr : _plays.back(); }
    void finish(const std::shared_ptr<Play> &play) { play->done.complete(); }
    void fail(const std::shared_ptr<Play> &play, const QString &error);

    int stopCount() const { return _stops; }
    // The next stop() fails with this text.
    void failNextStop(const QString &error) { _stopError = error; }
    bool disposed() const { return _disposed; }

private:
    std::shared_ptr<Play> record(const TtsAudio &audio, const TtsCancellationToken &token);

    std::vector<std::shared_ptr<Play>> _plays;
    int _stops = 0;
    std::optional<QString> _stopError;
    bool _disposed = false;
};
