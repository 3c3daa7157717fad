/*
 * Runs one preview at a time from phrase to sound: resolve the voice, synthesize, play, then
 * publish the outcome through changed(). The state shared between the coroutines is the
 * cancellation token, the playing flag and a ticket number. stop() and shutdown() clear that state
 * themselves, so a preview resuming later must check whether it is still the current one before it
 * writes anything.
 */
#include "app/runtime/tts_voice_preview.h"

#include "core/common/lumora_exception.h"
#include "core/common/well_formed_unicode.h"

#include <exception>

TtsVoicePreview::TtsVoicePreview(TtsProvider &engines, TtsPlayback &player, ResolveVoice resolveChatVoice,
                                 QObject *parent)
    : QObject(parent), _engines(engines), _player(player), _resolveChatVoice(std::move(resolveChatVoice))
{
}

TtsVoicePreview::~TtsVoicePreview()
{
    if (_token)
        _token->cancel();
}

void TtsVoicePreview::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

QCoro::Task<void> TtsVoicePreview::preview(QString phrase)
{
    if (_disposed || _playing)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const std::optional<QString> voiceId = _resolveChatVoice();
    const QString text = ensureWellFormedUnicode(phrase).trimmed();
    if (!voiceId || text.isEmpty()) {
        // A missing voice is reported ahead of an empty phrase when both apply. Neither case takes
        // a ticket or starts playing.
        _error = !voiceId ? noVoiceError() : noPhraseError();
        notify();
        co_return;
    }

    const TtsCancellationToken token;
    // Tells this run from a later one: if preview 1 is stopped and preview 2 starts before 1
    // resumes, 1 finds `_ticket` at 2 and leaves the new state alone.
    const quint64 ticket = ++_ticket;
    _token = token;
    _playing = true;
    _error.reset();
    notify();

    std::exception_ptr failure;
    try {
        QCoro::Task<TtsAudio> synthesis = _engines.synthesize(token, TtsSynthesisRequest{text, voiceId});
        const TtsAudio audio = co_await std::move(synthesis);
        if (!alive)
            co_return;
        // A stop during synthesis must not lead to playback, even when the engine returned its
        // audio regardless.
        token.throwIfCancelled();
        QCoro::Task<void> playing = _player.play(audio, token);
        co_await std::move(playing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure && !token.isCancelled()) {
        try {
            std::rethrow_exception(failure);
        } catch (const TtsCancelledException &) {
            // A quiet end.
        } catch (...) {
            _error = failureMessage(std::current_exception());
        }
    }
    // A preview that was stopped was already cleared by the stop.
    if (_ticket == ticket && _token) {
        _token.reset();
        _playing = false;
        notify();
    }
}

QCoro::Task<void> TtsVoicePreview::stop()
{
    if (!_token && !_playing)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    if (_token)
        _token->cancel();
    // Cleared before the await, so a new preview can be accepted while the player is still
    // stopping.
    _token.reset();
    _playing = false;
    std::exception_ptr failure;
    try {
        co_await _player.stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

void TtsVoicePreview::noteTemporarilyUnavailable(const QString &text)
{
    if (!_disposed && _playing)
        _error = text;
}

QCoro::Task<void> TtsVoicePreview::shutdown()
{
    if (_disposed)
        co_return;
    // Set first, so a cancelled preview that resumes during disposal emits no changed().
    _disposed = true;
    if (_token)
        _token->cancel();
    _token.reset();
    _playing = false;
    TtsPlayback &player = _player;
    co_await player.dispose();
}

#include "moc_tts_voice_preview.cpp"
