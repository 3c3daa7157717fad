#pragma once

#include "core/common/completion.h"
#include "features/tts/domain/tts_provider.h"

#include <memory>
#include <vector>

// A speech provider whose syntheses the test completes by hand. Each call
// waits until complete() or fail() (or its token is cancelled, which ends it
// with TtsCancelledException, as a real provider does).
class FakeTtsProvider final : public TtsProvider {
public:
    struct Call {
        TtsSynthesisRequest request;
        TtsCancellationToken token;
        Completion done;
        TtsAudio audio;
        CancellationRegistration onCancel;
    };

    QCoro::Task<TtsAudio> synthesize(TtsCancellationToken token, TtsSynthesisRequest request) override;
    QCoro::Task<void> dispose() override;

    const std::vector<std::shared_ptr<Call>> &calls() const { return _calls; }
    // The newest call for this utterance text, or null.
    std::shared_ptr<Call> lastCallFor(const QString &text) const;
    // Audio whose id is the text, so tests can tell utterances apart.
    static TtsAudio audioFor(const QString &text);
    void complete(const std::shared_ptr<Call> &call);
    void fail(const std::shared_ptr<Call> &call, const QString &error);
    bool disposed() const { return _disposed; }

private:
    std::shared_ptr<Call> record(const TtsCancellationToken &token, const TtsSynthesisRequest &request);

    std::vector<std::shared_ptr<Call>> _calls;
    bool _disposed = false;
};
