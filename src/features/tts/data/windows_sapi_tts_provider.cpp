/*
 * Lists installed voices and synthesizes speech by running the backend's commands in child
 * processes. Synthesis validates the request, answers from the cache when it can, and otherwise
 * lets the process write a WAV file into a temporary folder, reads it back, checks it and caches
 * it. Running speech processes are kept in `_running`, so that dispose() and the destructor can
 * end them. Because the provider may be destroyed while a coroutine waits, the coroutines hold the
 * shared `_alive` flag and look at it before they use members again.
 */
#include "features/tts/data/windows_sapi_tts_provider.h"

#include "features/tts/data/system_voice_process.h"
#include "features/tts/domain/strict_wav_duration.h"
#include "features/tts/domain/tts_provider_exception.h"
#include "features/tts/domain/tts_provider_ids.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

QString closedMessage() { return systemVoicesName() + QStringLiteral(" is closed."); }

} // namespace

WindowsSapiTtsProvider::WindowsSapiTtsProvider(RateGetter rate, std::unique_ptr<SystemVoiceBackend> backend,
                                               Clock &clock, QString temporaryRoot)
    : _rate(std::move(rate)), _backend(std::move(backend)), _clock(clock), _temporaryRoot(std::move(temporaryRoot)),
      _cache(clock)
{
}

WindowsSapiTtsProvider::~WindowsSapiTtsProvider()
{
    *_alive = false;
    // Ends the waits of synthesize() calls in flight, which then find the flag false and report
    // the closed provider.
    for (const auto &process : _running)
        process->kill();
}

// Drops voices that could not be chosen or shown, then orders the rest by locale and by name
// within a locale.
QList<WindowsSapiVoice> WindowsSapiTtsProvider::usableVoices(QList<WindowsSapiVoice> voices)
{
    const QString prefix = tts_provider_ids::windowsVoicePrefix();
    voices.removeIf([&](const WindowsSapiVoice &voice) {
        // An id that is only the prefix names no voice, so at least one more character is needed.
        return !voice.id.startsWith(prefix) || voice.id.size() <= prefix.size() || voice.name.isEmpty()
               || voice.locale.isEmpty();
    });
    // The comparison is case-sensitive, and voices equal in locale and name keep the backend's
    // order.
    std::stable_sort(voices.begin(), voices.end(), [](const WindowsSapiVoice &a, const WindowsSapiVoice &b) {
        const int byLocale = QString::compare(a.locale, b.locale, Qt::CaseSensitive);
        return byLocale != 0 ? byLocale < 0 : QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return voices;
}

QCoro::Task<QList<WindowsSapiVoice>> WindowsSapiTtsProvider::listVoices()
{
    if (_disposed)
        throw TtsProviderException(closedMessage());
    // A copy of the shared flag outlives the provider, unlike a member read after the wait.
    const std::shared_ptr<bool> alive = _alive;
    // Not cancellable and not among the processes dispose() ends: the
    // time-out bounds it.
    auto process = std::make_shared<SystemVoiceProcess>(_backend->listVoicesCommand());
    const CancellationToken never;
    QCoro::Task<QString> run = SystemVoiceProcess::run(process, _clock, listTimeout, never);
    const QString output = co_await std::move(run);
    if (!*alive)
        throw TtsProviderException(closedMessage());
    co_return usableVoices(_backend->parseVoiceList(output));
}

QCoro::Task<TtsAudio> WindowsSapiTtsProvider::synthesize(TtsCancellationToken token, TtsSynthesisRequest request)
{
    if (_disposed)
        throw TtsProviderException(closedMessage());
    token.throwIfCancelled();
    const QString prefix = tts_provider_ids::windowsVoicePrefix();
    // The same rule as in usableVoices(): the prefix and at least one character after it.
    if (!request.voiceId || !request.voiceId->startsWith(prefix) || request.voiceId->size() <= prefix.size())
        throw TtsProviderException(QStringLiteral("Select an installed Windows voice first."));
    const QString voiceId = *request.voiceId;
    const QString text = request.text.trimmed();
    if (text.isEmpty())
        throw ArgumentError(QStringLiteral("Speech text must not be empty."));
    // Without a getter the rate is 0; a setting of 9 becomes 5 and -8 becomes -5.
    const int rate = std::clamp(_rate ? _rate() : 0, -5, 5);
    // Built from the trimmed text and the clamped rate, so requests that would lead to the same
    // speech job share one entry.
    const QString key = WindowsTtsAudioCache::keyFor(voiceId, rate, text);

    if (const std::optional<WindowsTtsAudioCache::Hit> hit = _cache.lookup(key)) {
        token.throwIfCancelled();
        // A cache hit repeats the bytes but gets a new id, so each returned audio has its own.
        ++_counter;
        co_return TtsAudio(QStringLiteral("windows-%1").arg(_counter), hit->bytes, hit->duration);
    }

    // Removed with its contents when this frame ends, on every path; the
    // process (declared later) is killed before.
    const QString root = _temporaryRoot.isEmpty() ? QDir::tempPath() : _temporaryRoot;
    // QTemporaryDir replaces the XXXXXX with random characters, so parallel jobs do not share a
    // folder.
    QTemporaryDir directory(QDir(root).filePath(tempDirectoryPrefix() + QStringLiteral("XXXXXX")));
    if (!directory.isValid())
        throw TtsProviderException(systemVoicesName() + QStringLiteral(": could not create a temporary folder."));
    SystemVoiceJob job;
    // The backend gets the id without the provider's prefix.
    job.voiceKey = voiceId.mid(prefix.size());
    job.text = text;
    job.rate = rate;
    job.directory = directory.path();
    job.outputPath = QDir(directory.path()).filePath(QStringLiteral("speech.wav"));
    const SystemVoiceCommand command = _backend->prepareSpeech(job);
    // The last check before a process is started for this request.
    token.throwIfCancelled();

    const std::shared_ptr<bool> alive = _alive;
    Clock &clock = _clock;
    auto process = std::make_shared<SystemVoiceProcess>(command);
    // Registered before the wait, so that dispose() can reach the process.
    _running.insert(process);
    std::exception_ptr failure;
    try {
        const CancellationToken watched = token;
        QCoro::Task<QString> run = SystemVoiceProcess::run(process, clock, speechTimeout, watched);
        co_await std::move(run);
        token.throwIfCancelled();
    } catch (...) {
        // Held back, because the process must be unregistered first and a cancellation or a closed
        // provider takes priority over this error.
        failure = std::current_exception();
    }
    // Does nothing when the process has already ended.
    process->kill();
    if (*alive)
        _running.erase(process);
    // The order of the checks decides what the caller sees: cancellation first, then the closed
    // provider, then the stored failure.
    token.throwIfCancelled();
    // A process ended by dispose() reports the closed provider, not its exit code.
    if (!*alive || _disposed)
        throw TtsProviderException(closedMessage());
    if (failure)
        std::rethrow_exception(failure);

    QFile output(job.outputPath);
    if (!output.exists())
        throw TtsProviderException(systemVoicesName() + QStringLiteral(" did not produce a WAV file."));
    if (!output.open(QIODevice::ReadOnly))
        throw TtsProviderException(systemVoicesName() + QStringLiteral(" did not produce a WAV file."));
    const QByteArray bytes = output.readAll();
    const std::optional<std::chrono::microseconds> duration = strictWavDuration(bytes);
    // Very short audio is suspicious only for longer texts: 150 ms is refused for 10 characters
    // but accepted for 9. Audio whose duration cannot be determined is refused for any text.
    if (!duration || (text.size() >= 10 && *duration < std::chrono::milliseconds(200)))
        throw TtsProviderException(systemVoicesName() + QStringLiteral(" returned empty or invalid audio. Check that this voice "
                                                  "works in a standalone SAPI application."));
    token.throwIfCancelled();
    // Stored only after the checks, so audio that was refused is not repeated from the cache.
    _cache.store(key, bytes, *duration);
    ++_counter;
    co_return TtsAudio(QStringLiteral("windows-%1").arg(_counter), bytes, *duration);
}

QCoro::Task<void> WindowsSapiTtsProvider::dispose()
{
    // Set before the kills, so that a synthesize() call that wakes up because of them sees a
    // closed provider.
    _disposed = true;
    for (const auto &process : _running)
        process->kill();
    // The waiting coroutines hold their own shared pointers, so the process objects stay alive
    // until those frames end.
    _running.clear();
    _cache.clear();
    co_return;
}
