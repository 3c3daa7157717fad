// The controller's members behind the speech settings (provider, voices,
// text rules, output), the Gemini provider panel, the AI summary settings
// and the global hotkeys card.

#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/revision_notifier.h"
#include "app/runtime/summary_voice_controller.h"
#include "core/common/core_runtime_error.h"
#include "core/common/well_formed_unicode.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/ai_summary/application/summary_controller.h"
#include "features/hotkeys/application/lumora_hotkey_controller.h"
#include "features/hotkeys/domain/lumora_hotkey_action.h"
#include "features/tts/application/tts_audio_output_controller.h"
#include "features/tts/application/tts_voice_catalog_controller.h"
#include "features/tts/data/gemini_tts_provider.h"
#include "features/tts/data/gemini_tts_settings_store.h"
#include "features/tts/data/tts_text_settings_store.h"
#include "features/tts/domain/tts_provider_ids.h"

#include <QProcess>

#include <algorithm>

namespace {

// A voice label: the short name, its region when another voice of the list
// shares the name ("GB" is written "UK"), and its tier when tiers are shown.
QList<std::pair<QString, QString>> speechVoiceOptionRecords(const QList<VoiceDescriptor> &voices,
                                                            const TtsVoiceCatalogController &catalog, bool showTiers)
{
    // Names are counted over the whole list before a label is written, because the first of two
    // equal names must already know about the second.
    QHash<QString, int> nameCounts;
    for (const VoiceDescriptor &voice : voices)
        ++nameCounts[voice.shortName()];
    QList<std::pair<QString, QString>> options;
    for (const VoiceDescriptor &voice : voices) {
        QString label = voice.shortName();
        // Two voices named Anna with the regions GB and US become "Anna · UK" and "Anna · US",
        // while a single Anna stays "Anna". A voice without a region keeps its bare name; the id
        // in the pair is what identifies it.
        if (nameCounts.value(voice.shortName()) > 1 && voice.regionCode() && !voice.regionCode()->isEmpty())
            label += QStringLiteral(" · ") +
                     (*voice.regionCode() == QStringLiteral("GB") ? QStringLiteral("UK") : *voice.regionCode());
        if (showTiers) {
            // A tier the catalog does not know is shown by its raw id, so the label still has a
            // tier part.
            const std::optional<TtsVoiceTier> tier = catalog.tierById(voice.tierId());
            label += QStringLiteral(" · ") + (tier ? tier->label : voice.tierId());
        }
        options.append({voice.id(), label});
    }
    return options;
}

// No voice at all counts as not Gemini, so callers can pass an unset choice without testing it
// first.
bool isGeminiVoiceId(const std::optional<QString> &voiceId)
{
    return voiceId && voiceId->startsWith(tts_provider_ids::geminiVoicePrefix());
}

} // namespace

// --- Provider, voices, tiers and language --------------------------------------

QCoro::Task<void> DesktopCoreController::setGlobalTtsProvider(QString providerId)
{
    // Gemini cannot become the chat provider while no key is held; the request is dropped and the
    // current provider stays.
    if (providerId == tts_provider_ids::gemini() && !_geminiApiKey)
        co_return;
    // The controller may be destroyed or shut down while the task is suspended. The token is a
    // local, so it can be tested after the await without touching the controller. It must be
    // tested before _disposed, which is a member and unreadable once the controller is gone. The
    // other coroutines here follow the same order.
    const LifetimeToken alive = _lifetime.token();
    co_await ttsVoiceCatalog().selectProvider(providerId);
    if (!alive || _disposed)
        co_return;
    // This has to follow the await, since the prepared requests are to be refreshed against the
    // new provider and not the one just left.
    ttsController().refreshPreparedRequests();
    bump(*_ttsSettingsRevision);
    notify();
}

QList<std::pair<QString, QString>> DesktopCoreController::ttsSelectedTierVoiceOptions() const
{
    const std::optional<QString> tier = globalTtsVoiceTierId();
    if (!tier)
        return {};
    const TtsVoiceCatalogController &catalog = ttsVoiceCatalog();
    // Tiers are left out of the labels because the whole list belongs to one tier.
    return speechVoiceOptionRecords(catalog.voicesForTier(*tier), catalog, false);
}

QCoro::Task<void> DesktopCoreController::setGlobalTtsVoice(QString voiceId)
{
    // Windows voices have their own selection in the catalog, so the call is passed to the setter
    // that checks the id against the Windows voice list.
    if (globalTtsProviderId() == tts_provider_ids::windows()) {
        co_await setWindowsTtsVoice(voiceId);
        co_return;
    }
    const LifetimeToken alive = _lifetime.token();
    co_await ttsVoiceCatalog().selectVoice(voiceId);
    if (alive && !_disposed)
        ttsController().refreshPreparedRequests();
}

// The tier is derived from the selected voice and is not read from a setting of its own. When the
// catalog cannot find that voice, the first selectable tier stands in; with no selectable tiers
// either, the result is empty.
std::optional<QString> DesktopCoreController::globalTtsVoiceTierId() const
{
    const TtsVoiceCatalogController &catalog = ttsVoiceCatalog();
    if (const std::optional<VoiceDescriptor> voice = catalog.voiceById(globalTtsVoiceId()))
        return voice->tierId();
    const QList<TtsVoiceTier> tiers = catalog.selectableTiers();
    if (tiers.isEmpty())
        return std::nullopt;
    return tiers.first().id;
}

QList<std::pair<QString, QString>> DesktopCoreController::ttsVoiceTierOptions() const
{
    QList<std::pair<QString, QString>> options;
    for (const TtsVoiceTier &tier : ttsVoiceCatalog().selectableTiers())
        options.append({tier.id, tier.label});
    return options;
}

// Gives an id and label pair for the current tier. The result is empty when there is no tier, and
// also when the voice's tier is not among the selectable ones.
std::optional<std::pair<QString, QString>> DesktopCoreController::selectedTtsVoiceTier() const
{
    const std::optional<QString> tier = globalTtsVoiceTierId();
    for (const auto &option : ttsVoiceTierOptions())
        if (tier && option.first == *tier)
            return option;
    return std::nullopt;
}

QCoro::Task<void> DesktopCoreController::setGlobalTtsVoiceTier(QString tierId)
{
    const LifetimeToken alive = _lifetime.token();
    // The catalog makes the change, and globalTtsVoiceTierId afterwards reads the tier from
    // whichever voice is then selected.
    co_await ttsVoiceCatalog().selectTier(tierId);
    if (alive && !_disposed)
        ttsController().refreshPreparedRequests();
}

std::optional<QString> DesktopCoreController::globalTtsLanguageCode() const
{
    return ttsVoiceCatalog().preferences().globalLanguageCode();
}

QCoro::Task<void> DesktopCoreController::setGlobalTtsLanguage(QString languageCode)
{
    const LifetimeToken alive = _lifetime.token();
    co_await ttsVoiceCatalog().selectLanguage(languageCode);
    if (alive && !_disposed)
        ttsController().refreshPreparedRequests();
}

QString DesktopCoreController::ttsVoiceCatalogStatus() const { return toName(ttsVoiceCatalog().status()); }

std::optional<QString> DesktopCoreController::ttsVoiceCatalogError() const { return ttsVoiceCatalog().errorText(); }

QCoro::Task<void> DesktopCoreController::retryTtsVoiceCatalog() { co_await ttsVoiceCatalog().load(true); }

QCoro::Task<void> DesktopCoreController::setWindowsTtsVoice(QString voiceId)
{
    const QList<WindowsSapiVoice> voices = windowsTtsVoicesForLanguage();
    // Just the voices offered for the current language are accepted. An id outside that list is
    // ignored without an error, and nothing is stored.
    if (std::none_of(voices.begin(), voices.end(), [&](const WindowsSapiVoice &voice) { return voice.id == voiceId; }))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    co_await ttsVoiceCatalog().selectWindowsVoice(voiceId);
    if (alive && !_disposed)
        ttsController().refreshPreparedRequests();
}

int DesktopCoreController::windowsTtsRate() const { return ttsVoiceCatalog().preferences().windowsRate(); }

QCoro::Task<void> DesktopCoreController::setWindowsTtsRate(int rate) { co_await ttsVoiceCatalog().selectWindowsRate(rate); }

QCoro::Task<void> DesktopCoreController::openWindowsSpeechSettings()
{
    const QString program = QStringLiteral("explorer.exe");
    const QStringList arguments{QStringLiteral("ms-settings:speech")};
    // A failure does not reach the caller as an exception. It becomes text in _windowsTtsError,
    // and the revision is bumped so that listeners learn of it.
    try {
        // When the environment supplies a starter, it replaces the real process launch. That
        // branch reports failure by throwing, while startDetached returns false and is turned into
        // an exception, so both end in the same handler.
        if (_environment.startProcess) {
            _environment.startProcess(program, arguments);
        } else if (!QProcess::startDetached(program, arguments)) {
            throw StateError(QStringLiteral("%1 could not be started.").arg(program));
        }
    } catch (...) {
        _windowsTtsError = QStringLiteral("Could not open Windows speech settings: ") +
                           exceptionText(std::current_exception());
        bump(*_ttsSettingsRevision);
    }
    // There is no co_await in this function, so this statement is what makes it a coroutine;
    // without it a Task return type would need a returned value.
    co_return;
}

// --- Text settings -----------------------------------------------------------------

QString DesktopCoreController::ttsTemplate() const { return ttsController().textSettings().templateText(); }
bool DesktopCoreController::ttsSkipTemplateForConsecutiveUser() const
{
    return ttsController().textSettings().skipTemplateForConsecutiveUser();
}
bool DesktopCoreController::ttsCollapseRepeatedLetters() const
{
    return ttsController().textSettings().collapseRepeatedLetters();
}
int DesktopCoreController::ttsMaxRepeatedLetters() const { return ttsController().textSettings().maxRepeatedLetters(); }
bool DesktopCoreController::ttsNormalizePunctuation() const
{
    return ttsController().textSettings().normalizePunctuation();
}
int DesktopCoreController::ttsMaxPunctuationRunLength() const
{
    return ttsController().textSettings().maxPunctuationRunLength();
}
bool DesktopCoreController::ttsRemoveSpecialCharacters() const
{
    return ttsController().textSettings().removeSpecialCharacters();
}
bool DesktopCoreController::ttsSpeakEmoji() const { return ttsController().textSettings().speakEmoji(); }
bool DesktopCoreController::ttsSpeakPlatformEmotes() const
{
    return ttsController().textSettings().speakPlatformEmotes();
}
bool DesktopCoreController::ttsSpeakOnlyFirstPlatformEmote() const
{
    return ttsController().textSettings().speakOnlyFirstPlatformEmote();
}
bool DesktopCoreController::ttsSkipMusicCommands() const { return ttsController().textSettings().skipMusicCommands(); }
bool DesktopCoreController::ttsSpeakTwitchSharedChatMessages() const
{
    return ttsController().textSettings().speakTwitchSharedChatMessages();
}

void DesktopCoreController::setTtsTemplate(const QString &templateText)
{
    // A template of nothing but whitespace is replaced by the default one. Trimming serves the
    // test alone: a template with text is kept with its leading and trailing spaces.
    updateTtsTextSettings(
        {.templateText = templateText.trimmed().isEmpty() ? TtsTextSettings::defaultTemplate() : templateText});
}
void DesktopCoreController::setTtsSkipTemplateForConsecutiveUser(bool skip)
{
    updateTtsTextSettings({.skipTemplateForConsecutiveUser = skip});
}
void DesktopCoreController::setTtsCollapseRepeatedLetters(bool collapse)
{
    updateTtsTextSettings({.collapseRepeatedLetters = collapse});
}
void DesktopCoreController::setTtsMaxRepeatedLetters(int count)
{
    // Out-of-range counts are pulled to the nearest bound and not rejected: a count under the
    // minimum becomes the minimum, one over the limit becomes the limit.
    updateTtsTextSettings({.maxRepeatedLetters = std::clamp(count, TtsTextSettings::minRepeatedLetters,
                                                            TtsTextSettings::maxRepeatedLettersLimit)});
}
void DesktopCoreController::setTtsNormalizePunctuation(bool normalize)
{
    updateTtsTextSettings({.normalizePunctuation = normalize});
}
void DesktopCoreController::setTtsMaxPunctuationRunLength(int length)
{
    // Clamped in the same way as the letter count, with the punctuation bounds.
    updateTtsTextSettings({.maxPunctuationRunLength = std::clamp(length, TtsTextSettings::minPunctuationRunLength,
                                                                 TtsTextSettings::maxPunctuationRunLengthLimit)});
}
void DesktopCoreController::setTtsRemoveSpecialCharacters(bool remove)
{
    updateTtsTextSettings({.removeSpecialCharacters = remove});
}
void DesktopCoreController::setTtsSpeakEmoji(bool speak) { updateTtsTextSettings({.speakEmoji = speak}); }
void DesktopCoreController::setTtsSpeakPlatformEmotes(bool speak)
{
    updateTtsTextSettings({.speakPlatformEmotes = speak});
}
void DesktopCoreController::setTtsSpeakOnlyFirstPlatformEmote(bool speakOnlyFirst)
{
    updateTtsTextSettings({.speakOnlyFirstPlatformEmote = speakOnlyFirst});
}
void DesktopCoreController::setTtsSkipMusicCommands(bool skip) { updateTtsTextSettings({.skipMusicCommands = skip}); }
void DesktopCoreController::setTtsSpeakTwitchSharedChatMessages(bool speak)
{
    updateTtsTextSettings({.speakTwitchSharedChatMessages = speak});
}
// Passes a complete settings object, which selects the overload that replaces everything, the
// template included. The setters above pass a set of changes instead.
void DesktopCoreController::resetTtsTextSettings() { updateTtsTextSettings(TtsTextSettings()); }

void DesktopCoreController::updateTtsTextSettings(const TtsTextSettings::Changes &changes)
{
    // A change set names just the fields to alter, so the setters can each touch one rule and
    // leave the rest as they are in the speech controller.
    updateTtsTextSettings(ttsController().textSettings().copyWith(changes));
}

void DesktopCoreController::updateTtsTextSettings(const TtsTextSettings &settings)
{
    // Setting a value that is already in force stops here, so it causes neither a write nor a
    // revision bump.
    if (settings == ttsController().textSettings())
        return;
    // The speech controller takes the new rules at once; storing them follows in the background.
    // The getters above read from the speech controller, so they show the change before it is on
    // disk.
    ttsController().setTextSettings(settings);
    TtsTextSettingsStore *store = _parts->speechTextStore.get();
    // The lambda copies the settings, so a queued write stores the values of this call even if
    // they change again before it runs. It captures the store and not the controller, so the store
    // must outlive the queue.
    _ttsSettingsWrites->add([store, settings] { return store->write(settings); });
    // The summary voice speaks with these rules too.
    bump(*_summaryRuntimeRevision);
}

void DesktopCoreController::setSpeakModerationEvents(bool speak)
{
    if (speak == _chatBehaviorSettings.speakModerationEvents())
        return;
    // The flag lives in two places, the speech controller and the chat behavior settings. Both
    // must be changed together, because the guard above compares against the second alone.
    ttsController().setSpeakModerationEvents(speak);
    updateChatBehaviorSettings({.speakModerationEvents = speak});
}

TtsTextPreview DesktopCoreController::previewTtsText(StreamPlatform platform, const QString &message,
                                                     const QString &templateText,
                                                     const std::optional<QString> &userName) const
{
    // Typed text may contain broken Unicode such as half of a surrogate pair, so message and name
    // are both made well formed before they reach the preview.
    const QString text = ensureWellFormedUnicode(message);
    const QString givenName = userName ? userName->trimmed() : QString();
    // A missing or blank name gives "Debug " followed by the platform's label; a given name is
    // used trimmed.
    const QString name = ensureWellFormedUnicode(
        givenName.isEmpty() ? QStringLiteral("Debug ") + displayLabel(platform) : givenName);
    // The template under edit is laid over a copy of the current settings. Nothing is applied or
    // stored, so a preview leaves real speech unchanged.
    const TtsTextSettings settings = ttsController().textSettings().copyWith(
        {.templateText = templateText.trimmed().isEmpty() ? TtsTextSettings::defaultTemplate() : templateText});
    // The made-up viewer's id contains the platform name, so each platform has its own debug user,
    // with the plain viewer role.
    const PlatformUser viewer(platform, QStringLiteral("lumora-debug-") + toName(platform) + QStringLiteral("-chat"),
                              name, std::nullopt, {PlatformUserRole::viewer});
    return ttsController().previewText(ChatMessagePayload(text), settings, viewer);
}

// --- Audio output -------------------------------------------------------------------

TtsAudioOutputController &DesktopCoreController::ttsAudioOutput() const { return *_parts->speechOutput; }

QList<std::pair<QString, QString>> DesktopCoreController::ttsAudioOutputOptions() const
{
    const TtsAudioOutputController &output = ttsAudioOutput();
    QList<std::pair<QString, QString>> options;
    // Tracks whether the stored device is among those present. If device B is stored and the
    // system lists A and C, the result is A, C and then B marked as unavailable, so the current
    // selection still has an entry in the list.
    bool storedOffered = false;
    const QString stored = output.preferences().selectedDeviceId();
    for (const TtsAudioOutputDevice &device : output.devices()) {
        options.append({device.id, device.label});
        storedOffered = storedOffered || device.id == stored;
    }
    if (!storedOffered)
        options.append({stored, output.preferences().selectedDeviceLabel() + QStringLiteral(" (unavailable)")});
    return options;
}

QString DesktopCoreController::selectedTtsAudioOutputDeviceId() const
{
    return ttsAudioOutput().preferences().selectedDeviceId();
}
QString DesktopCoreController::selectedTtsAudioOutputDeviceLabel() const
{
    return ttsAudioOutput().preferences().selectedDeviceLabel();
}
bool DesktopCoreController::ttsAudioOutputFallbackActive() const { return ttsAudioOutput().fallbackActive(); }
std::optional<QString> DesktopCoreController::ttsAudioOutputError() const { return ttsAudioOutput().lastError(); }
double DesktopCoreController::ttsChatVolume() const { return ttsAudioOutput().preferences().volume(); }

QCoro::Task<void> DesktopCoreController::setTtsAudioOutputDevice(QString deviceId)
{
    co_await ttsAudioOutput().selectDevice(deviceId);
}

QCoro::Task<void> DesktopCoreController::setTtsChatVolume(double volume)
{
    co_await ttsAudioOutput().selectVolume(volume);
}

// --- Gemini -----------------------------------------------------------------------

std::unique_ptr<GeminiTtsProvider>
DesktopCoreController::makeGeminiEngine(std::function<std::optional<QString>()> key,
                                        std::function<QString()> style) const
{
    // The model is read each time the provider asks for it, so a changed model applies without
    // building a new engine. The lambda captures the controller, which must therefore be alive
    // whenever the engine asks.
    auto model = [this] { return _geminiSettings.model(); };
    // Without an address from the environment, the provider is built with its own default. A given
    // address is passed along with the relaxed host check.
    if (_environment.geminiAddress.isEmpty())
        return std::make_unique<GeminiTtsProvider>(std::move(key), model, std::move(style), *_environment.clock);
    return std::make_unique<GeminiTtsProvider>(std::move(key), model, std::move(style), *_environment.clock,
                                               _environment.geminiAddress,
                                               GeminiTtsProvider::HostCheck::allowInsecureForTests);
}

void DesktopCoreController::saveGeminiSettings(const GeminiTtsSettings &settings)
{
    // Memory changes first, so a second change made before the write has finished builds on this
    // one and does not undo it.
    _geminiSettings = settings;
    GeminiTtsSettingsStore *store = _parts->geminiStore.get();
    const LifetimeToken alive = _lifetime.token();
    // A failed write is told on the status line like every other settings
    // write; the settings in memory stay changed.
    _geminiSettingsWrites->add([this, store, settings, alive]() -> QCoro::Task<void> {
        try {
            co_await store->saveSettings(settings);
        } catch (...) {
            if (alive)
                handlePlatformActionError(exceptionText(std::current_exception()));
        }
    });
    // Both revisions move because the Gemini settings serve the chat and the summary: each has a
    // style of its own, and the model is common to them.
    bump(*_ttsSettingsRevision);
    bump(*_summarySettingsRevision);
    notifyUnlessShutDown();
}

// Replaces the voice list and its fetch time together and clears the last error, so the three
// describe the same fetch.
void DesktopCoreController::adoptGeminiVoices(QList<GeminiVoice> voices)
{
    _geminiVoices = std::move(voices);
    _geminiVoicesFetchedAt = _environment.clock->now();
    _geminiVoicesError.reset();
    const QString chatVoice = _geminiSettings.chatVoiceId();
    // If the stored chat voice is missing from the new list, the first voice of the list takes its
    // place and is saved, and prepared requests are refreshed for it. An empty list leaves the
    // stored voice alone, since there is nothing to choose from.
    if (!_geminiVoices.isEmpty() && std::none_of(_geminiVoices.begin(), _geminiVoices.end(), [&](const GeminiVoice &v) {
            return v.id == chatVoice;
        })) {
        saveGeminiSettings(_geminiSettings.copyWith({.chatVoiceId = _geminiVoices.first().id}));
        ttsController().refreshPreparedRequests();
    }
}

QCoro::Task<void> DesktopCoreController::connectGeminiTts(QString key)
{
    const QString trimmed = key.trimmed();
    // Thrown inside a coroutine, so the caller meets it when awaiting the task.
    if (trimmed.isEmpty())
        throw StateError(QStringLiteral("Enter a Gemini API key."));
    const LifetimeToken alive = _lifetime.token();
    // A temporary engine tries the entered key with an empty style. The key is captured by value,
    // so the trial does not depend on _geminiApiKey, which keeps its old value until the trial has
    // succeeded.
    std::shared_ptr<GeminiTtsProvider> probe =
        makeGeminiEngine([trimmed]() -> std::optional<QString> { return trimmed; }, [] { return QString(); });
    // The failure is kept and rethrown later because C++ does not allow co_await inside a catch
    // block, and the probe must be disposed of on success and on failure alike.
    std::exception_ptr failure;
    QList<GeminiVoice> voices;
    try {
        // Listing the voices is the test of the key. It is saved after the list has arrived, so a
        // key that fails here never reaches the store.
        voices = co_await probe->listVoices();
        if (alive)
            co_await _parts->geminiStore->saveApiKey(trimmed);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await probe->dispose();
    if (failure)
        std::rethrow_exception(failure);
    // Checked after the disposal, because the probe is local and has to be closed even when the
    // controller is gone.
    if (!alive)
        co_return;
    // From here on the key is stored and proven to work, so the state in memory can follow. A
    // failure earlier leaves the previous key and voices in place.
    _geminiApiKey = trimmed;
    // The provider is marked as added just when it was not, which avoids a needless write on a
    // reconnect.
    if (!_geminiSettings.providerAdded())
        saveGeminiSettings(_geminiSettings.copyWith({.providerAdded = true}));
    adoptGeminiVoices(std::move(voices));
    bump(*_ttsSettingsRevision);
    bump(*_summarySettingsRevision);
    notifyUnlessShutDown();
}

QCoro::Task<void> DesktopCoreController::disconnectGeminiTts()
{
    const LifetimeToken alive = _lifetime.token();
    // Users of Gemini are moved away before the key is removed, so that neither the chat nor the
    // summary is left pointing at a provider without a key. The chat goes first, to the hosted
    // provider.
    if (globalTtsProviderId() == tts_provider_ids::gemini()) {
        const QString hosted = tts_provider_ids::hosted();
        co_await setGlobalTtsProvider(hosted);
        if (!alive)
            co_return;
    }
    if (isGeminiVoiceId(_parts->summary->settings().voiceId())) {
        const QList<VoiceDescriptor> hosted = ttsVoiceCatalog().voices();
        // The summary moves to the first voice of the catalog, or to no voice when the catalog is
        // empty.
        const std::optional<QString> replacement =
            hosted.isEmpty() ? std::nullopt : std::optional<QString>(hosted.first().id());
        const SummarySettings::Changes changes{.voiceId = replacement};
    co_await updateSummarySettings(changes);
        if (!alive)
            co_return;
        // The summary voice is cleared after its new setting is in place.
        co_await summaryVoiceController().clear();
        if (!alive)
            co_return;
    }
    // Passing no value in place of a key is how the stored key is dropped. The copy in memory is
    // reset after this succeeds, so if the store throws, the controller still holds the key.
    co_await _parts->geminiStore->saveApiKey(std::nullopt);
    if (!alive)
        co_return;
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
    // Disconnecting comes first. If it throws, the line that marks the provider as not added is
    // not reached, and the provider stays in the settings.
    co_await disconnectGeminiTts();
    if (alive)
        saveGeminiSettings(_geminiSettings.copyWith({.providerAdded = false, .providerExpanded = true}));
}

void DesktopCoreController::setGeminiProviderExpanded(bool expanded)
{
    // Also sets providerAdded, so expanding or collapsing the panel marks the provider as added
    // even if it was not before.
    saveGeminiSettings(_geminiSettings.copyWith({.providerAdded = true, .providerExpanded = expanded}));
}

void DesktopCoreController::setGeminiTtsModel(const QString &model)
{
    // A model outside the supported list is ignored, and the current one stays.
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
    // The voice must come from the list last fetched. While that list is empty, no id passes and
    // the stored voice is kept.
    if (std::none_of(_geminiVoices.begin(), _geminiVoices.end(),
                     [&](const GeminiVoice &voice) { return voice.id == voiceId; }))
        return;
    saveGeminiSettings(_geminiSettings.copyWith({.chatVoiceId = voiceId}));
    // Prepared requests are refreshed after the voice is set, since they are prepared for the
    // voice that was current before.
    ttsController().refreshPreparedRequests();
}

QString DesktopCoreController::geminiVoiceLabel(const QString &voiceId) const
{
    for (const GeminiVoice &voice : _geminiVoices)
        if (voice.id == voiceId)
            return voice.label;
    // For a voice missing from the fetched list, the prefix is cut off: "gemini:" has 7
    // characters, so "gemini:Kore" is shown as "Kore". An id without the prefix is returned
    // unchanged.
    if (voiceId.startsWith(QStringLiteral("gemini:")))
        return voiceId.mid(7);
    return voiceId;
}

// --- Summary settings ----------------------------------------------------------------

QCoro::Task<void> DesktopCoreController::updateSummarySettings(SummarySettings::Changes changes)
{
    // The summary setters below all come through here with just their own fields named. The
    // changes are laid over the settings the summary controller holds at this moment, and that
    // controller then takes the full result.
    const SummarySettings settings = _parts->summary->settings().copyWith(changes);
    co_await _parts->summary->updateSettings(settings);
}

QString DesktopCoreController::summaryAssistantName() const { return _parts->summary->settings().assistantName(); }
QString DesktopCoreController::summaryGameTitle() const { return _parts->summary->settings().gameTitle(); }
QString DesktopCoreController::summaryStreamerName() const { return _parts->summary->settings().streamerName(); }
QString DesktopCoreController::summaryLanguageCode() const { return _parts->summary->settings().languageCode(); }
QString DesktopCoreController::summaryPersonalityId() const
{
    return toName(_parts->summary->settings().personality());
}
QString DesktopCoreController::summaryCustomInstruction() const
{
    return _parts->summary->settings().customInstruction();
}
bool DesktopCoreController::summarySpoilerProtectionEnabled() const
{
    return _parts->summary->settings().spoilerProtectionEnabled();
}
bool DesktopCoreController::summaryExcludeWidgetDisabledUsers() const
{
    return _parts->summary->settings().excludeWidgetDisabledUsers();
}
bool DesktopCoreController::summaryAddResultToChat() const { return _parts->summary->settings().addResultToChat(); }
bool DesktopCoreController::summaryVoiceEnabled() const { return _parts->summary->settings().voiceEnabled(); }

std::optional<QString> DesktopCoreController::lastSummaryText() const
{
    const SummarySnapshot snapshot = _parts->summary->snapshot();
    return snapshot.lastResult ? std::optional<QString>(snapshot.lastResult->text) : std::nullopt;
}
std::optional<QString> DesktopCoreController::lastSummaryModel() const
{
    const SummarySnapshot snapshot = _parts->summary->snapshot();
    // The model is itself optional, so an empty result can mean that there is no summary yet or
    // that the last one names no model. Text and provider are empty only in the first case.
    return snapshot.lastResult ? snapshot.lastResult->model : std::nullopt;
}
std::optional<QString> DesktopCoreController::lastSummaryProvider() const
{
    const SummarySnapshot snapshot = _parts->summary->snapshot();
    return snapshot.lastResult ? std::optional<QString>(snapshot.lastResult->provider) : std::nullopt;
}

QCoro::Task<void> DesktopCoreController::setSummaryTriggerMode(QString modeId)
{
    // "interval" is the one id compared; any other text, an unknown id included, selects the
    // message count.
    const SummarySettings::Changes changes{.triggerMode = modeId == QStringLiteral("interval")
                                                       ? SummaryTriggerMode::interval
                                                       : SummaryTriggerMode::messageCount};
    co_await updateSummarySettings(changes);
}

QCoro::Task<void> DesktopCoreController::setSummaryIntervalMinutes(int minutes)
{
    const SummarySettings::Changes changes{.intervalMinutes = minutes};
    co_await updateSummarySettings(changes);
}

QCoro::Task<void> DesktopCoreController::setSummaryMessageThreshold(int threshold)
{
    const SummarySettings::Changes changes{.messageThreshold = threshold};
    co_await updateSummarySettings(changes);
}

QCoro::Task<void> DesktopCoreController::setSummaryContext(SummaryContext context)
{
    // A blank assistant name falls back to "Lumora". The streamer name and game title are trimmed
    // too but may be left blank.
    const QString assistant = context.assistantName.trimmed();
    const SummarySettings::Changes changes{.assistantName = assistant.isEmpty() ? QStringLiteral("Lumora") : assistant,
                                    .streamerName = context.streamerName.trimmed(),
                                    .gameTitle = context.gameTitle.trimmed()};
    co_await updateSummarySettings(changes);
}

QCoro::Task<void> DesktopCoreController::setSummaryLanguageCode(QString languageCode)
{
    const LifetimeToken alive = _lifetime.token();
    const SummarySettings::Changes changes{.languageCode = languageCode};
    co_await updateSummarySettings(changes);
    // The voices on offer depend on the language, so the chosen voice may no longer fit after this
    // change and is checked once the new language is set.
    if (alive)
        co_await ensureValidSummaryVoice();
}

QCoro::Task<void> DesktopCoreController::setSummaryPersonality(QString personalityId)
{
    // An id that matches no personality is treated as none and does not raise an error.
    const std::optional<SummaryPersonality> chosen = fromName<SummaryPersonality>(personalityId);
    const SummarySettings::Changes changes{.personality = chosen.value_or(SummaryPersonality::none)};
    co_await updateSummarySettings(changes);
}

QCoro::Task<void> DesktopCoreController::setSummaryCustomInstruction(QString instruction)
{
    // Trimming comes before the cut, so outer spaces do not use up the limit: 10 leading spaces
    // and 195 letters keep all 195 letters. The limit counts UTF-16 units, as QString does, so an
    // emoji outside the basic plane takes two.
    const SummarySettings::Changes changes{.customInstruction = instruction.trimmed().left(200)};
    co_await updateSummarySettings(changes);
}

QCoro::Task<void> DesktopCoreController::setSummarySpoilerProtectionEnabled(bool enabled)
{
    const SummarySettings::Changes changes{.spoilerProtectionEnabled = enabled};
    co_await updateSummarySettings(changes);
}

QCoro::Task<void> DesktopCoreController::setSummaryExcludeWidgetDisabledUsers(bool exclude)
{
    const SummarySettings::Changes changes{.excludeWidgetDisabledUsers = exclude};
    co_await updateSummarySettings(changes);
}

QCoro::Task<void> DesktopCoreController::setSummaryAddResultToChat(bool add)
{
    const SummarySettings::Changes changes{.addResultToChat = add};
    co_await updateSummarySettings(changes);
}

QCoro::Task<void> DesktopCoreController::setSummaryVoiceEnabled(bool enabled)
{
    const LifetimeToken alive = _lifetime.token();
    const SummarySettings::Changes changes{.voiceEnabled = enabled};
    co_await updateSummarySettings(changes);
    // The voice controller is told after the update has been awaited, so that it meets the new
    // setting and not the old one.
    if (alive && !_disposed)
        co_await summaryVoiceController().settingsChanged();
}

// --- Summary voice ---------------------------------------------------------------------

std::optional<QString> DesktopCoreController::summaryVoiceId() const { return _parts->summary->settings().voiceId(); }

QString DesktopCoreController::summaryVoiceProviderId() const { return summaryVoiceProviderIdFor(summaryVoiceId()); }

QString DesktopCoreController::effectiveSummaryLanguageCode() const
{
    // The leading :: picks the free function. Without it the name would resolve to this member,
    // which takes no arguments, and the call would not compile. The two members below do the same.
    return ::effectiveSummaryLanguageCode(_parts->summary->settings().languageCode(), _applicationLanguageCode);
}

QList<SummaryVoiceOption> DesktopCoreController::summaryVoiceOptions() const
{
    const TtsVoiceCatalogController &catalog = ttsVoiceCatalog();
    // Gathers what the choice depends on: the catalog's voices and tiers, whether a Gemini key is
    // held, and the fetched Gemini voices. The key itself is not passed on.
    const SummaryVoiceSources sources{catalog.voices(), catalog.tiers(), _geminiApiKey.has_value(), _geminiVoices};
    return ::summaryVoiceOptions(effectiveSummaryLanguageCode(), sources);
}

QString DesktopCoreController::summaryVoiceLabel(const QString &voiceId) const
{
    return ::summaryVoiceLabel(voiceId, summaryVoiceOptions(), ttsVoiceCatalog().voices());
}

QCoro::Task<void> DesktopCoreController::setSummaryVoice(QString voiceId)
{
    // The selection helper decides against the voices on offer now. An empty answer means the
    // choice is not taken, and neither settings nor voice controller are touched.
    const std::optional<QString> chosen = _summaryVoiceSelection.chooseVoice(voiceId, summaryVoiceOptions());
    if (!chosen)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const SummarySettings::Changes changes{.voiceId = chosen};
    co_await updateSummarySettings(changes);
    if (alive && !_disposed)
        co_await summaryVoiceController().settingsChanged();
}

QCoro::Task<void> DesktopCoreController::setSummaryVoiceProvider(QString providerId)
{
    // The switch can ask for two separate things, storing a voice and refreshing the Gemini
    // voices. Either may be absent, so they are handled one after the other and a switch can leave
    // the stored voice as it is.
    const SummaryVoiceSelection::ProviderSwitch change = _summaryVoiceSelection.switchProvider(
        providerId, summaryVoiceId(), summaryVoiceOptions(), _geminiApiKey.has_value());
    if (change.voiceToStore) {
        const LifetimeToken alive = _lifetime.token();
        const SummarySettings::Changes changes{.voiceId = change.voiceToStore};
        co_await updateSummarySettings(changes);
        // Leaving here also skips the refresh below, which would otherwise start work on a
        // controller that is gone or shut down.
        if (!alive || _disposed)
            co_return;
        co_await summaryVoiceController().settingsChanged();
        if (!alive || _disposed)
            co_return;
    }
    if (change.refreshGeminiVoices)
        startDetached(refreshGeminiVoices(false));
}

QCoro::Task<void> DesktopCoreController::ensureValidSummaryVoice()
{
    // setSummaryLanguageCode tests just the lifetime token before calling, so a shutdown during
    // its await is caught here.
    if (_disposed)
        co_return;
    // The two layers mean different things. An empty outer optional says the current voice can
    // stay; an outer value with an empty inner one says the repair is to have no voice.
    const std::optional<std::optional<QString>> repaired = SummaryVoiceSelection::repairedVoice(
        summaryVoiceId(), summaryVoiceOptions(), ttsVoiceCatalog().status(), _geminiApiKey.has_value());
    if (!repaired)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Takes off the outer layer alone, so a repair to no voice is passed on as an empty voice id.
    const SummarySettings::Changes changes{.voiceId = *repaired};
    co_await updateSummarySettings(changes);
    if (alive && !_disposed)
        co_await summaryVoiceController().settingsChanged();
}

// --- Global hotkeys -------------------------------------------------------------------

QList<DesktopCoreController::GlobalHotkeyRow> DesktopCoreController::globalHotkeys() const
{
    const LumoraHotkeyController &engine = hotkeys();
    const Translator *translator = _environment.translator;
    // Without a translator the translation key itself is shown, so a row still has text.
    const auto translated = [translator](const QString &key) { return translator ? translator->text(key) : key; };
    QList<GlobalHotkeyRow> rows;
    // There is one row for each action of the enum, so an action added there appears in the list
    // without a change here. A failed registration is carried in the row's error and does not
    // remove the row.
    for (const LumoraHotkeyAction action : enumValues<LumoraHotkeyAction>())
        rows.append({.description = translated(lumoraHotkeyActionDescriptionKey(action)),
                     .error = engine.registrationErrorFor(action),
                     .id = lumoraHotkeyActionId(action),
                     .label = translated(lumoraHotkeyActionLabelKey(action)),
                     .registered = engine.isRegistered(action),
                     .shortcut = engine.bindingFor(action).displayLabel()});
    return rows;
}

QCoro::Task<std::optional<QString>> DesktopCoreController::setGlobalHotkey(QString actionId, GlobalHotkeyKeys keys)
{
    const std::optional<LumoraHotkeyAction> action = lumoraHotkeyActionFromId(actionId);
    // The answer is the reason for a refusal, and an empty optional means the binding was
    // accepted. An unknown id is refused before the hotkey controller is asked.
    if (!action)
        co_return QStringLiteral("Unknown hotkey action.");
    // The modifiers are gathered in a fixed order, whatever order the keys were pressed in:
    // control and shift held together give control, shift.
    QList<LumoraHotkeyModifier> modifiers;
    if (keys.control)
        modifiers << LumoraHotkeyModifier::control;
    if (keys.alt)
        modifiers << LumoraHotkeyModifier::alt;
    if (keys.shift)
        modifiers << LumoraHotkeyModifier::shift;
    if (keys.meta)
        modifiers << LumoraHotkeyModifier::meta;
    const LumoraHotkeyBinding binding(keys.keyCode, keys.keyLabel, modifiers);
    const std::optional<QString> refusal = co_await hotkeys().setBinding(*action, binding);
    co_return refusal;
}

QCoro::Task<void> DesktopCoreController::beginGlobalHotkeyRecording(QString actionId)
{
    // An id that names no action starts no recording and reports nothing, unlike setGlobalHotkey,
    // which answers with a text.
    if (const std::optional<LumoraHotkeyAction> action = lumoraHotkeyActionFromId(actionId))
        co_await hotkeys().beginRecording(*action);
}

QCoro::Task<void> DesktopCoreController::cancelGlobalHotkeyRecording() { co_await hotkeys().cancelRecording(); }

std::optional<QString> DesktopCoreController::recordingGlobalHotkeyActionId() const
{
    // Empty while no action is being recorded; otherwise the action is turned back into the id
    // that beginGlobalHotkeyRecording accepts.
    const std::optional<LumoraHotkeyAction> action = hotkeys().recordingAction();
    return action ? std::optional<QString>(lumoraHotkeyActionId(*action)) : std::nullopt;
}

std::optional<QString> DesktopCoreController::globalHotkeyError() const { return hotkeys().lastError(); }

QCoro::Task<void> DesktopCoreController::resetGlobalHotkeys() { co_await hotkeys().resetToDefaults(); }

QCoro::Task<void> DesktopCoreController::refreshGlobalHotkeys() { co_await hotkeys().refreshRegistrations(); }
