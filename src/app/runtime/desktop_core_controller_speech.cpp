// The controller's speech members: the chat speech queue, the provider, hosted
// and installed voices, the text rules and the audio output.

#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/desktop_core_wiring.h"
#include "app/runtime/revision_notifier.h"
#include "app/runtime/serialized_tts_playback.h"
#include "app/runtime/summary_voice_controller.h"
#include "app/runtime/tts_voice_preview.h"
#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "core/common/well_formed_unicode.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/tts/application/tts_audio_output_controller.h"
#include "features/tts/application/tts_controller.h"
#include "features/tts/application/tts_voice_catalog_controller.h"
#include "features/tts/data/tts_text_settings_store.h"
#include "features/tts/data/windows_sapi_tts_provider.h"
#include "features/tts/domain/tts_provider_ids.h"

#include <QRegularExpression>
#include <QProcess>

#include <algorithm>

namespace {

// A voice label: the short name, its region when another voice of the list
// shares the name ("GB" is written "UK"), and its tier when tiers are shown.
QList<std::pair<QString, QString>> speechVoiceOptionRecords(const QList<VoiceDescriptor> &voices,
                                                            const TtsVoiceCatalogController &catalog, bool showTiers)
{
    // Names are counted over the whole list before any label is built, so the first of two voices
    // that share a name gets its region as well. With "Emma" listed for GB and for US, the count
    // is 2 and the labels become "Emma · UK" and "Emma · US"; a single "Emma" stays "Emma".
    QHash<QString, int> nameCounts;
    for (const VoiceDescriptor &voice : voices)
        ++nameCounts[voice.shortName()];
    QList<std::pair<QString, QString>> options;
    for (const VoiceDescriptor &voice : voices) {
        QString label = voice.shortName();
        // The region is optional: when it is missing or empty the label stays the bare name, even
        // if another voice shares it. The id in the record, not the label, therefore has to
        // identify the voice.
        if (nameCounts.value(voice.shortName()) > 1 && voice.regionCode() && !voice.regionCode()->isEmpty())
            label += QStringLiteral(" · ") +
                     (*voice.regionCode() == QStringLiteral("GB") ? QStringLiteral("UK") : *voice.regionCode());
        if (showTiers) {
            // A tier the catalog does not know is shown by its raw id, so the label still tells
            // the tiers apart.
            const std::optional<TtsVoiceTier> tier = catalog.tierById(voice.tierId());
            label += QStringLiteral(" · ") + (tier ? tier->label : voice.tierId());
        }
        options.append({voice.id(), label});
    }
    return options;
}

} // namespace

// --- Speech --------------------------------------------------------------------

bool DesktopCoreController::TtsSettingsUiState::operator==(const TtsSettingsUiState &other) const
{
    // Each field that captureTtsSettingsUiState fills is compared here. A field added to the state
    // must be added to this test too, or two states that differ in it alone count as equal.
    return enabled == other.enabled && speakModerationEvents == other.speakModerationEvents &&
           textSettings == other.textSettings;
}

// Can run before the speech controller exists: each value then falls back to speech off,
// moderation events not spoken and default text rules, instead of reading through a null pointer.
DesktopCoreController::TtsSettingsUiState DesktopCoreController::captureTtsSettingsUiState() const
{
    return {_wiring->speech ? _wiring->speech->snapshot().enabled : false,
            _wiring->speech ? _wiring->speech->speakModerationEvents() : false,
            _wiring->speech ? _wiring->speech->textSettings() : TtsTextSettings()};
}

// Unlike captureTtsSettingsUiState, this accessor and the members below need the wiring to be
// built already: they dereference it without a null test.
TtsController &DesktopCoreController::ttsController() const { return *_wiring->speech; }
TtsVoiceCatalogController &DesktopCoreController::ttsVoiceCatalog() const { return *_wiring->voiceCatalog; }

TtsSnapshot DesktopCoreController::ttsSnapshot() const { return _wiring->speech->snapshot(); }

QString DesktopCoreController::globalTtsProviderId() const
{
    // A provider id counts as the user's choice when the explicit flag is set. Without the flag
    // the stored id is ignored and "lumora-standard" is used, whatever the preferences hold.
    const TtsProviderPreferences &preferences = _wiring->voiceCatalog->preferences();
    return preferences.providerSelectionExplicit() ? preferences.globalProviderId()
                                                   : QStringLiteral("lumora-standard");
}

bool DesktopCoreController::shouldPromptForMainTtsSetup() const
{
    return !_wiring->voiceCatalog->preferences().mainTtsSetupPromptShown();
}

QCoro::Task<void> DesktopCoreController::markMainTtsSetupPromptShown()
{
    co_await _wiring->voiceCatalog->markMainTtsSetupPromptShown();
}

// The arguments are taken by value, as in the other coroutines here: a coroutine keeps its own
// copy of them in its frame, while a reference could outlive the caller's string. Nothing is
// awaited; the append is done by the time the task ends.
QCoro::Task<void> DesktopCoreController::appendToNote(QString noteId, QString text)
{
    _parts->notes->append(noteId, text);
    co_return;
}

QString DesktopCoreController::speechLanguagePrimary() const
{
    // With no language chosen, "en" stands in. The region or script after the first "-" or "_" is
    // dropped and the rest lowered: "pt-BR" gives "pt" and "zh_Hans" gives "zh".
    const QString code = _wiring->voiceCatalog->preferences().globalLanguageCode().value_or(QStringLiteral("en"));
    return code.split(QRegularExpression(QStringLiteral("[-_]"))).value(0).toLower();
}

// Filters the last scan kept in _windowsVoices, so the list is empty until refreshWindowsTtsVoices
// has loaded voices. Both sides are cut to the primary language: with "en-US" chosen, an "en-GB"
// voice is offered too.
QList<WindowsSapiVoice> DesktopCoreController::windowsTtsVoicesForLanguage() const
{
    const QString language = speechLanguagePrimary();
    QList<WindowsSapiVoice> voices;
    for (const WindowsSapiVoice &voice : _windowsVoices)
        if (voice.locale.split(QRegularExpression(QStringLiteral("[-_]"))).value(0).toLower() == language)
            voices << voice;
    return voices;
}

// Tries the requested voice, then the saved one, then the first installed voice of the current
// language. nullopt comes back when that language has no installed voice at all, so a caller that
// gets an id can rely on it being in windowsTtsVoicesForLanguage.
std::optional<QString> DesktopCoreController::resolveWindowsTtsVoice(const std::optional<QString> &requested) const
{
    const QList<WindowsSapiVoice> voices = windowsTtsVoicesForLanguage();
    if (voices.isEmpty())
        return std::nullopt;
    // Makes names comparable when they differ in case, outer spaces or a trailing " Desktop". The
    // 8 characters cut are the space and the word: "Microsoft Zira Desktop" and "microsoft zira"
    // both give "microsoft zira".
    const auto baseName = [](QString name) {
        name = name.trimmed();
        if (name.endsWith(QStringLiteral(" Desktop"), Qt::CaseInsensitive))
            name.chop(8);
        return name.toLower();
    };
    // The order of this list is the priority. A candidate that is blank or matches nothing falls
    // through to the next, so a per-user voice that has been uninstalled yields to the saved one.
    for (const std::optional<QString> &candidate : {requested, _wiring->voiceCatalog->preferences().windowsVoiceId()}) {
        if (!candidate || candidate->trimmed().isEmpty())
            continue;
        // The exact id is tried over all voices before the looser match by name, so a name match
        // cannot win over the voice that was really asked for.
        for (const WindowsSapiVoice &voice : voices)
            if (voice.id == *candidate)
                return voice.id;
        // An id of the form "windows:" plus a name is matched by that name; mid(8) skips the 8
        // characters of the prefix. "windows:Microsoft David" therefore finds an installed
        // "Microsoft David Desktop", and the id returned is the installed voice's own.
        if (candidate->startsWith(QStringLiteral("windows:"))) {
            const QString wanted = baseName(candidate->mid(8));
            for (const WindowsSapiVoice &voice : voices)
                if (baseName(voice.name) == wanted)
                    return voice.id;
        }
    }
    return voices.first().id;
}

// The voice for one chatter. Gemini uses a single chat voice, so a per-user override has no effect
// there; the other providers pass the override on and settle the fallback in their own resolver.
std::optional<QString> DesktopCoreController::voiceFor(const PlatformUser &user) const
{
    const QString provider = globalTtsProviderId();
    if (provider == QStringLiteral("gemini"))
        return _geminiSettings.chatVoiceId();
    if (provider == QStringLiteral("windows"))
        return resolveWindowsTtsVoice(ttsVoiceOverrideFor(user));
    return _wiring->voiceCatalog->resolveEffectiveVoice(ttsVoiceOverrideFor(user));
}

// Follows the same choice by provider as voiceFor, but with no user and so no override. An empty
// Gemini voice id becomes nullopt, so that "no voice chosen" reads the same for each provider.
std::optional<QString> DesktopCoreController::previewVoice() const
{
    const QString provider = globalTtsProviderId();
    if (provider == QStringLiteral("gemini")) {
        const QString voice = _geminiSettings.chatVoiceId();
        return voice.isEmpty() ? std::nullopt : std::optional<QString>(voice);
    }
    if (provider == QStringLiteral("windows"))
        return resolveWindowsTtsVoice(std::nullopt);
    return _wiring->voiceCatalog->resolveEffectiveVoice(std::nullopt);
}

QCoro::Task<void> DesktopCoreController::previewGlobalTtsVoice(QString phrase)
{
    // shutdown sets _disposed before it reaches the voice preview, so a preview asked for during
    // the shutdown's waits does not start on a player that is being closed.
    if (_disposed)
        co_return;
    QCoro::Task<void> previewing = _wiring->voicePreview->preview(std::move(phrase));
    co_await std::move(previewing);
}

QCoro::Task<void> DesktopCoreController::stopTtsVoicePreview()
{
    // Once _disposed is set there is nothing to stop from here: the shutdown cancels a running
    // preview itself.
    if (_disposed)
        co_return;
    QCoro::Task<void> stopping = _wiring->voicePreview->stop();
    co_await std::move(stopping);
}

bool DesktopCoreController::ttsVoicePreviewPlaying() const
{
    return _wiring->voicePreview->isPlaying();
}

std::optional<QString> DesktopCoreController::ttsVoicePreviewError() const
{
    return _wiring->voicePreview->error();
}

// Scans the installed voices, with at most one scan at a time. _windowsTtsVoicesInFlight marks the
// running scan and is what later callers wait on. A failure ends up in _windowsTtsError rather
// than being thrown, and the voices of the last good scan are kept.
QCoro::Task<void> DesktopCoreController::refreshWindowsTtsVoices()
{
    // A second caller (a refresh button pressed during the start-up load)
    // waits for the load already running instead of starting another.
    if (_windowsTtsVoicesInFlight) {
        // A copy of the pointer, because the member is reset when the scan ends and the controller
        // may be deleted during the wait. After the wait no member is touched.
        const std::shared_ptr<Completion> running = _windowsTtsVoicesInFlight;
        co_await running->wait();
        co_return;
    }
    if (_disposed)
        co_return;
    // Taken before the first wait: the token tells afterwards whether the controller still exists.
    // It is a local, so it can be tested when the members no longer can.
    const LifetimeToken alive = _lifetime.token();
    // Shared between this frame, the member and each waiter, so it stays valid for whichever of
    // them ends last.
    auto inFlight = std::make_shared<Completion>();
    _windowsTtsVoicesInFlight = inFlight;
    // The panels show the scan at once, without the last failure.
    _windowsTtsVoicesLoading = true;
    _windowsTtsError.reset();
    // Panels are told now so that they can show the loading state; the bump at the end replaces it
    // with the result.
    bump(*_ttsSettingsRevision);
    bool loaded = false;
    try {
        QList<WindowsSapiVoice> voices = co_await _wiring->windowsProvider->listVoices();
        // The result is stored if the controller outlived the scan. On deletion the list is
        // dropped with this frame.
        if (alive) {
            _windowsVoices = std::move(voices);
            loaded = true;
        }
    } catch (...) {
        if (alive)
            _windowsTtsError = failureMessage(std::current_exception());
    }
    // Completed before the lifetime test and after success and failure alike. If it came after the
    // early return, callers waiting on a scan whose controller was deleted would wait forever.
    inFlight->complete();
    if (!alive)
        co_return;
    // Cleared even when the controller is disposed but still alive, so the loading state matches
    // the ended scan. The steps that reach speech and the panels come after the _disposed test.
    _windowsTtsVoicesInFlight.reset();
    _windowsTtsVoicesLoading = false;
    if (_disposed)
        co_return;
    // After a failed scan the voices are unchanged, so requests already prepared need no new look.
    // The bump and the notice below still run, to show the error and end the loading state.
    if (loaded)
        _wiring->speech->refreshPreparedRequests();
    bump(*_ttsSettingsRevision);
    notify();
}

// A catalog change can alter which voice a request resolves to, so the prepared chat requests are
// refreshed first and the summary voice is checked next. That check is a coroutine and this
// handler is not, so it runs detached; both revisions are bumped without waiting for it.
void DesktopCoreController::handleCatalogChanged()
{
    if (_disposed)
        return;
    _wiring->speech->refreshPreparedRequests();
    startDetached(ensureValidSummaryVoice());
    relayUpdate();
    bump(*_ttsSettingsRevision);
    bump(*_summaryRuntimeRevision);
    notify();
}

// The message is shown and passed to the voice preview whichever provider is chosen, but chat
// speech is switched off just when it uses the standard voices. A user on Gemini or the installed
// voices keeps hearing chat.
void DesktopCoreController::handleTtsTemporarilyUnavailable()
{
    if (_disposed)
        return;
    const QString text = QStringLiteral("Standard TTS is temporarily unavailable. Please try again later.");
    _statusMessage = text;
    _wiring->voicePreview->noteTemporarilyUnavailable(text);
    if (globalTtsProviderId() == QStringLiteral("lumora-standard") && _wiring->speech->snapshot().enabled)
        startDetached(_wiring->speech->setEnabled(false));
    bump(*_ttsSettingsRevision);
    notify();
}

QCoro::Task<void> DesktopCoreController::setTtsEnabled(bool enabled)
{
    // Turning speech on with Gemini needs a key; without one the request ends in a status message
    // and speech keeps its state. Turning it off passes this test whatever the key is.
    if (enabled && globalTtsProviderId() == QStringLiteral("gemini") && !_geminiApiKey) {
        _statusMessage = QStringLiteral("Connect Gemini in TTS settings before enabling chat speech.");
        notify();
        co_return;
    }
    co_await _wiring->speech->setEnabled(enabled);
}

// Clears the summary voice first, then the chat queue. The controller may be deleted during the
// first wait, hence the token: _wiring must not be read again unless it is still alive.
QCoro::Task<void> DesktopCoreController::clearTtsQueue()
{
    const LifetimeToken alive = _lifetime.token();
    co_await _wiring->summaryVoice->clear();
    if (!alive)
        co_return;
    co_await _wiring->speech->clear();
}

QCoro::Task<void> DesktopCoreController::skipCurrentTts()
{
    // The chat snapshot and the summary's speaking state decide together which of the two is
    // skipped. One call skips one of them, so pressing skip during a summary does not also drop a
    // chat message.
    if (speechSkipTakesSummary(_wiring->speech->snapshot(), _wiring->summaryVoice->isSpeaking())) {
        co_await _wiring->summaryVoice->skipCurrent();
        co_return;
    }
    co_await _wiring->speech->skipCurrent();
}

// Builds id and label pairs for the voice picker. Installed voices are narrowed to the current
// language and shown by their full name; any other provider takes the catalog path, with short
// names made distinct.
QList<std::pair<QString, QString>> DesktopCoreController::ttsVoiceOptions() const
{
    QList<std::pair<QString, QString>> options;
    if (globalTtsProviderId() == QStringLiteral("windows")) {
        for (const WindowsSapiVoice &voice : windowsTtsVoicesForLanguage())
            options.append({voice.id, voice.name});
        return options;
    }
    const TtsVoiceCatalogController &catalog = *_wiring->voiceCatalog;
    // A tier is added to the labels once there are two or more to choose from; with one tier it
    // would repeat the same word on each line.
    const bool severalTiers = catalog.selectableTiers().size() > 1;
    const QList<VoiceDescriptor> voices = catalog.filteredVoices();
    QHash<QString, int> shortNameCounts;
    // Only the filtered voices are counted: a voice hidden by the filter does not force a region
    // onto the one that is shown.
    for (const VoiceDescriptor &voice : voices)
        ++shortNameCounts[voice.shortName()];
    for (const VoiceDescriptor &voice : voices) {
        // The short name; its region when the name is shared ("GB" reads
        // "UK"); the tier when there is a choice of tiers.
        QString label = voice.shortName();
        const std::optional<QString> region = voice.regionCode();
        if (shortNameCounts.value(voice.shortName()) > 1 && region && !region->isEmpty())
            label += QStringLiteral(" · ") + (*region == QStringLiteral("GB") ? QStringLiteral("UK") : *region);
        if (severalTiers) {
            const std::optional<TtsVoiceTier> tier = catalog.tierById(voice.tierId());
            label += QStringLiteral(" · ") + (tier ? tier->label : voice.tierId());
        }
        options.append({voice.id(), label});
    }
    return options;
}

// Finds a label for a stored id, which may belong to a provider or language that is not the
// current one. Three places are tried in turn: installed voices, current options, whole catalog.
QString DesktopCoreController::ttsVoiceLabel(const QString &voiceId) const
{
    // Searches all installed voices, not just those of the current language, so a voice saved
    // under another language still shows its name.
    for (const WindowsSapiVoice &voice : _windowsVoices)
        if (voice.id == voiceId)
            return voice.name;
    for (const auto &[id, label] : ttsVoiceOptions())
        if (id == voiceId)
            return label;
    // Reached when the voice cannot be picked at present. A voice the catalog still knows shows
    // its short name, an unknown one its raw id, and both get the suffix.
    const std::optional<VoiceDescriptor> known = _wiring->voiceCatalog->voiceById(voiceId);
    return (known ? known->shortName() : voiceId) + QStringLiteral(" (unavailable)");
}

// For installed voices this is the voice that would really speak, after the fallbacks of
// resolveWindowsTtsVoice; otherwise it is the saved id as it stands, which may be unset.
std::optional<QString> DesktopCoreController::globalTtsVoiceId() const
{
    if (globalTtsProviderId() == QStringLiteral("windows"))
        return resolveWindowsTtsVoice(std::nullopt);
    return _wiring->voiceCatalog->preferences().globalVoiceId();
}

// --- Provider, voices, tiers and language --------------------------------------

QCoro::Task<void> DesktopCoreController::setGlobalTtsProvider(QString providerId)
{
    // Without a key Gemini cannot be selected: the call ends with the old provider in place and no
    // message.
    if (providerId == tts_provider_ids::gemini() && !_geminiApiKey)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    co_await ttsVoiceCatalog().selectProvider(providerId);
    // The order matters: _disposed is a member, so it may be read only once the token has shown
    // that the controller still exists. The setters below use the same pair of tests.
    if (!alive || _disposed)
        co_return;
    ttsController().refreshPreparedRequests();
    bump(*_ttsSettingsRevision);
    notify();
}

QList<std::pair<QString, QString>> DesktopCoreController::ttsSelectedTierVoiceOptions() const
{
    // Tiers are left out of these labels because the voices all come from the one tier.
    const std::optional<QString> tier = globalTtsVoiceTierId();
    if (!tier)
        return {};
    const TtsVoiceCatalogController &catalog = ttsVoiceCatalog();
    return speechVoiceOptionRecords(catalog.voicesForTier(*tier), catalog, false);
}

QCoro::Task<void> DesktopCoreController::setGlobalTtsVoice(QString voiceId)
{
    // With installed voices chosen the id belongs to another list, so it goes to
    // setWindowsTtsVoice, which checks it against that list and saves it separately.
    if (globalTtsProviderId() == tts_provider_ids::windows()) {
        co_await setWindowsTtsVoice(voiceId);
        co_return;
    }
    const LifetimeToken alive = _lifetime.token();
    co_await ttsVoiceCatalog().selectVoice(voiceId);
    if (alive && !_disposed)
        ttsController().refreshPreparedRequests();
}

// The tier is derived from the global voice rather than stored here. If the catalog does not know
// that voice, the first selectable tier is used; nullopt means that there are no selectable tiers
// either.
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

// Also gives nullopt when the global voice's tier is not among the selectable ones, so the picker
// shows no selection rather than a tier that cannot be chosen.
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
    co_await ttsVoiceCatalog().selectTier(tierId);
    if (alive && !_disposed)
        ttsController().refreshPreparedRequests();
}

std::optional<QString> DesktopCoreController::globalTtsLanguageCode() const
{
    return ttsVoiceCatalog().preferences().globalLanguageCode();
}

// The language also decides which installed voices are offered, through speechLanguagePrimary, so
// requests already prepared are refreshed once it has been selected.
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
    // An id that is not installed for the current language is ignored, so the saved voice stays as
    // it was. An empty list refuses every id.
    if (std::none_of(voices.begin(), voices.end(), [&](const WindowsSapiVoice &voice) { return voice.id == voiceId; }))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    co_await ttsVoiceCatalog().selectWindowsVoice(voiceId);
    if (alive && !_disposed)
        ttsController().refreshPreparedRequests();
}

int DesktopCoreController::windowsTtsRate() const { return ttsVoiceCatalog().preferences().windowsRate(); }

QCoro::Task<void> DesktopCoreController::setWindowsTtsRate(int rate) { co_await ttsVoiceCatalog().selectWindowsRate(rate); }

// Opens the speech page of the Windows settings by handing its ms-settings address to Explorer.
// Failures do not reach the caller: they are put in _windowsTtsError, the same text the voice scan
// uses, so the next scan clears them.
QCoro::Task<void> DesktopCoreController::openWindowsSpeechSettings()
{
    const QString program = QStringLiteral("explorer.exe");
    const QStringList arguments{QStringLiteral("ms-settings:speech")};
    try {
        // When the environment supplies a way to start processes it is used on every platform,
        // ahead of the platform test below.
        if (_environment.startProcess) {
            _environment.startProcess(program, arguments);
        } else {
#ifdef Q_OS_WIN
            // startDetached reports failure by returning false. It is turned into an exception so
            // that this case and a throwing startProcess share the one handler below.
            if (!QProcess::startDetached(program, arguments))
                throw StateError(QStringLiteral("%1 could not be started.").arg(program));
#else
            // Only Windows has these settings; say so rather than fail on a
            // program that is not there.
            _windowsTtsError = QStringLiteral("Could not open Windows speech settings: ") +
                               speechSettingsUnavailableText();
            bump(*_ttsSettingsRevision);
            co_return;
#endif
        }
    } catch (...) {
        _windowsTtsError = QStringLiteral("Could not open Windows speech settings: ") +
                           exceptionText(std::current_exception());
        bump(*_ttsSettingsRevision);
    }
    co_return;
}

// --- Text settings -----------------------------------------------------------------

QString DesktopCoreController::ttsTemplate() const { return ttsController().textSettings().templateText(); }
// Like the other getters of this section, it reads the speech controller's current rules and keeps
// no copy here, so a change made by updateTtsTextSettings shows at once.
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
    // A template of nothing but spaces would leave nothing to speak, so it becomes the default.
    // Any other text is stored as typed: the trim is for the test and does not alter it.
    updateTtsTextSettings(
        {.templateText = templateText.trimmed().isEmpty() ? TtsTextSettings::defaultTemplate() : templateText});
}
void DesktopCoreController::setTtsSkipTemplateForConsecutiveUser(bool skip)
{
    // Each of these setters names the one rule it changes; updateTtsTextSettings merges it into
    // the current rules and does the saving.
    updateTtsTextSettings({.skipTemplateForConsecutiveUser = skip});
}
void DesktopCoreController::setTtsCollapseRepeatedLetters(bool collapse)
{
    updateTtsTextSettings({.collapseRepeatedLetters = collapse});
}
void DesktopCoreController::setTtsMaxRepeatedLetters(int count)
{
    // A count outside the limits is moved to the nearest one instead of being refused, so the
    // panel should read the value back after setting it.
    updateTtsTextSettings({.maxRepeatedLetters = std::clamp(count, TtsTextSettings::minRepeatedLetters,
                                                            TtsTextSettings::maxRepeatedLettersLimit)});
}
void DesktopCoreController::setTtsNormalizePunctuation(bool normalize)
{
    updateTtsTextSettings({.normalizePunctuation = normalize});
}
void DesktopCoreController::setTtsMaxPunctuationRunLength(int length)
{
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
// Passes a complete settings object and so picks the second overload below: the template and every
// other rule go back to their defaults together.
void DesktopCoreController::resetTtsTextSettings() { updateTtsTextSettings(TtsTextSettings()); }

void DesktopCoreController::updateTtsTextSettings(const TtsTextSettings::Changes &changes)
{
    updateTtsTextSettings(ttsController().textSettings().copyWith(changes));
}

// The one place where text rules are applied and saved; the setters above all end here. The speech
// controller gets the new rules at once, while the write to disk follows in the queue.
void DesktopCoreController::updateTtsTextSettings(const TtsTextSettings &settings)
{
    // Setting a value it already has ends here, without a write or a redraw of the panels.
    if (settings == ttsController().textSettings())
        return;
    ttsController().setTextSettings(settings);
    // The queued write captures the store and a copy of the rules, not the controller, so each
    // write saves the state it was made for even if the rules change again before it runs. The
    // store belongs to _parts and must outlive the queue; the shutdown awaits
    // _ttsSettingsWrites->finish() for this.
    TtsTextSettingsStore *store = _parts->speechTextStore.get();
    _ttsSettingsWrites->add([store, settings] { return store->write(settings); });
    // The summary voice speaks with these rules too.
    bump(*_summaryRuntimeRevision);
}

void DesktopCoreController::setSpeakModerationEvents(bool speak)
{
    // The comparison is with the saved chat settings, not with the speech controller. Both are
    // then updated: the first call changes what is spoken now, the second the stored choice.
    if (speak == _chatBehaviorSettings.speakModerationEvents())
        return;
    ttsController().setSpeakModerationEvents(speak);
    updateChatBehaviorSettings({.speakModerationEvents = speak});
}

// Shows how a message would be spoken with a template that is still being edited. The template is
// laid over a copy of the current rules, so nothing is applied or saved.
TtsTextPreview DesktopCoreController::previewTtsText(StreamPlatform platform, const QString &message,
                                                     const QString &templateText,
                                                     const std::optional<QString> &userName) const
{
    // Typed text can hold half of a surrogate pair; it is made well formed before the text rules
    // see it. The name below gets the same treatment.
    const QString text = ensureWellFormedUnicode(message);
    const QString givenName = userName ? userName->trimmed() : QString();
    // A missing name and one of only spaces are handled alike: both become "Debug " and the
    // platform's label.
    const QString name = ensureWellFormedUnicode(
        givenName.isEmpty() ? QStringLiteral("Debug ") + displayLabel(platform) : givenName);
    const TtsTextSettings settings = ttsController().textSettings().copyWith(
        {.templateText = templateText.trimmed().isEmpty() ? TtsTextSettings::defaultTemplate() : templateText});
    // A made-up viewer whose id depends on the platform alone, so the same platform gives the same
    // id whatever name is typed.
    const PlatformUser viewer(platform, QStringLiteral("lumora-debug-") + toName(platform) + QStringLiteral("-chat"),
                              name, std::nullopt, {PlatformUserRole::viewer});
    return ttsController().previewText(ChatMessagePayload(text), settings, viewer);
}

// --- Audio output -------------------------------------------------------------------

TtsAudioOutputController &DesktopCoreController::ttsAudioOutput() const { return *_parts->speechOutput; }

// The saved device is offered even when it is not connected, so the picker can still show the
// current choice. With "Headset" saved and absent from a list that has been read, the last entry
// is "Headset (unavailable)"; before the list is read it is plain "Headset".
QList<std::pair<QString, QString>> DesktopCoreController::ttsAudioOutputOptions() const
{
    const TtsAudioOutputController &output = ttsAudioOutput();
    QList<std::pair<QString, QString>> options;
    bool storedOffered = false;
    const QString stored = output.preferences().selectedDeviceId();
    for (const TtsAudioOutputDevice &device : output.devices()) {
        options.append({device.id, device.label});
        // Stays true once the saved device has been seen, so it is not added a second time after
        // the loop.
        storedOffered = storedOffered || device.id == stored;
    }
    // Before the devices are read the saved one is offered as it is, not as missing.
    if (!storedOffered && output.devicesKnown())
        options.append({stored, output.preferences().selectedDeviceLabel() + QStringLiteral(" (unavailable)")});
    else if (!storedOffered)
        options.append({stored, output.preferences().selectedDeviceLabel()});
    return options;
}

std::shared_ptr<void> DesktopCoreController::watchTtsAudioOutputDevices() { return ttsAudioOutput().watchDevices(); }

// The saved choice, which can differ from the device in use: ttsAudioOutputFallbackActive reports
// the fallback separately.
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

// The volume goes to the output controller as given; unlike the repeat counts above, it gets no
// clamp here.
QCoro::Task<void> DesktopCoreController::setTtsChatVolume(double volume)
{
    co_await ttsAudioOutput().selectVolume(volume);
}
