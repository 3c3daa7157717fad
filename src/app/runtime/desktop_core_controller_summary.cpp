// The controller's AI summary members: the summary's state, its settings and
// its own voice.

#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/desktop_core_wiring.h"
#include "app/runtime/summary_voice_controller.h"
#include "app/runtime/widget_stack.h"
#include "features/tts/application/tts_controller.h"
#include "features/widgets/application/widget_alert_queue_runtime.h"
#include "features/widgets/application/widget_runtime_core.h"
#include "ui/localization/lumora_localization.h"
#include "features/ai_summary/application/summary_controller.h"
#include "features/tts/application/tts_voice_catalog_controller.h"

#include <algorithm>

// --- Summary -------------------------------------------------------------------

bool DesktopCoreController::summaryEnabled() const { return _parts->summary->settings().enabled(); }

// Turns the trigger mode into the id that setSummaryTriggerMode() reads back. The two must agree
// on the word "interval", because any other word selects the message count mode there.
QString DesktopCoreController::summaryTriggerModeId() const
{
    return _parts->summary->settings().triggerMode() == SummaryTriggerMode::interval ? QStringLiteral("interval")
                                                                                     : QStringLiteral("message_count");
}

QString DesktopCoreController::summaryGenerationState() const
{
    return toName(_parts->summary->snapshot().state);
}

int DesktopCoreController::summaryMessageThreshold() const { return _parts->summary->settings().messageThreshold(); }
int DesktopCoreController::summaryIntervalMinutes() const { return _parts->summary->settings().intervalMinutes(); }
int DesktopCoreController::summaryCollectedMessages() const { return _parts->summary->snapshot().pendingCount; }

// Gives the share of the message threshold already collected, from 0 to 1, for the message count
// mode alone.
double DesktopCoreController::summaryProgress() const
{
    const SummarySettings &settings = _parts->summary->settings();
    // The interval mode has no message goal, so it reports 0. The threshold test also keeps the
    // division below from dividing by zero.
    if (settings.triggerMode() != SummaryTriggerMode::messageCount || settings.messageThreshold() <= 0)
        return 0;
    // The cast comes before the division because whole numbers would give 0 until the threshold is
    // reached. With 30 messages and a threshold of 40 the result is 0.75; with 50 messages the
    // quotient 1.25 is held at 1.
    return std::clamp(double(summaryCollectedMessages()) / settings.messageThreshold(), 0.0, 1.0);
}

std::optional<QString> DesktopCoreController::summaryError() const { return _parts->summary->snapshot().lastError; }

QString DesktopCoreController::summaryFallbackStreamerName() const { return _parts->summary->fallbackStreamerName(); }

QString DesktopCoreController::summaryInterfaceLanguageCode() const
{
    return _parts->summary->interfaceLanguageCode();
}

// Passes a new interface language to the summary and to the link placeholder. The language is
// stored first because applyLinkPlaceholder() takes no argument and reads it from the member. An
// unchanged code returns before any language asset is loaded again.
void DesktopCoreController::setInterfaceLanguageCode(const QString &languageCode)
{
    if (languageCode == _applicationLanguageCode)
        return;
    _applicationLanguageCode = languageCode;
    _parts->summary->setInterfaceLanguageCode(languageCode);
    applyLinkPlaceholder();
}

// Looks up the word that stands in for a link and hands it to speech and the widgets. It runs when
// the language changes, and once from create() right after the controller is constructed.
void DesktopCoreController::applyLinkPlaceholder()
{
    // A core made without a language keeps the placeholder the filters start with.
    if (_applicationLanguageCode.isEmpty())
        return;
    const QString key = QStringLiteral("ui.linkPlaceholder_5998b4");
    // A language asset without this key gives an empty string, and the fallback language is then
    // tried.
    QString placeholder = LumoraLocalization::loadAsset(_applicationLanguageCode).value(key);
    if (placeholder.isEmpty())
        placeholder = LumoraLocalization::loadAsset(QString::fromLatin1(LumoraLocalization::fallbackLanguage)).value(key);
    // With no text in either language, the consumers keep the placeholder they already have
    // instead of getting an empty one.
    if (placeholder.isEmpty())
        return;
    // Speech and widgets are tested separately, so one can get the placeholder while the other
    // does not exist.
    if (_wiring->speech)
        _wiring->speech->setUrlPlaceholder(placeholder);
    if (_parts->widgets) {
        _parts->widgets->runtimeCore().setLinkPlaceholder(placeholder);
        _parts->widgets->alertQueue().setLinkPlaceholder(placeholder);
    }
}

bool DesktopCoreController::summaryVoiceSpeaking() const { return summaryVoiceController().isSpeaking(); }

int DesktopCoreController::summaryVoiceQueueLength() const { return summaryVoiceController().queueLength(); }

std::optional<QString> DesktopCoreController::summaryVoiceError() const { return summaryVoiceController().error(); }

QCoro::Task<void> DesktopCoreController::generateSummaryNow() { co_await _parts->summary->generateNow(); }

QCoro::Task<void> DesktopCoreController::setSummaryEnabled(bool enabled)
{
    // The change set names one field and is applied to the settings as they stand now, so the
    // other settings are carried over.
    co_await _parts->summary->updateSettings(_parts->summary->settings().copyWith({.enabled = enabled}));
}

// --- Summary settings ----------------------------------------------------------------

QCoro::Task<void> DesktopCoreController::updateSummarySettings(SummarySettings::Changes changes)
{
    // The single-value setters below end here. The new settings are built from the current ones
    // before the first wait, so a change that has already taken effect in the summary is not
    // undone by the next one.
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
    // The model is itself optional, so an empty answer means either that there is no result yet or
    // that the result names no model. The text and the provider are wrapped because a result holds
    // them as plain values.
    return snapshot.lastResult ? snapshot.lastResult->model : std::nullopt;
}
std::optional<QString> DesktopCoreController::lastSummaryProvider() const
{
    const SummarySnapshot snapshot = _parts->summary->snapshot();
    return snapshot.lastResult ? std::optional<QString>(snapshot.lastResult->provider) : std::nullopt;
}

QCoro::Task<void> DesktopCoreController::setSummaryTriggerMode(QString modeId)
{
    // An unknown id is not refused: everything except "interval" selects the message count mode.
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
    const QString assistant = context.assistantName.trimmed();
    // A blank assistant name falls back to "Lumora", so "  Ann " is stored as "Ann" and "   " as
    // "Lumora". The streamer name and the game title are trimmed too, but may stay empty.
    const SummarySettings::Changes changes{.assistantName = assistant.isEmpty() ? QStringLiteral("Lumora") : assistant,
                                    .streamerName = context.streamerName.trimmed(),
                                    .gameTitle = context.gameTitle.trimmed()};
    co_await updateSummarySettings(changes);
}

QCoro::Task<void> DesktopCoreController::setSummaryLanguageCode(QString languageCode)
{
    // The token is taken before the first wait, because the controller can be destroyed while this
    // coroutine is suspended. Afterwards no member may be touched until the token has been tested.
    const LifetimeToken alive = _lifetime.token();
    const SummarySettings::Changes changes{.languageCode = languageCode};
    co_await updateSummarySettings(changes);
    // The voices on offer depend on the summary language, so the stored voice may no longer fit
    // after the change. The disposed flag is not tested here because ensureValidSummaryVoice()
    // does that first.
    if (alive)
        co_await ensureValidSummaryVoice();
}

QCoro::Task<void> DesktopCoreController::setSummaryPersonality(QString personalityId)
{
    // An id that names no known personality is stored as none instead of being reported as an
    // error.
    const std::optional<SummaryPersonality> chosen = fromName<SummaryPersonality>(personalityId);
    const SummarySettings::Changes changes{.personality = chosen.value_or(SummaryPersonality::none)};
    co_await updateSummarySettings(changes);
}

QCoro::Task<void> DesktopCoreController::setSummaryCustomInstruction(QString instruction)
{
    // Trimming comes before the cut, so blanks at the front do not use up the limit. Three blanks
    // followed by 250 characters leave the first 200 of those 250, counted in UTF-16 units as
    // QString does.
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
    // Two different states are tested, and their order matters. The token says whether the object
    // still exists, and only then can the flag be read, which says whether it has been shut down.
    // The voice controller is told last so that it finds the new settings in place.
    if (alive && !_disposed)
        co_await summaryVoiceController().settingsChanged();
}

// --- Summary voice ---------------------------------------------------------------------

std::optional<QString> DesktopCoreController::summaryVoiceId() const { return _parts->summary->settings().voiceId(); }

// The provider is not a setting of its own: it is worked out from the stored voice id. Changing
// the provider therefore means storing another voice, as setSummaryVoiceProvider() does.
QString DesktopCoreController::summaryVoiceProviderId() const { return summaryVoiceProviderIdFor(summaryVoiceId()); }

QString DesktopCoreController::effectiveSummaryLanguageCode() const
{
    // The leading colons choose the free function. Without them the name would find this member,
    // which takes no arguments. It is given both the summary's own language setting and the
    // application language.
    return ::effectiveSummaryLanguageCode(_parts->summary->settings().languageCode(), _applicationLanguageCode);
}

QList<SummaryVoiceOption> DesktopCoreController::summaryVoiceOptions() const
{
    const TtsVoiceCatalogController &catalog = ttsVoiceCatalog();
    // The list is put together anew at each call from the voice catalog, the presence of a Gemini
    // key and the Gemini voices, so it follows changes in them without a cache to refresh.
    const SummaryVoiceSources sources{catalog.voices(), catalog.tiers(), _geminiApiKey.has_value(), _geminiVoices};
    return ::summaryVoiceOptions(effectiveSummaryLanguageCode(), sources);
}

QString DesktopCoreController::summaryVoiceLabel(const QString &voiceId) const
{
    return ::summaryVoiceLabel(voiceId, summaryVoiceOptions(), ttsVoiceCatalog().voices());
}

QCoro::Task<void> DesktopCoreController::setSummaryVoice(QString voiceId)
{
    // The selection checks the id against the voices on offer now. An empty answer means there is
    // nothing to store, and neither the settings nor the voice controller are touched.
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
    // The answer has two independent parts: a voice to store, and a wish to refresh the Gemini
    // voices. Either may be present without the other.
    const SummaryVoiceSelection::ProviderSwitch change = _summaryVoiceSelection.switchProvider(
        providerId, summaryVoiceId(), summaryVoiceOptions(), _geminiApiKey.has_value());
    if (change.voiceToStore) {
        const LifetimeToken alive = _lifetime.token();
        const SummarySettings::Changes changes{.voiceId = change.voiceToStore};
        co_await updateSummarySettings(changes);
        // Each wait is a point where the controller may be destroyed or shut down, so the pair of
        // tests is repeated after both waits and before the refresh is started.
        if (!alive || _disposed)
            co_return;
        co_await summaryVoiceController().settingsChanged();
        if (!alive || _disposed)
            co_return;
    }
    // The refresh runs detached, so the caller does not wait for the voice list. The new voice is
    // already stored by then.
    if (change.refreshGeminiVoices)
        startDetached(refreshGeminiVoices(false));
}

QCoro::Task<void> DesktopCoreController::ensureValidSummaryVoice()
{
    if (_disposed)
        co_return;
    // The two levels of optional mean different things. An empty outer value says the stored voice
    // can stay. A filled outer value with an empty inner one says the choice is to be replaced by
    // no voice at all.
    const std::optional<std::optional<QString>> repaired = SummaryVoiceSelection::repairedVoice(
        summaryVoiceId(), summaryVoiceOptions(), ttsVoiceCatalog().status(), _geminiApiKey.has_value());
    if (!repaired)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const SummarySettings::Changes changes{.voiceId = *repaired};
    co_await updateSummarySettings(changes);
    if (alive && !_disposed)
        co_await summaryVoiceController().settingsChanged();
}

// The pointer is followed without a test, so the members above that use this need the wiring and
// its summary voice to exist.
SummaryVoiceController &DesktopCoreController::summaryVoiceController() const { return *_wiring->summaryVoice; }
