// The fake core's speech settings and Gemini members; the rest is in
// fake_desktop_core.cpp.

#include "fake_desktop_core.h"

#include "core/common/lumora_exception.h"
#include "core/common/well_formed_unicode.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/tts/domain/tts_text_processor.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

// --- Speech settings ------------------------------------------------------------------

QCoro::Task<void> FakeDesktopCore::setGlobalTtsProvider(QString providerId)
{
    // enter runs before the checks below, so a refused request still passes through it.
    enter(QStringLiteral("setGlobalTtsProvider"), providerId);
    static const QStringList known{QStringLiteral("windows"), QStringLiteral("lumora-standard"),
                                   QStringLiteral("gemini")};
    // An unknown id, "gemini" while no key is stored, and the provider already in use all return
    // here, leaving ttsProvider and the revision as they were.
    if (!known.contains(providerId) || (providerId == QStringLiteral("gemini") && !geminiKey) ||
        providerId == ttsProvider)
        co_return;
    ttsProvider = providerId;
    bumpAndNotify(*_ttsSettingsRevision);
}

// The tier comes from globalTtsVoiceTierId, so with no tier chosen this lists the voices of the
// first tier. A tier without an entry in tierVoices gives an empty list.
QList<std::pair<QString, QString>> FakeDesktopCore::ttsSelectedTierVoiceOptions() const
{
    const std::optional<QString> tier = globalTtsVoiceTierId();
    return tier ? tierVoices.value(*tier) : QList<std::pair<QString, QString>>();
}

// Voices are looked up in all tiers, not just the selected one, so picking a voice from another
// tier moves voiceTier along with it. An unknown id, or the voice already selected, changes
// nothing.
QCoro::Task<void> FakeDesktopCore::setGlobalTtsVoice(QString voiceId)
{
    enter(QStringLiteral("setGlobalTtsVoice"), voiceId);
    // With the Windows provider, setWindowsTtsVoice decides whether the id is valid and updates
    // globalVoice itself. It also makes its own enter call, so one request goes through enter
    // twice.
    if (ttsProvider == QStringLiteral("windows")) {
        co_await setWindowsTtsVoice(voiceId);
        co_return;
    }
    for (auto tier = tierVoices.constBegin(); tier != tierVoices.constEnd(); ++tier)
        for (const auto &[id, label] : tier.value())
            if (id == voiceId && globalVoice != voiceId) {
                globalVoice = voiceId;
                voiceTier = tier.key();
                bumpAndNotify(*_ttsSettingsRevision);
                co_return;
            }
}

// An explicit choice wins; otherwise the first entry of voiceTiers stands in, and an empty list
// gives nullopt. The fallback is worked out on each read and not stored, so it follows changes to
// voiceTiers.
std::optional<QString> FakeDesktopCore::globalTtsVoiceTierId() const
{
    if (voiceTier)
        return voiceTier;
    return voiceTiers.isEmpty() ? std::nullopt : std::optional<QString>(voiceTiers.first().first);
}

// Gives the id and label pair for the effective tier, or nullopt when that id is not listed in
// voiceTiers.
std::optional<std::pair<QString, QString>> FakeDesktopCore::selectedTtsVoiceTier() const
{
    const std::optional<QString> tier = globalTtsVoiceTierId();
    for (const auto &option : voiceTiers)
        if (tier && option.first == *tier)
            return option;
    return std::nullopt;
}

QCoro::Task<void> FakeDesktopCore::setGlobalTtsVoiceTier(QString tierId)
{
    enter(QStringLiteral("setGlobalTtsVoiceTier"), tierId);
    // The id has to be a key of tierVoices; being listed in voiceTiers is not enough.
    if (!tierVoices.contains(tierId))
        co_return;
    voiceTier = tierId;
    const QList<std::pair<QString, QString>> voices = tierVoices.value(tierId);
    // An unset globalVoice equals no voice id, so it counts as not kept and the tier's first voice
    // is chosen below.
    const bool kept = std::any_of(voices.begin(), voices.end(), [&](const auto &voice) { return voice.first == globalVoice; });
    // Keeps globalVoice within the chosen tier: a voice the tier lacks is replaced by the tier's
    // first one, or cleared if the tier has none.
    if (!kept)
        globalVoice = voices.isEmpty() ? std::nullopt : std::optional<QString>(voices.first().first);
    bumpAndNotify(*_ttsSettingsRevision);
}

QCoro::Task<void> FakeDesktopCore::setGlobalTtsLanguage(QString languageCode)
{
    enter(QStringLiteral("setGlobalTtsLanguage"), languageCode);
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    // Only the primary language part is kept, trimmed and in lower case: " EN-us " becomes "en"
    // and "pt_BR" becomes "pt". Input that starts with a separator, such as "-US", yields an empty
    // code and is ignored below.
    const QString code = languageCode.trimmed().split(separator).value(0).toLower();
    if (code.isEmpty() || code == ttsLanguage)
        co_return;
    ttsLanguage = code;
    bumpAndNotify(*_ttsSettingsRevision);
}

// The retry finishes at once: the error is dropped and the status is derived from whether
// tierVoices holds anything, so a test fills tierVoices beforehand to get "loaded".
QCoro::Task<void> FakeDesktopCore::retryTtsVoiceCatalog()
{
    enter(QStringLiteral("retryTtsVoiceCatalog"));
    ++catalogRetries;
    catalogError.reset();
    catalogStatus = tierVoices.isEmpty() ? QStringLiteral("empty") : QStringLiteral("loaded");
    bumpAndNotify(*_ttsSettingsRevision);
    // With no co_await in the body, this statement is what makes the function a coroutine.
    co_return;
}

// Matches on the primary part of the locale, so "en-GB" and "en_US" both count as "en", which is
// also the language used when none is set. Only the locale is lowered here; ttsLanguage has to be
// in lower case already, as setGlobalTtsLanguage stores it.
QList<WindowsSapiVoice> FakeDesktopCore::windowsTtsVoicesForLanguage() const
{
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    const QString language = ttsLanguage.value_or(QStringLiteral("en"));
    QList<WindowsSapiVoice> voices;
    for (const WindowsSapiVoice &voice : windowsVoices)
        if (voice.locale.split(separator).value(0).toLower() == language)
            voices.append(voice);
    return voices;
}

// Ends the loading state and clears the error, but leaves the contents of windowsVoices untouched.
QCoro::Task<void> FakeDesktopCore::refreshWindowsTtsVoices()
{
    enter(QStringLiteral("refreshWindowsTtsVoices"));
    windowsError.reset();
    windowsVoicesLoading = false;
    bumpAndNotify(*_ttsSettingsRevision);
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setWindowsTtsVoice(QString voiceId)
{
    enter(QStringLiteral("setWindowsTtsVoice"), voiceId);
    // Validates against the list filtered by language, so a voice that exists in windowsVoices
    // under another language is refused.
    const QList<WindowsSapiVoice> voices = windowsTtsVoicesForLanguage();
    if (std::none_of(voices.begin(), voices.end(), [&](const WindowsSapiVoice &voice) { return voice.id == voiceId; }))
        co_return;
    windowsVoice = voiceId;
    // globalVoice belongs to the active provider. While another provider is in use only
    // windowsVoice is remembered, and that provider's selection stays.
    if (ttsProvider == QStringLiteral("windows"))
        globalVoice = voiceId;
    bumpAndNotify(*_ttsSettingsRevision);
}

QCoro::Task<void> FakeDesktopCore::setWindowsTtsRate(int rate)
{
    enter(QStringLiteral("setWindowsTtsRate"), QString::number(rate));
    // The comparison uses the clamped value: 9 becomes 5, and asking for 9 again then changes
    // nothing. enter has already received the raw number.
    const int clamped = std::clamp(rate, -5, 5);
    if (clamped == windowsRate)
        co_return;
    windowsRate = clamped;
    bumpAndNotify(*_ttsSettingsRevision);
}

QCoro::Task<void> FakeDesktopCore::openWindowsSpeechSettings()
{
    // enter sits inside the try so that an exception it throws ends up as text in windowsError
    // instead of leaving the task. In that case windowsSettingsOpened does not go up.
    try {
        enter(QStringLiteral("openWindowsSpeechSettings"));
        ++windowsSettingsOpened;
    } catch (...) {
        windowsError = QStringLiteral("Could not open Windows speech settings: ") +
                       exceptionText(std::current_exception());
        bumpAndNotify(*_ttsSettingsRevision);
    }
    co_return;
}

// Common path of the text setters below. The call is logged even when the settings turn out equal,
// but the revisions move only on a real change. The summary revision is bumped ahead of
// bumpAndNotify, so both are already raised when that call notifies.
void FakeDesktopCore::updateTextSettings(const TtsTextSettings &settings, const char *call, const QString &detail)
{
    calls << QStringLiteral("%1 %2").arg(QString::fromLatin1(call), detail);
    if (settings == textSettings)
        return;
    textSettings = settings;
    _summaryRuntimeRevision->bump();
    bumpAndNotify(*_ttsSettingsRevision);
}

void FakeDesktopCore::setTtsTemplate(const QString &templateText)
{
    // A blank template means the default one. Other text is stored untrimmed, and the log entry
    // gets the argument as given, so a blank request stays visible as blank.
    const QString text = templateText.trimmed().isEmpty() ? TtsTextSettings::defaultTemplate() : templateText;
    updateTextSettings(textSettings.copyWith({.templateText = text}), "setTtsTemplate", templateText);
}
// QString::number turns the flag into "1" or "0", so the log entry for true reads
// "setTtsSkipTemplateForConsecutiveUser 1". The other boolean setters that go through
// updateTextSettings log the same way.
void FakeDesktopCore::setTtsSkipTemplateForConsecutiveUser(bool skip)
{
    updateTextSettings(textSettings.copyWith({.skipTemplateForConsecutiveUser = skip}),
                       "setTtsSkipTemplateForConsecutiveUser", QString::number(skip));
}
void FakeDesktopCore::setTtsCollapseRepeatedLetters(bool collapse)
{
    updateTextSettings(textSettings.copyWith({.collapseRepeatedLetters = collapse}), "setTtsCollapseRepeatedLetters",
                       QString::number(collapse));
}
// The count is passed on without a range check here, and the log shows the number as requested.
void FakeDesktopCore::setTtsMaxRepeatedLetters(int count)
{
    updateTextSettings(textSettings.copyWith({.maxRepeatedLetters = count}), "setTtsMaxRepeatedLetters",
                       QString::number(count));
}
void FakeDesktopCore::setTtsNormalizePunctuation(bool normalize)
{
    updateTextSettings(textSettings.copyWith({.normalizePunctuation = normalize}), "setTtsNormalizePunctuation",
                       QString::number(normalize));
}
void FakeDesktopCore::setTtsMaxPunctuationRunLength(int length)
{
    updateTextSettings(textSettings.copyWith({.maxPunctuationRunLength = length}), "setTtsMaxPunctuationRunLength",
                       QString::number(length));
}
void FakeDesktopCore::setTtsRemoveSpecialCharacters(bool remove)
{
    updateTextSettings(textSettings.copyWith({.removeSpecialCharacters = remove}), "setTtsRemoveSpecialCharacters",
                       QString::number(remove));
}
void FakeDesktopCore::setTtsSpeakEmoji(bool speak)
{
    updateTextSettings(textSettings.copyWith({.speakEmoji = speak}), "setTtsSpeakEmoji", QString::number(speak));
}
void FakeDesktopCore::setTtsSpeakPlatformEmotes(bool speak)
{
    updateTextSettings(textSettings.copyWith({.speakPlatformEmotes = speak}), "setTtsSpeakPlatformEmotes",
                       QString::number(speak));
}
void FakeDesktopCore::setTtsSpeakOnlyFirstPlatformEmote(bool speakOnlyFirst)
{
    updateTextSettings(textSettings.copyWith({.speakOnlyFirstPlatformEmote = speakOnlyFirst}),
                       "setTtsSpeakOnlyFirstPlatformEmote", QString::number(speakOnlyFirst));
}
void FakeDesktopCore::setTtsSkipMusicCommands(bool skip)
{
    updateTextSettings(textSettings.copyWith({.skipMusicCommands = skip}), "setTtsSkipMusicCommands",
                       QString::number(skip));
}
void FakeDesktopCore::setTtsSpeakTwitchSharedChatMessages(bool speak)
{
    updateTextSettings(textSettings.copyWith({.speakTwitchSharedChatMessages = speak}),
                       "setTtsSpeakTwitchSharedChatMessages", QString::number(speak));
}
// The empty detail still goes through the "%1 %2" pattern, so this log entry ends with a space
// after the name.
void FakeDesktopCore::resetTtsTextSettings() { updateTextSettings(TtsTextSettings(), "resetTtsTextSettings", {}); }

void FakeDesktopCore::setSpeakModerationEvents(bool speak)
{
    // Logged before the equality check, so repeated requests appear in calls as well.
    calls << QStringLiteral("setSpeakModerationEvents %1").arg(speak);
    if (speakModerationEvents == speak)
        return;
    speakModerationEvents = speak;
    // Both the plain settingsRevision counter and the speech revision move before notify, so a
    // listener reading either one sees the change.
    ++settingsRevision;
    _ttsSettingsRevision->bump();
    notify();
}

// Renders a sample without storing anything: the template is swapped in on a copy of textSettings,
// and a blank one means the default, as in setTtsTemplate.
TtsTextPreview FakeDesktopCore::previewTtsText(StreamPlatform platform, const QString &message,
                                               const QString &templateText,
                                               const std::optional<QString> &userName) const
{
    const QString givenName = userName ? userName->trimmed() : QString();
    // A missing or blank user name is replaced by "Debug " plus the platform's label.
    const QString name = ensureWellFormedUnicode(givenName.isEmpty() ? QStringLiteral("Debug ") + displayLabel(platform)
                                                                     : givenName);
    const TtsTextSettings settings = textSettings.copyWith(
        {.templateText = templateText.trimmed().isEmpty() ? TtsTextSettings::defaultTemplate() : templateText});
    const ResolvedPlatformUser viewer(platform, QStringLiteral("lumora-debug-") + toName(platform) + QStringLiteral("-chat"),
                                      name, name);
    const ChatMessagePayload payload(ensureWellFormedUnicode(message));
    const TtsTextProcessor processor;
    const QString processed = processor.processMessage(payload, settings);
    // Processing ran once; the two utterances are rendered from the same processed text and differ
    // only in the first argument.
    return {processor.renderUtterance(true, platform, processed, settings, viewer),
            processor.renderUtterance(false, platform, processed, settings, viewer), processed, payload.plainText()};
}

QCoro::Task<void> FakeDesktopCore::setTtsEnabled(bool enabled)
{
    // This refusal returns before the base class is reached, so it makes its own enter call and
    // explains itself through status.
    if (enabled && ttsProvider == QStringLiteral("gemini") && !geminiKey) {
        enter(QStringLiteral("setTtsEnabled"), QString::number(enabled));
        status = QStringLiteral("Connect Gemini in TTS settings before enabling chat speech.");
        notify();
        co_return;
    }
    co_await FakeStreamWorkspace<DesktopCoreFacade>::setTtsEnabled(enabled);
    // Runs only after the base coroutine has finished; if that throws, the speech revision stays
    // put.
    _ttsSettingsRevision->bump();
}

QCoro::Task<void> FakeDesktopCore::previewGlobalTtsVoice(QString phrase)
{
    enter(QStringLiteral("previewGlobalTtsVoice"), phrase);
    if (previewPlaying)
        co_return;
    // previewRefusal scripts the outcome. When set, it becomes the error and nothing plays; when
    // unset, any earlier error is cleared and playback starts. Playback then lasts until
    // stopTtsVoicePreview, and further requests are ignored meanwhile.
    previewError = previewRefusal;
    previewPlaying = !previewRefusal;
    bumpAndNotify(*_ttsSettingsRevision);
}

QCoro::Task<void> FakeDesktopCore::stopTtsVoicePreview()
{
    enter(QStringLiteral("stopTtsVoicePreview"));
    if (!previewPlaying)
        co_return;
    previewPlaying = false;
    bumpAndNotify(*_ttsSettingsRevision);
}

// A selected device missing from audioOutputs is added at the end under its remembered label, so
// the current selection can always be found in the result. The addition is made on a copy.
QList<std::pair<QString, QString>> FakeDesktopCore::ttsAudioOutputOptions() const
{
    QList<std::pair<QString, QString>> options = audioOutputs;
    if (std::none_of(options.begin(), options.end(), [&](const auto &option) { return option.first == audioOutputDevice; }))
        options.append({audioOutputDevice, audioOutputLabel + QStringLiteral(" (unavailable)")});
    return options;
}

// The returned handle is the watch: the counter goes up now and down when the last copy of the
// handle is released.
std::shared_ptr<void> FakeDesktopCore::watchTtsAudioOutputDevices()
{
    ++*audioDeviceWatches;
    // The deleter holds the counter weakly, so a handle that outlives the counter skips the
    // decrement instead of touching freed memory.
    const std::weak_ptr<int> count = audioDeviceWatches;
    return std::shared_ptr<void>(new int(0), [count](int *watch) {
        delete watch;
        if (const std::shared_ptr<int> live = count.lock())
            --*live;
    });
}

// True when a specific device is chosen but not listed. "auto" does not count as a fallback, even
// if audioOutputs has no entry for it.
bool FakeDesktopCore::ttsAudioOutputFallbackActive() const
{
    return audioOutputDevice != QStringLiteral("auto") &&
           std::none_of(audioOutputs.begin(), audioOutputs.end(),
                        [&](const auto &option) { return option.first == audioOutputDevice; });
}

QCoro::Task<void> FakeDesktopCore::setTtsAudioOutputDevice(QString deviceId)
{
    enter(QStringLiteral("setTtsAudioOutputDevice"), deviceId);
    // A blank id means "auto". The id need not be listed; an unlisted one is stored too, which
    // makes ttsAudioOutputFallbackActive true.
    const QString id = deviceId.trimmed().isEmpty() ? QStringLiteral("auto") : deviceId.trimmed();
    audioOutputDevice = id;
    for (const auto &[optionId, label] : std::as_const(audioOutputs))
        if (optionId == id)
            audioOutputLabel = label;
    audioOutputFailure.reset();
    bumpAndNotify(*_ttsSettingsRevision);
    co_return;
}

QCoro::Task<void> FakeDesktopCore::setTtsChatVolume(double volume)
{
    enter(QStringLiteral("setTtsChatVolume"), QString::number(volume));
    // NaN and infinities become 1.0 before any clamping, because NaN would pass through std::clamp
    // and never equal the stored volume. Finite values are limited, so 1.7 gives 1.0 and -0.2
    // gives 0.0.
    const double clamped = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    if (clamped == chatVolume)
        co_return;
    chatVolume = clamped;
    audioOutputFailure.reset();
    bumpAndNotify(*_ttsSettingsRevision);
}

// --- Gemini ------------------------------------------------------------------------------

void FakeDesktopCore::saveGemini(const GeminiTtsSettings &settings, const char *call, const QString &detail)
{
    // An empty detail logs the bare call name, without the trailing space updateTextSettings would
    // leave.
    calls << (detail.isEmpty() ? QString::fromLatin1(call) : QStringLiteral("%1 %2").arg(QString::fromLatin1(call), detail));
    // There is no equality check, so saving identical settings still moves both revisions.
    gemini = settings;
    _summarySettingsRevision->bump();
    bumpAndNotify(*_ttsSettingsRevision);
}

QCoro::Task<void> FakeDesktopCore::connectGeminiTts(QString key)
{
    const QString trimmed = key.trimmed();
    // Checked ahead of enter, so a blank key fails without reaching it. The StateError surfaces
    // when the returned task is awaited.
    if (trimmed.isEmpty())
        throw StateError(QStringLiteral("Enter a Gemini API key."));
    enter(QStringLiteral("connectGeminiTts"));
    geminiKey = trimmed;
    geminiVoices = geminiVoicesOnConnect;
    geminiError.reset();
    if (!gemini.providerAdded())
        gemini = gemini.copyWith({.providerAdded = true});
    // Keeps the chat voice valid for the new list: a voice that is not in it gives way to the
    // first one. An empty list leaves the old choice alone.
    if (!geminiVoices.isEmpty() &&
        std::none_of(geminiVoices.begin(), geminiVoices.end(),
                     [&](const GeminiVoice &voice) { return voice.id == gemini.chatVoiceId(); }))
        gemini = gemini.copyWith({.chatVoiceId = geminiVoices.first().id});
    _summarySettingsRevision->bump();
    bumpAndNotify(*_ttsSettingsRevision);
    co_return;
}

QCoro::Task<void> FakeDesktopCore::disconnectGeminiTts()
{
    enter(QStringLiteral("disconnectGeminiTts"));
    // setGlobalTtsProvider refuses "gemini" without a key, so the provider has to change when the
    // key goes. The summary voice is cleared only if its id carries the "gemini:" prefix.
    if (ttsProvider == QStringLiteral("gemini"))
        ttsProvider = QStringLiteral("lumora-standard");
    if (summaryVoice && summaryVoice->startsWith(QStringLiteral("gemini:")))
        summaryVoice.reset();
    geminiKey.reset();
    geminiVoices.clear();
    geminiError.reset();
    _summarySettingsRevision->bump();
    bumpAndNotify(*_ttsSettingsRevision);
    co_return;
}

void FakeDesktopCore::addGeminiProvider()
{
    saveGemini(gemini.copyWith({.providerAdded = true, .providerExpanded = true}), "addGeminiProvider", {});
}

// Disconnects first and marks the provider as not added only when that has completed. Each step
// moves both revisions, so one removal raises them twice.
QCoro::Task<void> FakeDesktopCore::removeGeminiProvider()
{
    co_await disconnectGeminiTts();
    saveGemini(gemini.copyWith({.providerAdded = false, .providerExpanded = true}), "removeGeminiProvider", {});
}

// Collapsing as well as expanding marks the provider as added.
void FakeDesktopCore::setGeminiProviderExpanded(bool expanded)
{
    saveGemini(gemini.copyWith({.providerAdded = true, .providerExpanded = expanded}), "setGeminiProviderExpanded",
               QString::number(expanded));
}

// An unsupported model is dropped without a trace in calls, since saveGemini does the logging.
// setGeminiChatVoice treats an unlisted voice likewise.
void FakeDesktopCore::setGeminiTtsModel(const QString &model)
{
    if (GeminiTtsSettings::supportedModels().contains(model))
        saveGemini(gemini.copyWith({.model = model}), "setGeminiTtsModel", model);
}

void FakeDesktopCore::setGeminiChatStyle(const QString &style)
{
    saveGemini(gemini.copyWith({.chatStyle = style}), "setGeminiChatStyle", style);
}

void FakeDesktopCore::setGeminiSummaryStyle(const QString &style)
{
    saveGemini(gemini.copyWith({.summaryStyle = style}), "setGeminiSummaryStyle", style);
}

void FakeDesktopCore::setGeminiChatVoice(const QString &voiceId)
{
    if (std::any_of(geminiVoices.begin(), geminiVoices.end(), [&](const GeminiVoice &voice) { return voice.id == voiceId; }))
        saveGemini(gemini.copyWith({.chatVoiceId = voiceId}), "setGeminiChatVoice", voiceId);
}

QString FakeDesktopCore::geminiVoiceLabel(const QString &voiceId) const
{
    for (const GeminiVoice &voice : geminiVoices)
        if (voice.id == voiceId)
            return voice.label;
    // For an unlisted voice the 7 characters of "gemini:" are cut off, so "gemini:abc" shows as
    // "abc"; an id without the prefix is returned whole.
    return voiceId.startsWith(QStringLiteral("gemini:")) ? voiceId.mid(7) : voiceId;
}

QCoro::Task<void> FakeDesktopCore::refreshGeminiVoices(bool force)
{
    calls << QStringLiteral("refreshGeminiVoices %1").arg(force);
    // Without a key the request is logged but not counted in geminiRefreshes.
    if (!geminiKey)
        co_return;
    ++geminiRefreshes;
    // An existing list is reloaded only when forced, yet the revisions below move either way.
    if (geminiVoices.isEmpty() || force)
        geminiVoices = geminiVoicesOnConnect;
    _summarySettingsRevision->bump();
    bumpAndNotify(*_ttsSettingsRevision);
}
