/*
 * Connects the SettingsSummaryPort interface to DesktopCoreFacade for the chat summary settings,
 * the state of summary generation and the summary voice. Reads go to the facade on each call and
 * nothing is cached here; most writes return the facade's task for the caller to await. Two
 * signals come back instead of one: settingsChanged() for the settings revision and
 * runtimeChanged() for the runtime revision, so a listener can refresh progress without reloading
 * the settings. The voice list and the context are converted between the port's types and the
 * facade's.
 */
#include "app/presentation/settings/settings_summary_adapter.h"

#include "app/runtime/desktop_core_facade.h"
#include "app/runtime/revision_notifier.h"

// Both links are made here, before any caller can use the object. The facade is borrowed and must
// outlive the adapter.
SettingsSummaryAdapter::SettingsSummaryAdapter(DesktopCoreFacade &core, QObject *parent)
    : SettingsSummaryPort(parent), _core(core)
{
    // The two revisions stay apart on purpose of their receivers: crossing these lines would make
    // settings listeners react to runtime changes and leave them unaware of edits.
    connect(&core.summarySettingsRevision(), &RevisionNotifier::changed, this, &SettingsSummaryPort::settingsChanged);
    connect(&core.summaryRuntimeRevision(), &RevisionNotifier::changed, this, &SettingsSummaryPort::runtimeChanged);
}

auto SettingsSummaryAdapter::summaryEnabled() const -> bool
{
    return _core.summaryEnabled();
}

auto SettingsSummaryAdapter::setSummaryEnabled(bool enabled) -> QCoro::Task<void>
{
    // The facade's task is returned as it is, with no coroutine in this class, so the adapter may
    // be destroyed while the task is pending. The same holds for the other task-returning methods
    // here.
    return _core.setSummaryEnabled(enabled);
}

auto SettingsSummaryAdapter::summaryTriggerModeId() const -> QString
{
    return _core.summaryTriggerModeId();
}

auto SettingsSummaryAdapter::setSummaryTriggerMode(QString modeId) -> QCoro::Task<void>
{
    return _core.setSummaryTriggerMode(std::move(modeId));
}

auto SettingsSummaryAdapter::summaryMessageThreshold() const -> int
{
    return _core.summaryMessageThreshold();
}

auto SettingsSummaryAdapter::setSummaryMessageThreshold(int threshold) -> QCoro::Task<void>
{
    // Passed on without a range check, so 0 or a negative number reaches the facade as given. Read
    // summaryMessageThreshold() afterwards to learn the value in force.
    return _core.setSummaryMessageThreshold(threshold);
}

auto SettingsSummaryAdapter::summaryIntervalMinutes() const -> int
{
    return _core.summaryIntervalMinutes();
}

auto SettingsSummaryAdapter::setSummaryIntervalMinutes(int minutes) -> QCoro::Task<void>
{
    return _core.setSummaryIntervalMinutes(minutes);
}

auto SettingsSummaryAdapter::summaryCollectedMessages() const -> int
{
    return _core.summaryCollectedMessages();
}

// Comes from the facade ready-made. It is not worked out here from the collected count and the
// threshold, so callers should not expect the three separate reads to belong to one moment.
auto SettingsSummaryAdapter::summaryProgress() const -> double
{
    return _core.summaryProgress();
}

auto SettingsSummaryAdapter::summaryGenerationState() const -> QString
{
    return _core.summaryGenerationState();
}

auto SettingsSummaryAdapter::summaryError() const -> std::optional<QString>
{
    return _core.summaryError();
}

// Awaiting the task shows when the call is over, but it carries no text. The outcome is read
// through summaryError() and the lastSummary getters.
auto SettingsSummaryAdapter::generateSummaryNow() -> QCoro::Task<void>
{
    return _core.generateSummaryNow();
}

auto SettingsSummaryAdapter::summaryAssistantName() const -> QString
{
    return _core.summaryAssistantName();
}

auto SettingsSummaryAdapter::summaryStreamerName() const -> QString
{
    return _core.summaryStreamerName();
}

auto SettingsSummaryAdapter::summaryGameTitle() const -> QString
{
    return _core.summaryGameTitle();
}

auto SettingsSummaryAdapter::summaryFallbackStreamerName() const -> QString
{
    return _core.summaryFallbackStreamerName();
}

auto SettingsSummaryAdapter::setSummaryContext(Context context) -> QCoro::Task<void>
{
    // The facade's argument is built by position in the order assistant name, game title, streamer
    // name. The order must follow the facade's type, since a swap between text fields would still
    // compile. The context was received by value, so moving its three strings out leaves the
    // caller's object untouched.
    return _core.setSummaryContext({std::move(context.assistantName), std::move(context.gameTitle), std::move(context.streamerName)});
}

auto SettingsSummaryAdapter::summaryLanguageCode() const -> QString
{
    return _core.summaryLanguageCode();
}

auto SettingsSummaryAdapter::summaryInterfaceLanguageCode() const -> QString
{
    return _core.summaryInterfaceLanguageCode();
}

auto SettingsSummaryAdapter::setSummaryLanguageCode(QString languageCode) -> QCoro::Task<void>
{
    return _core.setSummaryLanguageCode(std::move(languageCode));
}

auto SettingsSummaryAdapter::summaryPersonalityId() const -> QString
{
    return _core.summaryPersonalityId();
}

auto SettingsSummaryAdapter::setSummaryPersonality(QString personalityId) -> QCoro::Task<void>
{
    return _core.setSummaryPersonality(std::move(personalityId));
}

auto SettingsSummaryAdapter::summaryCustomInstruction() const -> QString
{
    return _core.summaryCustomInstruction();
}

auto SettingsSummaryAdapter::setSummaryCustomInstruction(QString instruction) -> QCoro::Task<void>
{
    return _core.setSummaryCustomInstruction(std::move(instruction));
}

auto SettingsSummaryAdapter::summarySpoilerProtectionEnabled() const -> bool
{
    return _core.summarySpoilerProtectionEnabled();
}

auto SettingsSummaryAdapter::setSummarySpoilerProtectionEnabled(bool enabled) -> QCoro::Task<void>
{
    return _core.setSummarySpoilerProtectionEnabled(enabled);
}

auto SettingsSummaryAdapter::summaryExcludeWidgetDisabledUsers() const -> bool
{
    return _core.summaryExcludeWidgetDisabledUsers();
}

auto SettingsSummaryAdapter::setSummaryExcludeWidgetDisabledUsers(bool exclude) -> QCoro::Task<void>
{
    return _core.setSummaryExcludeWidgetDisabledUsers(exclude);
}

auto SettingsSummaryAdapter::summaryAddResultToChat() const -> bool
{
    return _core.summaryAddResultToChat();
}

auto SettingsSummaryAdapter::setSummaryAddResultToChat(bool add) -> QCoro::Task<void>
{
    return _core.setSummaryAddResultToChat(add);
}

auto SettingsSummaryAdapter::summaryVoiceEnabled() const -> bool
{
    return _core.summaryVoiceEnabled();
}

auto SettingsSummaryAdapter::setSummaryVoiceEnabled(bool enabled) -> QCoro::Task<void>
{
    return _core.setSummaryVoiceEnabled(enabled);
}

auto SettingsSummaryAdapter::summaryVoiceSpeaking() const -> bool
{
    return _core.summaryVoiceSpeaking();
}

auto SettingsSummaryAdapter::summaryVoiceQueueLength() const -> int
{
    return _core.summaryVoiceQueueLength();
}

auto SettingsSummaryAdapter::summaryVoiceError() const -> std::optional<QString>
{
    return _core.summaryVoiceError();
}

auto SettingsSummaryAdapter::summaryVoiceId() const -> std::optional<QString>
{
    return _core.summaryVoiceId();
}

auto SettingsSummaryAdapter::summaryVoiceProviderId() const -> QString
{
    return _core.summaryVoiceProviderId();
}

// Copies each entry's identifier and label into the port's VoiceOption, in the same order, so that
// users of the port do not depend on SummaryVoiceOption. Two source voices give two options, and
// none give an empty list.
auto SettingsSummaryAdapter::summaryVoiceOptions() const -> QList<VoiceOption>
{
    QList<VoiceOption> options;
    for (const SummaryVoiceOption &option : _core.summaryVoiceOptions())
        options.append({option.id, option.label});
    return options;
}

auto SettingsSummaryAdapter::summaryVoiceLabel(const QString &voiceId) const -> QString
{
    return _core.summaryVoiceLabel(voiceId);
}

auto SettingsSummaryAdapter::setSummaryVoice(QString voiceId) -> QCoro::Task<void>
{
    return _core.setSummaryVoice(std::move(voiceId));
}

auto SettingsSummaryAdapter::setSummaryVoiceProvider(QString providerId) -> QCoro::Task<void>
{
    return _core.setSummaryVoiceProvider(std::move(providerId));
}

// Asks the same facade method as the speech settings adapter, so both report from one source. The
// notice differs, though: this adapter relays only the two summary revisions, not the speech one.
auto SettingsSummaryAdapter::ttsVoiceCatalogStatus() const -> QString
{
    return _core.ttsVoiceCatalogStatus();
}

auto SettingsSummaryAdapter::ttsVoiceCatalogError() const -> std::optional<QString>
{
    return _core.ttsVoiceCatalogError();
}

auto SettingsSummaryAdapter::hasGeminiApiKey() const -> bool
{
    return _core.hasGeminiApiKey();
}

auto SettingsSummaryAdapter::geminiSummaryStyle() const -> QString
{
    return _core.geminiSummaryStyle();
}

// A void call, so unlike the other setters in this class there is no task to await.
auto SettingsSummaryAdapter::setGeminiSummaryStyle(const QString &style) -> void
{
    _core.setGeminiSummaryStyle(style);
}

// Text, provider and model are three separate reads, each of which may be empty. Nothing here ties
// them to the same summary, so read them together, without awaiting in between.
auto SettingsSummaryAdapter::lastSummaryText() const -> std::optional<QString>
{
    return _core.lastSummaryText();
}

auto SettingsSummaryAdapter::lastSummaryProvider() const -> std::optional<QString>
{
    return _core.lastSummaryProvider();
}

auto SettingsSummaryAdapter::lastSummaryModel() const -> std::optional<QString>
{
    return _core.lastSummaryModel();
}

#include "moc_settings_summary_adapter.cpp"
