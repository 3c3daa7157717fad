/*
 * Passes speech settings calls from the SettingsSpeechPort interface to DesktopCoreFacade and
 * keeps no copy of the values. A read asks the facade afresh, so callers see what it reports at
 * that moment. Writes go the same way: those that return a QCoro task hand back the facade's own
 * task, while the void ones return as soon as the facade call does. News travels back through one
 * signal: when the facade's speech revision notifier fires, changed() is emitted and listeners can
 * read the values again. Two voice lists and the text preview are converted into the port's own
 * types on the way.
 */
#include "app/presentation/settings/settings_speech_adapter.h"

#include "app/runtime/desktop_core_facade.h"
#include "app/runtime/revision_notifier.h"

// The facade is stored by reference and not owned, so it has to outlive this adapter. The parent
// goes to the QObject base, which deletes the adapter along with it when one is given.
SettingsSpeechAdapter::SettingsSpeechAdapter(DesktopCoreFacade &core, QObject *parent)
    : SettingsSpeechPort(parent), _core(core)
{
    // Chains the notifier's signal straight to the port's own, so no slot is needed in between. Qt
    // drops the link when either the notifier or this adapter is destroyed. It is tied to the
    // notifier object returned here, once, at construction; the facade must keep using that same
    // object for changes to arrive.
    connect(&core.ttsSettingsRevision(), &RevisionNotifier::changed, this, &SettingsSpeechPort::changed);
}

auto SettingsSpeechAdapter::ttsEnabled() const -> bool
{
    // Takes one field from the snapshot and keeps nothing of the rest, so two reads in a row may
    // come from different snapshots.
    return _core.ttsSnapshot().enabled;
}

// This is a plain function and not a coroutine: it returns the facade's task unchanged. No
// coroutine frame here refers to the adapter, so the running task does not depend on the adapter
// staying alive. The other task-returning setters in this class follow the same pattern. Adding a
// co_await to one of them would change that.
auto SettingsSpeechAdapter::setTtsEnabled(bool enabled) -> QCoro::Task<void>
{
    return _core.setTtsEnabled(enabled);
}

auto SettingsSpeechAdapter::ttsAudioOutputOptions() const -> Options
{
    return _core.ttsAudioOutputOptions();
}

// Returns a type-erased handle whose concrete type callers cannot see. The adapter keeps no copy
// of the pointer, so the caller has to store the result for as long as it wants its share of the
// ownership; ignoring the return value gives that share up at once.
auto SettingsSpeechAdapter::watchTtsAudioOutputDevices() -> std::shared_ptr<void>
{
    return _core.watchTtsAudioOutputDevices();
}

auto SettingsSpeechAdapter::selectedTtsAudioOutputDeviceId() const -> QString
{
    return _core.selectedTtsAudioOutputDeviceId();
}

auto SettingsSpeechAdapter::selectedTtsAudioOutputDeviceLabel() const -> QString
{
    return _core.selectedTtsAudioOutputDeviceLabel();
}

auto SettingsSpeechAdapter::ttsAudioOutputFallbackActive() const -> bool
{
    return _core.ttsAudioOutputFallbackActive();
}

// An empty optional passes through untouched, here and in the other optional getters, so callers
// must handle the absent case themselves and not expect an empty string in its place.
auto SettingsSpeechAdapter::ttsAudioOutputError() const -> std::optional<QString>
{
    return _core.ttsAudioOutputError();
}

auto SettingsSpeechAdapter::setTtsAudioOutputDevice(QString deviceId) -> QCoro::Task<void>
{
    // The string arrives by value and is moved on, so this layer hands over its own copy and no
    // reference to the caller's string. The other task setters that take text do likewise.
    return _core.setTtsAudioOutputDevice(std::move(deviceId));
}

auto SettingsSpeechAdapter::ttsChatVolume() const -> double
{
    return _core.ttsChatVolume();
}

// The number is forwarded as given, without clamping: 1.5 reaches the facade as 1.5. A control
// that must show the value in force should read ttsChatVolume() again after the task has finished.
auto SettingsSpeechAdapter::setTtsChatVolume(double volume) -> QCoro::Task<void>
{
    return _core.setTtsChatVolume(volume);
}

auto SettingsSpeechAdapter::globalTtsProviderId() const -> QString
{
    return _core.globalTtsProviderId();
}

auto SettingsSpeechAdapter::setGlobalTtsProvider(QString providerId) -> QCoro::Task<void>
{
    return _core.setGlobalTtsProvider(std::move(providerId));
}

auto SettingsSpeechAdapter::globalTtsLanguageCode() const -> std::optional<QString>
{
    return _core.globalTtsLanguageCode();
}

auto SettingsSpeechAdapter::setGlobalTtsLanguage(QString languageCode) -> QCoro::Task<void>
{
    return _core.setGlobalTtsLanguage(std::move(languageCode));
}

auto SettingsSpeechAdapter::ttsVoiceTierOptions() const -> Options
{
    return _core.ttsVoiceTierOptions();
}

auto SettingsSpeechAdapter::globalTtsVoiceTierId() const -> std::optional<QString>
{
    return _core.globalTtsVoiceTierId();
}

auto SettingsSpeechAdapter::setGlobalTtsVoiceTier(QString tierId) -> QCoro::Task<void>
{
    return _core.setGlobalTtsVoiceTier(std::move(tierId));
}

auto SettingsSpeechAdapter::ttsVoiceOptions() const -> Options
{
    return _core.ttsVoiceOptions();
}

auto SettingsSpeechAdapter::ttsSelectedTierVoiceOptions() const -> Options
{
    return _core.ttsSelectedTierVoiceOptions();
}

auto SettingsSpeechAdapter::globalTtsVoiceId() const -> std::optional<QString>
{
    return _core.globalTtsVoiceId();
}

auto SettingsSpeechAdapter::ttsVoiceLabel(const QString &voiceId) const -> QString
{
    return _core.ttsVoiceLabel(voiceId);
}

auto SettingsSpeechAdapter::setGlobalTtsVoice(QString voiceId) -> QCoro::Task<void>
{
    return _core.setGlobalTtsVoice(std::move(voiceId));
}

auto SettingsSpeechAdapter::ttsVoiceCatalogStatus() const -> QString
{
    return _core.ttsVoiceCatalogStatus();
}

auto SettingsSpeechAdapter::ttsVoiceCatalogError() const -> std::optional<QString>
{
    return _core.ttsVoiceCatalogError();
}

auto SettingsSpeechAdapter::retryTtsVoiceCatalog() -> QCoro::Task<void>
{
    return _core.retryTtsVoiceCatalog();
}

// Rebuilds the facade's voice list as the port's Options, so users of the port need not know
// WindowsSapiVoice. Order and duplicates are kept, and an empty source gives an empty list. The
// list is built anew on each call, so later changes do not reach a list already returned.
auto SettingsSpeechAdapter::windowsTtsVoicesForLanguage() const -> Options
{
    Options voices;
    for (const WindowsSapiVoice &voice : _core.windowsTtsVoicesForLanguage())
        voices.append({voice.id, voice.name});
    return voices;
}

auto SettingsSpeechAdapter::windowsTtsVoicesLoading() const -> bool
{
    return _core.windowsTtsVoicesLoading();
}

auto SettingsSpeechAdapter::windowsTtsError() const -> std::optional<QString>
{
    return _core.windowsTtsError();
}

auto SettingsSpeechAdapter::refreshWindowsTtsVoices() -> QCoro::Task<void>
{
    return _core.refreshWindowsTtsVoices();
}

auto SettingsSpeechAdapter::setWindowsTtsVoice(QString voiceId) -> QCoro::Task<void>
{
    return _core.setWindowsTtsVoice(std::move(voiceId));
}

auto SettingsSpeechAdapter::windowsTtsRate() const -> int
{
    return _core.windowsTtsRate();
}

auto SettingsSpeechAdapter::setWindowsTtsRate(int rate) -> QCoro::Task<void>
{
    return _core.setWindowsTtsRate(rate);
}

auto SettingsSpeechAdapter::openWindowsSpeechSettings() -> QCoro::Task<void>
{
    return _core.openWindowsSpeechSettings();
}

auto SettingsSpeechAdapter::hasGeminiApiKey() const -> bool
{
    return _core.hasGeminiApiKey();
}

auto SettingsSpeechAdapter::geminiProviderAdded() const -> bool
{
    return _core.geminiProviderAdded();
}

// The flag lives behind the facade and not in this object, so it is not lost when the adapter is
// destroyed and another is created over the same facade.
auto SettingsSpeechAdapter::geminiProviderExpanded() const -> bool
{
    return _core.geminiProviderExpanded();
}

auto SettingsSpeechAdapter::setGeminiProviderExpanded(bool expanded) -> void
{
    _core.setGeminiProviderExpanded(expanded);
}

auto SettingsSpeechAdapter::addGeminiProvider() -> void
{
    _core.addGeminiProvider();
}

auto SettingsSpeechAdapter::removeGeminiProvider() -> QCoro::Task<void>
{
    return _core.removeGeminiProvider();
}

auto SettingsSpeechAdapter::connectGeminiTts(QString key) -> QCoro::Task<void>
{
    // The key is moved straight through, so the adapter holds on to no copy of it. Afterwards,
    // hasGeminiApiKey() asks the facade and not this object.
    return _core.connectGeminiTts(std::move(key));
}

auto SettingsSpeechAdapter::refreshGeminiVoices(bool force) -> QCoro::Task<void>
{
    return _core.refreshGeminiVoices(force);
}

auto SettingsSpeechAdapter::geminiVoicesError() const -> std::optional<QString>
{
    return _core.geminiVoicesError();
}

auto SettingsSpeechAdapter::geminiTtsModel() const -> QString
{
    return _core.geminiTtsModel();
}

// Unlike the task setters, this one offers nothing to await. It borrows the string for the length
// of the call and takes no copy of its own.
auto SettingsSpeechAdapter::setGeminiTtsModel(const QString &model) -> void
{
    _core.setGeminiTtsModel(model);
}

// Same conversion as windowsTtsVoicesForLanguage(), but the display text comes from the label
// field because GeminiVoice is a different type from WindowsSapiVoice.
auto SettingsSpeechAdapter::geminiTtsVoices() const -> Options
{
    Options voices;
    for (const GeminiVoice &voice : _core.geminiTtsVoices())
        voices.append({voice.id, voice.label});
    return voices;
}

auto SettingsSpeechAdapter::geminiVoiceLabel(const QString &voiceId) const -> QString
{
    return _core.geminiVoiceLabel(voiceId);
}

auto SettingsSpeechAdapter::geminiChatVoiceId() const -> QString
{
    return _core.geminiChatVoiceId();
}

auto SettingsSpeechAdapter::setGeminiChatVoice(const QString &voiceId) -> void
{
    _core.setGeminiChatVoice(voiceId);
}

auto SettingsSpeechAdapter::geminiChatStyle() const -> QString
{
    return _core.geminiChatStyle();
}

auto SettingsSpeechAdapter::setGeminiChatStyle(const QString &style) -> void
{
    _core.setGeminiChatStyle(style);
}

auto SettingsSpeechAdapter::ttsSpeakTwitchSharedChatMessages() const -> bool
{
    return _core.ttsSpeakTwitchSharedChatMessages();
}

auto SettingsSpeechAdapter::setTtsSpeakTwitchSharedChatMessages(bool speak) -> void
{
    _core.setTtsSpeakTwitchSharedChatMessages(speak);
}

auto SettingsSpeechAdapter::speakModerationEvents() const -> bool
{
    // This value is read from the chat behaviour settings, unlike its neighbours, which have their
    // own getter on the facade. The constructor still listens to the speech revision alone, so a
    // change here is announced by that link only if the speech revision notifier fires too.
    return _core.chatBehaviorSettings().speakModerationEvents();
}

auto SettingsSpeechAdapter::setSpeakModerationEvents(bool speak) -> void
{
    _core.setSpeakModerationEvents(speak);
}

auto SettingsSpeechAdapter::ttsTemplate() const -> QString
{
    return _core.ttsTemplate();
}

auto SettingsSpeechAdapter::setTtsTemplate(const QString &templateText) -> void
{
    _core.setTtsTemplate(templateText);
}

// Reports nothing about which values were changed, so a caller has to read again the ones it
// displays.
auto SettingsSpeechAdapter::resetTtsTextSettings() -> void
{
    _core.resetTtsTextSettings();
}

auto SettingsSpeechAdapter::ttsSkipMusicCommands() const -> bool
{
    return _core.ttsSkipMusicCommands();
}

auto SettingsSpeechAdapter::setTtsSkipMusicCommands(bool skip) -> void
{
    _core.setTtsSkipMusicCommands(skip);
}

auto SettingsSpeechAdapter::ttsSkipTemplateForConsecutiveUser() const -> bool
{
    return _core.ttsSkipTemplateForConsecutiveUser();
}

auto SettingsSpeechAdapter::setTtsSkipTemplateForConsecutiveUser(bool skip) -> void
{
    _core.setTtsSkipTemplateForConsecutiveUser(skip);
}

auto SettingsSpeechAdapter::ttsCollapseRepeatedLetters() const -> bool
{
    return _core.ttsCollapseRepeatedLetters();
}

auto SettingsSpeechAdapter::setTtsCollapseRepeatedLetters(bool collapse) -> void
{
    _core.setTtsCollapseRepeatedLetters(collapse);
}

auto SettingsSpeechAdapter::ttsMaxRepeatedLetters() const -> int
{
    return _core.ttsMaxRepeatedLetters();
}

auto SettingsSpeechAdapter::setTtsMaxRepeatedLetters(int count) -> void
{
    _core.setTtsMaxRepeatedLetters(count);
}

auto SettingsSpeechAdapter::ttsRemoveSpecialCharacters() const -> bool
{
    return _core.ttsRemoveSpecialCharacters();
}

auto SettingsSpeechAdapter::setTtsRemoveSpecialCharacters(bool remove) -> void
{
    _core.setTtsRemoveSpecialCharacters(remove);
}

auto SettingsSpeechAdapter::ttsNormalizePunctuation() const -> bool
{
    return _core.ttsNormalizePunctuation();
}

auto SettingsSpeechAdapter::setTtsNormalizePunctuation(bool normalize) -> void
{
    _core.setTtsNormalizePunctuation(normalize);
}

auto SettingsSpeechAdapter::ttsMaxPunctuationRunLength() const -> int
{
    return _core.ttsMaxPunctuationRunLength();
}

auto SettingsSpeechAdapter::setTtsMaxPunctuationRunLength(int length) -> void
{
    _core.setTtsMaxPunctuationRunLength(length);
}

auto SettingsSpeechAdapter::ttsSpeakEmoji() const -> bool
{
    return _core.ttsSpeakEmoji();
}

auto SettingsSpeechAdapter::setTtsSpeakEmoji(bool speak) -> void
{
    _core.setTtsSpeakEmoji(speak);
}

auto SettingsSpeechAdapter::ttsSpeakPlatformEmotes() const -> bool
{
    return _core.ttsSpeakPlatformEmotes();
}

auto SettingsSpeechAdapter::setTtsSpeakPlatformEmotes(bool speak) -> void
{
    _core.setTtsSpeakPlatformEmotes(speak);
}

auto SettingsSpeechAdapter::ttsSpeakOnlyFirstPlatformEmote() const -> bool
{
    return _core.ttsSpeakOnlyFirstPlatformEmote();
}

auto SettingsSpeechAdapter::setTtsSpeakOnlyFirstPlatformEmote(bool speakOnlyFirst) -> void
{
    _core.setTtsSpeakOnlyFirstPlatformEmote(speakOnlyFirst);
}

auto SettingsSpeechAdapter::previewTtsText(const QString &message, const QString &templateText,
                                       const QString &userName) const -> TextPreview
{
    // The platform is fixed to YouTube because the port's method has no platform parameter. One
    // facade call supplies all the parts, so they describe the same message, template and user
    // name.
    const TtsTextPreview preview = _core.previewTtsText(StreamPlatform::youtube, message, templateText, userName);
    // These values are matched to TextPreview's members by position, follow-up utterance before
    // the first one. Reordering that type's members means reordering this list as well.
    return {preview.followUpUtterance, preview.firstUtterance, preview.processedText, preview.plainText};
}

auto SettingsSpeechAdapter::previewGlobalTtsVoice(QString line) -> QCoro::Task<void>
{
    return _core.previewGlobalTtsVoice(std::move(line));
}

auto SettingsSpeechAdapter::stopTtsVoicePreview() -> QCoro::Task<void>
{
    return _core.stopTtsVoicePreview();
}

auto SettingsSpeechAdapter::ttsVoicePreviewPlaying() const -> bool
{
    return _core.ttsVoicePreviewPlaying();
}

auto SettingsSpeechAdapter::ttsVoicePreviewError() const -> std::optional<QString>
{
    return _core.ttsVoicePreviewError();
}

#include "moc_settings_speech_adapter.cpp"
