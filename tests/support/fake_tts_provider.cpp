/*
 * Turns each synthesis request into a shared record that the caller awaits and the test settles.
 * The audio travels through the record: complete() fills it in and the resumed coroutine returns a
 * copy.
 */
#include "fake_tts_provider.h"

#include "core/common/lumora_exception.h"

std::shared_ptr<FakeTtsProvider::Call> FakeTtsProvider::record(const TtsCancellationToken &token,
                                                               const TtsSynthesisRequest &request)
{
    auto call = std::make_shared<Call>();
    call->request = request;
    call->token = token;
    // Held weakly, so the callback does not keep the call alive; once the call is gone, cancelling
    // does nothing.
    const std::weak_ptr<Call> weak = call;
    call->onCancel = token.onCancelled([weak] {
        if (const auto alive = weak.lock())
            alive->done.fail(std::make_exception_ptr(TtsCancelledException()));
    });
    _calls.push_back(call);
    return call;
}

QCoro::Task<TtsAudio> FakeTtsProvider::synthesize(TtsCancellationToken token, TtsSynthesisRequest request)
{
    const std::shared_ptr<Call> call = record(token, request);
    co_await call->done.wait();
    co_return TtsAudio(call->audio);
}

QCoro::Task<void> FakeTtsProvider::dispose()
{
    _disposed = true;
    co_return;
}

std::shared_ptr<FakeTtsProvider::Call> FakeTtsProvider::lastCallFor(const QString &text) const
{
    // Searched from the back, so when a text was requested twice, as in a retry, the later call is
    // found.
    for (auto it = _calls.rbegin(); it != _calls.rend(); ++it) {
        if ((*it)->request.text == text)
            return *it;
    }
    return nullptr;
}

TtsAudio FakeTtsProvider::audioFor(const QString &text)
{
    return TtsAudio(text, QByteArray("RIFF"), std::chrono::seconds(1));
}

void FakeTtsProvider::complete(const std::shared_ptr<Call> &call)
{
    // The audio must be in place before done completes, because synthesize() reads it as soon as
    // it resumes.
    call->audio = audioFor(call->request.text);
    call->done.complete();
}

void FakeTtsProvider::fail(const std::shared_ptr<Call> &call, const QString &error)
{
    call->done.fail(std::make_exception_ptr(StateError(error)));
}
