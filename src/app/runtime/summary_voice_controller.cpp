/*
 * Runs waiting summaries through synthesis and playback in a single coroutine loop. enqueue() and
 * settingsChanged() start the loop, which takes the oldest task, renders its utterance and awaits
 * speak() before it takes the next. Stopping cancels the current token and clears `_current`; the
 * loop itself goes on once the call it awaits has ended. Member functions that use members after a
 * wait check a lifetime token first, because the object may be gone by then.
 */
#include "app/runtime/summary_voice_controller.h"

#include "core/common/lumora_exception.h"
#include "core/common/well_formed_unicode.h"

#include <exception>

namespace {

QString summaryVoiceFailureText(const std::exception_ptr &error)
{
    return failureMessage(error);
}

bool isSummaryVoiceCancellation(const std::exception_ptr &error)
{
    // An exception_ptr shows its type only by being rethrown. It must not be null here; speak()
    // tests that before it calls.
    try {
        std::rethrow_exception(error);
    } catch (const TtsCancelledException &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

SummaryVoiceController::SummaryVoiceController(TtsProvider &provider, TtsPlayback &playback,
                                               ReadFlag readVoiceEnabled, ReadOptionalText readVoiceId,
                                               ReadText readAssistantName, ReadTextSettings readTextSettings,
                                               QObject *parent)
    : QObject(parent),
      _provider(provider),
      _playback(playback),
      _readVoiceEnabled(std::move(readVoiceEnabled)),
      _readVoiceId(std::move(readVoiceId)),
      _readAssistantName(std::move(readAssistantName)),
      _readTextSettings(std::move(readTextSettings))
{
}

SummaryVoiceController::~SummaryVoiceController()
{
    if (_current)
        _current->token.cancel();
}

QStringList SummaryVoiceController::queuedRequestIds() const
{
    QStringList ids;
    ids.reserve(_queue.size());
    for (const PendingSummary &task : _queue)
        ids.append(task.requestId);
    return ids;
}

std::optional<QString> SummaryVoiceController::currentRequestId() const
{
    return _current ? std::optional<QString>(_current->requestId) : std::nullopt;
}

std::optional<QString> SummaryVoiceController::currentText() const
{
    return _current ? std::optional<QString>(_current->text) : std::nullopt;
}

std::optional<QString> SummaryVoiceController::currentSpeaker() const
{
    return _current ? std::optional<QString>(_current->speaker) : std::nullopt;
}

void SummaryVoiceController::notify()
{
    if (!_shutDown && !_notifierDisposed)
        Q_EMIT changed();
}

void SummaryVoiceController::enqueue(const QString &requestId, const QString &text)
{
    if (_shutDown || !_readVoiceEnabled())
        return;
    const QString spoken = ensureWellFormedUnicode(text).trimmed();
    if (spoken.isEmpty())
        return;
    // Only the current and the waiting ids are compared, so a summary that has finished can be
    // queued again under the same id.
    if (_current && _current->requestId == requestId)
        return;
    for (const PendingSummary &task : _queue) {
        if (task.requestId == requestId)
            return;
    }
    _queue.append(PendingSummary{requestId, spoken});
    // With three waiting, a fourth brings the size to 4 and the first is removed. The one being
    // spoken has already left `_queue`, so it is never pushed out.
    while (_queue.size() > maxWaiting)
        _queue.removeFirst();
    _error.reset();
    notify();
    startPump();
}

void SummaryVoiceController::startPump()
{
    // A QCoro task starts at once and runs to its first wait; dropping the handle does not cancel
    // it, and the rest continues from the event loop.
    QCoro::Task<void> detached = pump();
}

QCoro::Task<void> SummaryVoiceController::pump()
{
    // `_pumping` keeps a second loop from starting and speaking over the first. A summary queued
    // during speech is picked up by the running loop on its next turn.
    if (_shutDown || _pumping || !_readVoiceEnabled())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _pumping = true;
    try {
        while (!_shutDown) {
            if (!_readVoiceEnabled() || _queue.isEmpty())
                break;
            const std::optional<QString> readVoice = _readVoiceId();
            const QString voiceId = readVoice ? readVoice->trimmed() : QString();
            if (voiceId.isEmpty()) {
                // The summary stays queued until a voice is chosen.
                _error = noVoiceError();
                notify();
                break;
            }
            PendingSummary task = _queue.takeFirst();
            QString speaker = ensureWellFormedUnicode(_readAssistantName()).trimmed();
            if (speaker.isEmpty())
                speaker = defaultSpeaker();
            QString utterance = _processor.renderUtteranceForIdentity(false, speaker, defaultSpeaker(), task.text,
                                                                      _readTextSettings());
            // Nothing left to say after rendering: the task is dropped without an error and the
            // next one is tried.
            if (utterance.isEmpty())
                continue;
            QCoro::Task<bool> speaking = speak(std::move(task), voiceId, std::move(speaker), std::move(utterance));
            const bool stillHere = co_await std::move(speaking);
            // `_pumping` is left as it is on this path, since the object that holds it may no
            // longer exist.
            if (!stillHere || !alive)
                co_return;
        }
    } catch (...) {
        // A reader that throws ends the loop; the next start tries again.
        if (!alive)
            co_return;
        _error = failureMessage(std::current_exception());
        notify();
    }
    // Reached after a break as well as after an exception; if the flag stayed set, no later start
    // would get past the check at the top.
    _pumping = false;
}

QCoro::Task<bool> SummaryVoiceController::speak(PendingSummary task, QString voiceId, QString speaker, QString utterance)
{
    const LifetimeToken alive = _lifetime.token();
    const quint64 ticket = _nextTicket++;
    const TtsCancellationToken token;
    _current = Current{ticket, token, task.requestId, task.text, speaker};
    _error.reset();
    notify();

    std::exception_ptr failure;
    try {
        TtsSynthesisRequest request{std::move(utterance), std::move(voiceId)};
        QCoro::Task<TtsAudio> synthesis = _provider.synthesize(token, std::move(request));
        const TtsAudio audio = co_await std::move(synthesis);
        if (!alive)
            co_return false;
        // A skip during synthesis ends here, before the playback is asked to play audio nobody
        // wants any more.
        token.throwIfCancelled();
        QCoro::Task<void> playing = _playback.play(audio, token);
        co_await std::move(playing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;

    bool changedHere = false;
    // A cancelled token or a cancellation exception is the normal result of a skip, so neither is
    // shown as an error.
    if (failure && !token.isCancelled() && !isSummaryVoiceCancellation(failure)) {
        _error = summaryVoiceFailureText(failure);
        changedHere = true;
    }
    // After stopActive() has cleared `_current` this no longer matches, and the notification is
    // left to stopActive().
    if (_current && _current->ticket == ticket) {
        _current.reset();
        changedHere = true;
    }
    if (changedHere)
        notify();
    co_return true;
}

QCoro::Task<void> SummaryVoiceController::stopActive()
{
    const LifetimeToken alive = _lifetime.token();
    // Cancel comes before the reset, which drops this copy of the token. The reset comes before
    // the wait, so the getters report no current summary while the playback is still stopping.
    if (_current)
        _current->token.cancel();
    _current.reset();
    // Kept for later because the lifetime check has to come before `_error` is written.
    std::exception_ptr failure;
    try {
        co_await _playback.stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure)
        _error = summaryVoiceFailureText(failure);
    notify();
}

QCoro::Task<void> SummaryVoiceController::skipCurrent()
{
    if (_shutDown || !_current)
        co_return;
    co_await stopActive();
}

QCoro::Task<void> SummaryVoiceController::clear()
{
    if (_shutDown)
        co_return;
    // Emptied before the stop, so the loop finds nothing to go on with when speak() returns.
    _queue.clear();
    co_await stopActive();
}

QCoro::Task<void> SummaryVoiceController::settingsChanged()
{
    if (_shutDown)
        co_return;
    if (_readVoiceEnabled()) {
        // With the voice on, a summary being spoken is left to finish. A queue held back by a
        // missing voice id gets its new start here.
        _error.reset();
        notify();
        startPump();
        co_return;
    }
    co_await clear();
}

QCoro::Task<void> SummaryVoiceController::shutdown()
{
    if (_shutDown)
        co_return;
    // Set before the first wait: a second call returns at once, notify() falls silent and the loop
    // ends at its next check.
    _shutDown = true;
    _queue.clear();
    if (_current)
        _current->token.cancel();
    _current.reset();
    // The playback outlives this object's say in it: nothing of `this` is
    // touched after the first wait.
    TtsPlayback &playback = _playback;
    try {
        co_await playback.stop();
    } catch (...) {
        // Stopping is best effort on the way out.
    }
    // Runs also when the stop has thrown.
    co_await playback.dispose();
}

void SummaryVoiceController::dispose()
{
    QCoro::Task<void> detached = shutdown();
    _notifierDisposed = true;
}

#include "moc_summary_voice_controller.cpp"
