// The controller's Gemini members: the streamer's own key, the Gemini provider
// panel's settings and its voice list.

#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/desktop_core_wiring.h"
#include "app/runtime/revision_notifier.h"
#include "app/runtime/summary_voice_controller.h"
#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "features/ai_summary/application/summary_controller.h"
#include "features/tts/application/tts_controller.h"
#include "features/tts/application/tts_voice_catalog_controller.h"
#include "features/tts/data/gemini_tts_provider.h"
#include "features/tts/data/gemini_tts_settings_store.h"
#include "features/tts/domain/gemini_voice_catalog_cache_policy.h"
#include "features/tts/domain/tts_provider_ids.h"

#include <algorithm>

namespace {

// A missing voice id counts as not Gemini, so callers can pass an unset summary voice directly.
bool isGeminiVoiceId(const std::optional<QString> &voiceId)
{
    return voiceId && voiceId->startsWith(tts_provider_ids::geminiVoicePrefix());
}

} // namespace

// --- Gemini -----------------------------------------------------------------------

std::unique_ptr<GeminiTtsProvider>
DesktopCoreController::makeGeminiEngine(std::function<std::optional<QString>()> key,
                                        std::function<QString()> style) const
{
    // The model is read from _geminiSettings whenever the engine asks, so a changed model needs no
    // new engine. The closure holds this, so the engine must not ask for it once the controller is
    // gone.
    auto model = [this] { return _geminiSettings.model(); };
    // With an empty geminiAddress the provider keeps its own default address and host check; only
    // a configured address is passed together with allowInsecureForTests.
    if (_environment.geminiAddress.isEmpty())
        return std::make_unique<GeminiTtsProvider>(std::move(key), model, std::move(style), *_environment.clock);
    return std::make_unique<GeminiTtsProvider>(std::move(key), model, std::move(style), *_environment.clock,
                                               _environment.geminiAddress,
                                               GeminiTtsProvider::HostCheck::allowInsecureForTests);
}

// The common path for Gemini settings changes: memory first, then the queued write, then both
// revisions, since chat speech and summaries both depend on these settings. Callers pass a
// copyWith of the current settings, so fields they don't name keep their values.
void DesktopCoreController::saveGeminiSettings(const GeminiTtsSettings &settings)
{
    _geminiSettings = settings;
    GeminiTtsSettingsStore *store = _parts->geminiStore.get();
    // A failed write is told on the status line like every other settings
    // write and written again once there is room; the settings in memory
    // stay changed.
    _geminiSettingsWrites->add([store, settings]() { return store->saveSettings(settings); });
    bump(*_ttsSettingsRevision);
    bump(*_summarySettingsRevision);
    notifyUnlessShutDown();
}

// Replaces the list, stamps the fetch time that the cache policy reads later and clears the last
// error. Both connecting and refreshing end up here after a successful fetch.
void DesktopCoreController::adoptGeminiVoices(QList<GeminiVoice> voices)
{
    _geminiVoices = std::move(voices);
    _geminiVoicesFetchedAt = _environment.clock->now();
    _geminiVoicesError.reset();
    const QString chatVoice = _geminiSettings.chatVoiceId();
    // A chat voice missing from the new list is replaced by the first entry: with voices a and b
    // and a stored choice c, the choice becomes a. An empty list leaves the choice alone, which
    // also keeps first() from being called on nothing.
    if (!_geminiVoices.isEmpty() && std::none_of(_geminiVoices.begin(), _geminiVoices.end(), [&](const GeminiVoice &v) {
            return v.id == chatVoice;
        })) {
        saveGeminiSettings(_geminiSettings.copyWith({.chatVoiceId = _geminiVoices.first().id}));
        // Runs after the save, so that requests prepared earlier are refreshed against the new
        // voice.
        ttsController().refreshPreparedRequests();
    }
}

QCoro::Task<void> DesktopCoreController::connectGeminiTts(QString key)
{
    // Surrounding blanks are dropped first, so a key made only of spaces is refused like an empty
    // one.
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        throw StateError(QStringLiteral("Enter a Gemini API key."));
    const LifetimeToken alive = _lifetime.token();
    // A temporary engine tries the entered key, held in its own closure, while _geminiApiKey still
    // has the old value. A rejected key therefore leaves the current connection as it was.
    std::shared_ptr<GeminiTtsProvider> probe =
        makeGeminiEngine([trimmed]() -> std::optional<QString> { return trimmed; }, [] { return QString(); });
    std::exception_ptr failure;
    QList<GeminiVoice> voices;
    try {
        voices = co_await probe->listVoices();
        // The key is stored only after the voice list came back. A failing store counts as a
        // failed connection too, and the members below stay unchanged.
        if (alive)
            co_await _parts->geminiStore->saveApiKey(trimmed);
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is kept until the
        // probe has been disposed, which must happen on success and on failure.
        failure = std::current_exception();
    }
    co_await probe->dispose();
    if (failure)
        std::rethrow_exception(failure);
    if (!alive)
        co_return;
    _geminiApiKey = trimmed;
    if (!_geminiSettings.providerAdded())
        saveGeminiSettings(_geminiSettings.copyWith({.providerAdded = true}));
    adoptGeminiVoices(std::move(voices));
    // adoptGeminiVoices bumps revisions only when it has to change the chat voice, so the new key
    // and list need these bumps of their own.
    bump(*_ttsSettingsRevision);
    bump(*_summarySettingsRevision);
    notifyUnlessShutDown();
}

QCoro::Task<void> DesktopCoreController::disconnectGeminiTts()
{
    const LifetimeToken alive = _lifetime.token();
    // Chat speech and the summary voice are moved off Gemini before the key is removed, so neither
    // is left selecting a provider without a key. If one of these steps throws, the key stays.
    if (globalTtsProviderId() == tts_provider_ids::gemini()) {
        const QString hosted = tts_provider_ids::hosted();
        co_await setGlobalTtsProvider(hosted);
        if (!alive)
            co_return;
    }
    if (isGeminiVoiceId(_parts->summary->settings().voiceId())) {
        const QList<VoiceDescriptor> hosted = ttsVoiceCatalog().voices();
        // The first hosted voice takes over; an empty hosted catalog gives nullopt, as first()
        // must not be called on an empty list.
        const std::optional<QString> replacement =
            hosted.isEmpty() ? std::nullopt : std::optional<QString>(hosted.first().id());
        const SummarySettings::Changes changes{.voiceId = replacement};
    co_await updateSummarySettings(changes);
        if (!alive)
            co_return;
        co_await summaryVoiceController().clear();
        if (!alive)
            co_return;
    }
    co_await _parts->geminiStore->saveApiKey(std::nullopt);
    if (!alive)
        co_return;
    // The members follow only after the stored key was removed, so a failed write does not leave
    // memory disconnected while the key is still on disk.
    _geminiApiKey.reset();
    _geminiVoices.clear();
    _geminiVoicesFetchedAt.reset();
    _geminiVoicesError.reset();
    bump(*_ttsSettingsRevision);
    bump(*_summarySettingsRevision);
    notifyUnlessShutDown();
}

void DesktopCoreController::addGeminiProvider()
{
    saveGeminiSettings(_geminiSettings.copyWith({.providerAdded = true, .providerExpanded = true}));
}

QCoro::Task<void> DesktopCoreController::removeGeminiProvider()
{
    const LifetimeToken alive = _lifetime.token();
    // Disconnecting comes first; if it throws, the panel stays added and the user can try again.
    co_await disconnectGeminiTts();
    if (alive)
        saveGeminiSettings(_geminiSettings.copyWith({.providerAdded = false, .providerExpanded = true}));
}

void DesktopCoreController::setGeminiProviderExpanded(bool expanded)
{
    saveGeminiSettings(_geminiSettings.copyWith({.providerAdded = true, .providerExpanded = expanded}));
}

void DesktopCoreController::setGeminiTtsModel(const QString &model)
{
    // A model outside the supported list is ignored without a message.
    if (GeminiTtsSettings::supportedModels().contains(model))
        saveGeminiSettings(_geminiSettings.copyWith({.model = model}));
}

void DesktopCoreController::setGeminiChatStyle(const QString &style)
{
    saveGeminiSettings(_geminiSettings.copyWith({.chatStyle = style}));
}

void DesktopCoreController::setGeminiSummaryStyle(const QString &style)
{
    saveGeminiSettings(_geminiSettings.copyWith({.summaryStyle = style}));
}

void DesktopCoreController::setGeminiChatVoice(const QString &voiceId)
{
    // Only ids from the loaded list are accepted, so nothing can be chosen while the list is
    // empty.
    if (std::none_of(_geminiVoices.begin(), _geminiVoices.end(),
                     [&](const GeminiVoice &voice) { return voice.id == voiceId; }))
        return;
    saveGeminiSettings(_geminiSettings.copyWith({.chatVoiceId = voiceId}));
    ttsController().refreshPreparedRequests();
}

QString DesktopCoreController::geminiVoiceLabel(const QString &voiceId) const
{
    for (const GeminiVoice &voice : _geminiVoices)
        if (voice.id == voiceId)
            return voice.label;
    // Before the list is loaded, a stored id still gets a readable label: the seven characters of
    // the prefix are cut, so "gemini:abc" shows as "abc". Other ids are shown whole.
    if (voiceId.startsWith(QStringLiteral("gemini:")))
        return voiceId.mid(7);
    return voiceId;
}

QCoro::Task<void> DesktopCoreController::refreshGeminiVoices(bool force)
{
    if (!_geminiApiKey)
        co_return;
    // Only one fetch runs at a time. A second caller waits for it and returns without fetching,
    // even with force set.
    if (_geminiVoicesInFlight) {
        co_await _geminiVoicesInFlight->wait();
        co_return;
    }
    if (!GeminiVoiceCatalogCachePolicy::needsFetch(force, !_geminiVoices.isEmpty(), _geminiVoicesFetchedAt,
                                                   _environment.clock->now()))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // A copy of the key, compared after the fetch to notice a disconnect or a new key in the
    // meantime.
    const std::optional<QString> keyInUse = _geminiApiKey;
    auto inFlight = std::make_shared<Completion>();
    _geminiVoicesInFlight = inFlight;
    bool keyChanged = false;
    try {
        QList<GeminiVoice> voices = co_await _wiring->geminiChatProvider->listVoices();
        if (!alive)
            co_return;
        // A result for a key that was disconnected or replaced meanwhile is dropped.
        keyChanged = _geminiApiKey != keyInUse;
        if (!keyChanged) {
            adoptGeminiVoices(std::move(voices));
            // A Gemini summary voice that is no longer listed becomes the first one.
            const std::optional<QString> summaryVoice = _parts->summary->settings().voiceId();
            if (summaryVoice && summaryVoice->startsWith(QStringLiteral("gemini:")) && !_geminiVoices.isEmpty() &&
                std::none_of(_geminiVoices.begin(), _geminiVoices.end(),
                             [&](const GeminiVoice &voice) { return voice.id == *summaryVoice; })) {
                const QString first = _geminiVoices.first().id;
                // This await is inside the try, so a failure to switch the summary voice also ends
                // up in _geminiVoicesError.
                co_await setSummaryVoice(first);
                if (!alive)
                    co_return;
            }
        }
    } catch (...) {
        if (!alive)
            co_return;
        keyChanged = _geminiApiKey != keyInUse;
        // The error is kept for display instead of thrown, and the voices loaded before stay in
        // place.
        if (!keyChanged)
            _geminiVoicesError = failureMessage(std::current_exception());
    }
    // The member is cleared before the waiters are released, so a waiter that asks again does not
    // find the finished fetch. The local pointer keeps the completion alive until then.
    _geminiVoicesInFlight.reset();
    inFlight->complete();
    if (_disposed || keyChanged)
        co_return;
    bump(*_summarySettingsRevision);
    bump(*_ttsSettingsRevision);
    notify();
}
