/*
 * Stands in for the application core so that screens can be tested without real services: a test
 * writes the public fields, and the overridden getters hand them straight to the screen under
 * test. Changes made through the setters are meant to leave three traces: the field, an entry in
 * `calls`, and a signal through a revision notifier or the general notification. Writing a field
 * directly leaves just the first trace, so fields are best filled before the screen is built.
 * Longer operations return coroutine tasks, and small private helpers carry the shared steps for
 * flags, text, Gemini and summary changes.
 */
#pragma once

#include "ui/localization/translator.h"

#include "app/runtime/desktop_core_facade.h"
#include "app/runtime/demo_workspace_data.h"
#include "app/runtime/revision_notifier.h"
#include "features/hotkeys/domain/lumora_hotkey_preferences.h"
#include "support/fake_stream_workspace_facade.h"

#include <QStringList>

// Stops each including source file from instantiating the workspace fake's members again. One
// source file must hold the matching explicit instantiation definition, or the test binary fails
// to link.
extern template class FakeStreamWorkspace<DesktopCoreFacade>;

// An in-memory account runtime for screen tests: the workspace members
// answer as the workspace's fake does (public fields, `calls`, `failNext`);
// the lifecycle, the desktop menu's switches, the stream markers, the
// session history and the settings members are fields of their own here.
// Every settings setter records itself in `calls` ("setTtsSpeakEmoji 0"),
// applies the change the way the controller does, bumps the area's
// revision notifier and notifies.
class FakeDesktopCore : public FakeStreamWorkspace<DesktopCoreFacade> {
    Q_OBJECT

public:
    // Starts from the settings the shell's screens are drawn with: wider
    // side columns, the default panel order, every TikTok panel and the
    // moderation events on.
    explicit FakeDesktopCore(QObject *parent = nullptr);

    // Answers canConfigureTikTokPanels() and nothing else in this header. The three TikTok panel
    // setters below call setFlag without looking at it, so they work even while it is false.
    bool tiktokConfigurable = false;
    bool musicPanelShown = true;
    // Holds the last hook given to setToggleOverlayHook and is not called from here, so a test can
    // run it to act as the overlay. It is empty until then, and calling an empty std::function
    // throws std::bad_function_call.
    std::function<QCoro::Task<void>()> overlayHook;
    // Raised by one at each startBackgroundServices() call with no guard, so starting twice shows
    // up as 2 instead of being absorbed. `disposals` counts dispose() in the same way.
    int backgroundStarts = 0;
    int shutdowns = 0;
    int disposals = 0;
    // The product API's base address the home screen's clients are built on.
    QString apiBase = QStringLiteral("http://127.0.0.1:9/api/v1");

    // Returns a copy at each call. A client that has already stored the address does not see a
    // later change to `apiBase`, so a test sets the field before it builds the screen.
    QString apiBaseUrl() const override { return apiBase; }
    void clearStatusMessage() override;
    // In the interface language with a translator, as the real core words it.
    QString eventSummary(const UnifiedEvent &event) const override;
    void startBackgroundServices() override { ++backgroundStarts; }
    QCoro::Task<void> shutdown() override;
    void dispose() override { ++disposals; }
    // The co_return is what turns this body into a coroutine and gives it a Task to return. QCoro
    // tasks start at once, so the result is already finished when the caller gets it, whether or
    // not shutdown() has been called.
    QCoro::Task<void> shutdownEnded() override { co_return; }

    // The panel flags passed to setFlag here and below are inherited from the workspace fake, not
    // declared in this class. The string is the name that tests look for in `calls`, so renaming a
    // setter means changing its string and those tests too.
    void setShowEventsPanel(bool show) override { setFlag(eventsPanel, show, "setShowEventsPanel"); }
    void setShowNotesPanel(bool show) override { setFlag(notesPanel, show, "setShowNotesPanel"); }
    bool canConfigureTikTokPanels() const override { return tiktokConfigurable; }
    bool showTopLikersPanel() const override { return topLikersPanel; }
    bool showTopDonatorsPanel() const override { return topDonatorsPanel; }
    bool showLiveViewersPanel() const override { return liveViewersPanel; }
    void setShowTopLikersPanel(bool show) override { setFlag(topLikersPanel, show, "setShowTopLikersPanel"); }
    void setShowTopDonatorsPanel(bool show) override { setFlag(topDonatorsPanel, show, "setShowTopDonatorsPanel"); }
    void setShowLiveViewersPanel(bool show) override { setFlag(liveViewersPanel, show, "setShowLiveViewersPanel"); }
    bool showMusicWorkspacePanel() const override { return musicPanelShown; }
    // Unlike the other panel setters, this one returns a task, so callers must await it or
    // otherwise handle its result before relying on the change.
    QCoro::Task<void> setShowMusicWorkspacePanel(bool show) override;
    void setToggleOverlayHook(std::function<QCoro::Task<void>()> hook) override { overlayHook = std::move(hook); }

    // Notes and stream markers: the markers live in `markers`; create,
    // update and delete record "createStreamMarker <session>",
    // "updateStreamMarker <id>" and "deleteStreamMarker <id>".
    LumoraNotesController *notes = nullptr;
    // Empty until a request is made. The request carries a sequence number, so two presses with
    // the same session and time still differ, and a screen can tell a new request from one it has
    // already handled.
    std::optional<StreamMarkerQuickAddRequest> quickMarker;
    QList<StreamMarker> markers;
    // A fixed instant instead of the system clock, so times derived from it are the same in each
    // run. loadDemoData uses it as well: a test that needs another moment sets it before loading.
    UtcTime markerNow = UtcTime::fromMillis(1'700'000'000'000);
    // Null unless a test supplies a controller, so callers have to cope with null. The core does
    // not own it: a raw pointer member is not deleted with the object, and the test must keep the
    // controller alive for as long as the core or a screen may use it.
    LumoraNotesController *notesController() const override { return notes; }
    // Recorded, and appended to `notes` when set.
    QCoro::Task<void> appendToNote(QString noteId, QString text) override;
    std::optional<StreamMarkerQuickAddRequest> quickStreamMarkerRequest() const override { return quickMarker; }
    // The id is taken by value because a coroutine keeps its own copy of such a parameter. With a
    // reference, a temporary passed by the caller could be gone when the coroutine resumes after a
    // suspension. The other task-returning members here follow the same rule.
    QCoro::Task<QList<StreamMarker>> streamMarkersForSession(QString sessionId) override;
    // Default arguments are chosen by the static type of the caller's pointer, not by the override
    // that runs. A call through a facade pointer uses the facade's default for `createdBy`, so the
    // two declarations have to agree.
    QCoro::Task<StreamMarker> createStreamMarker(std::chrono::microseconds adjustment, UtcTime capturedAt,
                                                 std::optional<QString> description, QString sessionId,
                                                 StreamMarkerAuthor createdBy = StreamMarkerAuthor()) override;
    QCoro::Task<StreamMarker> updateStreamMarker(std::chrono::microseconds adjustment,
                                                 std::optional<QString> description, StreamMarker marker) override;
    QCoro::Task<void> deleteStreamMarker(StreamMarker marker) override;
    // Makes the hotkey's next request (sequence one higher) and notifies.
    void requestQuickMarker(const QString &sessionId, UtcTime capturedAt);
    // The positions of the real marker rule, from the session's streams.
    QList<StreamMarkerPlatformTimestamp>
    previewStreamMarkerTimestampsForSession(std::chrono::microseconds adjustment, UtcTime capturedAt,
                                            const LumoraSession &markedSession) const override;

    // --- Session history ---------------------------------------------------
    // The stored sessions and their events ("historySessions", "mergeHistorySessions
    // <source> <target>", "deleteHistorySession <id>" and "resumeHistorySession
    // <id>" are recorded); statistics are counted from the events unless
    // `historyStats` holds the session's.
    QList<LumoraSession> historyStore;
    // Kept apart from `historyStore`, so adding a session does not add events to it. A test with
    // one session and three events for it, and no `historyStats` entry, gets statistics counted
    // from those three; an entry under the session's id replaces the count.
    QList<UnifiedEvent> historyEventStore;
    QHash<QString, SessionEventStatistics> historyStats;
    QCoro::Task<QList<LumoraSession>> historySessions(std::optional<qint64> startedBeforeUs, int limit) override;
    // The optional result leaves room for an id that matches no session, so callers check it
    // before reading the value.
    QCoro::Task<std::optional<LumoraSession>> historySession(QString sessionId) override;
    QCoro::Task<QList<UnifiedEvent>> historyEvents(QString sessionId, QList<UnifiedEventType> types,
                                                   std::optional<qint64> beforeSequence = std::nullopt) override;
    QCoro::Task<SessionEventStatistics> historyStatistics(QString sessionId) override;
    // Both parameters are strings, so swapping them still compiles. The source comes first and the
    // target second, in the same order as in the recorded call.
    QCoro::Task<LumoraSession> mergeHistorySessions(QString sourceSessionId, QString targetSessionId) override;
    QCoro::Task<void> deleteHistorySession(QString sessionId) override;
    QCoro::Task<void> resumeHistorySession(QString sessionId) override;

    // --- Revisions ------------------------------------------------------------
    RevisionNotifier &ttsSettingsRevision() const override { return *_ttsSettingsRevision; }
    // Const accessors can return a mutable notifier because a const unique_ptr does not make its
    // pointee const. Code that holds a const core can therefore still subscribe. Each area has a
    // notifier of its own, so a queue listener is separate from a settings listener.
    RevisionNotifier &ttsQueueRevision() const override { return *_ttsQueueRevision; }
    RevisionNotifier &summarySettingsRevision() const override { return *_summarySettingsRevision; }
    RevisionNotifier &summaryRuntimeRevision() const override { return *_summaryRuntimeRevision; }
    RevisionNotifier &workspaceSettingsRevisionNotifier() const override { return *_workspaceSettingsRevision; }
    RevisionNotifier &hotkeysRevision() const override { return *_hotkeysRevision; }
    RevisionNotifier &demoDataRevision() const override { return *_demoDataRevision; }

    // --- Stream workspace and chat settings -----------------------------------
    // Built from the workspace fields at each call.
    const ChatBehaviorSettings &chatBehaviorSettings() const override;
    // Concerns the messages shown in the chat. Whether they are spoken is a different flag, kept
    // in `textSettings` and changed by setTtsSpeakTwitchSharedChatMessages, so a test can turn one
    // off and leave the other on.
    void setShowTwitchSharedChatMessages(bool show) override
    {
        setFlag(twitchSharedChat, show, "setShowTwitchSharedChatMessages");
    }
    void setShowModerationEventsInChat(bool show) override
    {
        setFlag(moderationEventsInChat, show, "setShowModerationEventsInChat");
    }
    void setShowPlatformBadgesInChat(bool show) override
    {
        setFlag(platformBadgesInChat, show, "setShowPlatformBadgesInChat");
    }
    void swapStreamWorkspacePanels(StreamWorkspacePanel first, StreamWorkspacePanel second) override;

    // --- Speech settings ---------------------------------------------------------
    QString ttsProvider = QStringLiteral("lumora-standard");
    // The hosted voices by tier: (tier id, label) and each tier's (voice id, label).
    QList<std::pair<QString, QString>> voiceTiers;
    // Keyed by the tier id, the first half of a `voiceTiers` pair. For a tier ("basic", "Basic")
    // the voices belong under "basic", not under the label, and a test fills both containers to
    // describe one tier.
    QHash<QString, QList<std::pair<QString, QString>>> tierVoices;
    std::optional<QString> voiceTier;
    std::optional<QString> ttsLanguage;
    // Starts as "loaded", so a screen does not begin in a waiting or failed state. The status and
    // `catalogError` are independent fields: to show a failed catalog a test sets both.
    QString catalogStatus = QStringLiteral("loaded");
    std::optional<QString> catalogError;
    int catalogRetries = 0;
    QList<WindowsSapiVoice> windowsVoices;
    bool windowsVoicesLoading = false;
    std::optional<QString> windowsError;
    std::optional<QString> windowsVoice;
    int windowsRate = 0;
    int windowsSettingsOpened = 0;
    TtsTextSettings textSettings;
    bool speakModerationEvents = false;
    // (id, label); "auto" first.
    QList<std::pair<QString, QString>> audioOutputs{{QStringLiteral("auto"), QStringLiteral("Default Windows device")}};
    // The device watches screens hold now.
    std::shared_ptr<int> audioDeviceWatches = std::make_shared<int>(0);
    // The id and the label are stored separately, and the getters do not look one up from the
    // other. A test that writes a new device id directly must write its label as well, or the
    // screen is given the old name.
    QString audioOutputDevice = QStringLiteral("auto");
    QString audioOutputLabel = QStringLiteral("Default Windows device");
    std::optional<QString> audioOutputFailure;
    double chatVolume = 1.0;

    QString globalTtsProviderId() const override { return ttsProvider; }
    QCoro::Task<void> setGlobalTtsProvider(QString providerId) override;
    QList<std::pair<QString, QString>> ttsSelectedTierVoiceOptions() const override;
    QCoro::Task<void> setGlobalTtsVoice(QString voiceId) override;
    std::optional<QString> globalTtsVoiceTierId() const override;
    QList<std::pair<QString, QString>> ttsVoiceTierOptions() const override { return voiceTiers; }
    std::optional<std::pair<QString, QString>> selectedTtsVoiceTier() const override;
    QCoro::Task<void> setGlobalTtsVoiceTier(QString tierId) override;
    std::optional<QString> globalTtsLanguageCode() const override { return ttsLanguage; }
    QCoro::Task<void> setGlobalTtsLanguage(QString languageCode) override;
    QString ttsVoiceCatalogStatus() const override { return catalogStatus; }
    std::optional<QString> ttsVoiceCatalogError() const override { return catalogError; }
    QCoro::Task<void> retryTtsVoiceCatalog() override;
    QList<WindowsSapiVoice> windowsTtsVoicesForLanguage() const override;
    bool windowsTtsVoicesLoading() const override { return windowsVoicesLoading; }
    // Returns a reference to the live field, not a copy. Code that wants to compare the error
    // before and after an action has to copy it first, because the reference shows the new value
    // after the change.
    const std::optional<QString> &windowsTtsError() const override { return windowsError; }
    QCoro::Task<void> refreshWindowsTtsVoices() override;
    QCoro::Task<void> setWindowsTtsVoice(QString voiceId) override;
    int windowsTtsRate() const override { return windowsRate; }
    QCoro::Task<void> setWindowsTtsRate(int rate) override;
    QCoro::Task<void> openWindowsSpeechSettings() override;

    // The text getters from here to ttsSpeakTwitchSharedChatMessages read one settings object.
    // Assigning a new `textSettings` therefore changes their answers together, and there are no
    // separate fields to keep in step.
    QString ttsTemplate() const override { return textSettings.templateText(); }
    bool ttsSkipTemplateForConsecutiveUser() const override { return textSettings.skipTemplateForConsecutiveUser(); }
    bool ttsCollapseRepeatedLetters() const override { return textSettings.collapseRepeatedLetters(); }
    int ttsMaxRepeatedLetters() const override { return textSettings.maxRepeatedLetters(); }
    bool ttsNormalizePunctuation() const override { return textSettings.normalizePunctuation(); }
    int ttsMaxPunctuationRunLength() const override { return textSettings.maxPunctuationRunLength(); }
    bool ttsRemoveSpecialCharacters() const override { return textSettings.removeSpecialCharacters(); }
    bool ttsSpeakEmoji() const override { return textSettings.speakEmoji(); }
    bool ttsSpeakPlatformEmotes() const override { return textSettings.speakPlatformEmotes(); }
    bool ttsSpeakOnlyFirstPlatformEmote() const override { return textSettings.speakOnlyFirstPlatformEmote(); }
    bool ttsSkipMusicCommands() const override { return textSettings.skipMusicCommands(); }
    bool ttsSpeakTwitchSharedChatMessages() const override { return textSettings.speakTwitchSharedChatMessages(); }
    void setTtsTemplate(const QString &templateText) override;
    void setTtsSkipTemplateForConsecutiveUser(bool skip) override;
    void setTtsCollapseRepeatedLetters(bool collapse) override;
    void setTtsMaxRepeatedLetters(int count) override;
    void setTtsNormalizePunctuation(bool normalize) override;
    void setTtsMaxPunctuationRunLength(int length) override;
    void setTtsRemoveSpecialCharacters(bool remove) override;
    void setTtsSpeakEmoji(bool speak) override;
    void setTtsSpeakPlatformEmotes(bool speak) override;
    void setTtsSpeakOnlyFirstPlatformEmote(bool speakOnlyFirst) override;
    void setTtsSkipMusicCommands(bool skip) override;
    void setTtsSpeakTwitchSharedChatMessages(bool speak) override;
    void resetTtsTextSettings() override;
    // This flag has its own field, `speakModerationEvents`, outside `textSettings`. Replacing the
    // text settings object does not by itself change it.
    void setSpeakModerationEvents(bool speak) override;
    // The real text rules with the current settings and the given template.
    TtsTextPreview previewTtsText(StreamPlatform platform, const QString &message, const QString &templateText,
                                  const std::optional<QString> &userName = std::nullopt) const override;
    // As the controller: switching on is refused (with the status line)
    // while Gemini speaks the chat without a key; the flag moves the speech
    // settings revision.
    QCoro::Task<void> setTtsEnabled(bool enabled) override;
    // The preview records "previewGlobalTtsVoice <line>" and runs until
    // stopped (or `previewRefusal` refuses it with its text).
    bool previewPlaying = false;
    // This is what the screen reads through ttsVoicePreviewError(), while `previewRefusal` is what
    // a test sets in advance to make the next attempt fail. Setting the refusal alone shows
    // nothing until a preview is requested.
    std::optional<QString> previewError;
    std::optional<QString> previewRefusal;
    QCoro::Task<void> previewGlobalTtsVoice(QString phrase) override;
    QCoro::Task<void> stopTtsVoicePreview() override;
    bool ttsVoicePreviewPlaying() const override { return previewPlaying; }
    std::optional<QString> ttsVoicePreviewError() const override { return previewError; }

    QList<std::pair<QString, QString>> ttsAudioOutputOptions() const override;
    // The returned pointer is the watch itself: the caller keeps it while it needs device updates,
    // and releasing the last copy ends the watch. One screen takes `audioDeviceWatches` from 0 to
    // 1, and closing it should bring it back to 0. Discarding the result ends the watch
    // immediately.
    std::shared_ptr<void> watchTtsAudioOutputDevices() override;
    QString selectedTtsAudioOutputDeviceId() const override { return audioOutputDevice; }
    QString selectedTtsAudioOutputDeviceLabel() const override { return audioOutputLabel; }
    bool ttsAudioOutputFallbackActive() const override;
    std::optional<QString> ttsAudioOutputError() const override { return audioOutputFailure; }
    // Returns the stored number unchanged. No range is applied on reading, so a value a test
    // writes directly reaches the screen as it is.
    double ttsChatVolume() const override { return chatVolume; }
    QCoro::Task<void> setTtsAudioOutputDevice(QString deviceId) override;
    QCoro::Task<void> setTtsChatVolume(double volume) override;

    // --- Gemini -------------------------------------------------------------------
    // connectGeminiTts accepts any key that is not blank (failNext refuses
    // one) and lists `geminiVoicesOnConnect`.
    std::optional<QString> geminiKey;
    GeminiTtsSettings gemini;
    // The voices the screen sees now, empty at first. `geminiVoicesOnConnect` is the list waiting
    // for a successful connection: with the defaults, connecting takes the visible list from 0
    // voices to 2. To start a test already connected, fill this list and `geminiKey` directly.
    QList<GeminiVoice> geminiVoices;
    QList<GeminiVoice> geminiVoicesOnConnect{{QStringLiteral("gemini:Kore"), QStringLiteral("Kore · Firm")},
                                             {QStringLiteral("gemini:Puck"), QStringLiteral("Puck · Upbeat")}};
    std::optional<QString> geminiError;
    int geminiRefreshes = 0;
    QCoro::Task<void> connectGeminiTts(QString key) override;
    QCoro::Task<void> disconnectGeminiTts() override;
    void addGeminiProvider() override;
    QCoro::Task<void> removeGeminiProvider() override;
    const GeminiTtsSettings &geminiSettings() const override { return gemini; }
    // Tests for presence, not content: a stored key counts even if its text is empty. A test that
    // wants the state without a key resets the optional instead of assigning an empty string.
    bool hasGeminiApiKey() const override { return geminiKey.has_value(); }
    // A key alone is enough to make the provider count as added. With providerAdded() false and a
    // key stored the answer is true, so removing the provider takes both: the stored flag off and
    // the key cleared.
    bool geminiProviderAdded() const override { return gemini.providerAdded() || geminiKey.has_value(); }
    bool geminiProviderExpanded() const override { return gemini.providerExpanded(); }
    void setGeminiProviderExpanded(bool expanded) override;
    QString geminiTtsModel() const override { return gemini.model(); }
    void setGeminiTtsModel(const QString &model) override;
    QString geminiChatStyle() const override { return gemini.chatStyle(); }
    void setGeminiChatStyle(const QString &style) override;
    QString geminiSummaryStyle() const override { return gemini.summaryStyle(); }
    void setGeminiSummaryStyle(const QString &style) override;
    QString geminiChatVoiceId() const override { return gemini.chatVoiceId(); }
    void setGeminiChatVoice(const QString &voiceId) override;
    QList<GeminiVoice> geminiTtsVoices() const override { return geminiVoices; }
    QString geminiVoiceLabel(const QString &voiceId) const override;
    const std::optional<QString> &geminiVoicesError() const override { return geminiError; }
    QCoro::Task<void> refreshGeminiVoices(bool force) override;

    // --- AI summary settings ----------------------------------------------------------
    // The workspace fields summaryOn, summaryMode, summaryThreshold and
    // summaryInterval hold the rest.
    QString summaryAssistant = QStringLiteral("Lumora");
    QString summaryGame;
    QString summaryStreamer;
    QString summaryLanguage = QStringLiteral("auto");
    // The interface language, separate from `summaryLanguage`. summaryLanguageCode() returns its
    // setting as stored, so "auto" comes back as "auto" whatever language is held here.
    QString applicationLanguage = QStringLiteral("en");
    // The texts the hotkey rows are worded in, as the real core words them; keys without it.
    const Translator *translator = nullptr;
    QString summaryPersonality = QStringLiteral("none");
    QString summaryInstruction;
    bool summarySpoilerProtection = true;
    bool summaryExcludeWidgetDisabled = true;
    bool summaryAddToChat = false;
    bool summaryVoiceOn = false;
    std::optional<QString> summaryVoice;
    QList<SummaryVoiceOption> summaryVoices;
    // The text, model and provider of the last summary are three independent optionals. A test
    // showing a finished summary fills the ones its screen displays; those left empty are reported
    // as absent.
    std::optional<QString> lastSummary;
    std::optional<QString> lastSummaryModelName;
    std::optional<QString> lastSummaryProviderName;
    QCoro::Task<void> setSummaryEnabled(bool enabled) override;
    QString summaryAssistantName() const override { return summaryAssistant; }
    QString summaryGameTitle() const override { return summaryGame; }
    QString summaryStreamerName() const override { return summaryStreamer; }
    QString summaryLanguageCode() const override { return summaryLanguage; }
    QString summaryPersonalityId() const override { return summaryPersonality; }
    QString summaryCustomInstruction() const override { return summaryInstruction; }
    bool summarySpoilerProtectionEnabled() const override { return summarySpoilerProtection; }
    bool summaryExcludeWidgetDisabledUsers() const override { return summaryExcludeWidgetDisabled; }
    bool summaryAddResultToChat() const override { return summaryAddToChat; }
    bool summaryVoiceEnabled() const override { return summaryVoiceOn; }
    std::optional<QString> lastSummaryText() const override { return lastSummary; }
    std::optional<QString> lastSummaryModel() const override { return lastSummaryModelName; }
    std::optional<QString> lastSummaryProvider() const override { return lastSummaryProviderName; }
    QCoro::Task<void> setSummaryTriggerMode(QString modeId) override;
    QCoro::Task<void> setSummaryIntervalMinutes(int minutes) override;
    QCoro::Task<void> setSummaryMessageThreshold(int threshold) override;
    QCoro::Task<void> setSummaryContext(SummaryContext context) override;
    QCoro::Task<void> setSummaryLanguageCode(QString languageCode) override;
    QCoro::Task<void> setSummaryPersonality(QString personalityId) override;
    QCoro::Task<void> setSummaryCustomInstruction(QString instruction) override;
    QCoro::Task<void> setSummarySpoilerProtectionEnabled(bool enabled) override;
    QCoro::Task<void> setSummaryExcludeWidgetDisabledUsers(bool exclude) override;
    QCoro::Task<void> setSummaryAddResultToChat(bool add) override;
    QCoro::Task<void> setSummaryVoiceEnabled(bool enabled) override;
    QString summaryFallbackName = QStringLiteral("Streamer");
    // The speaking flag, the waiting count and the voice error are plain fields with no link
    // between them. A test can show two waiting summaries with nothing speaking, but has to keep
    // the combination sensible itself.
    bool summarySpeaking = false;
    int summaryWaiting = 0;
    std::optional<QString> summaryVoiceFailure;
    QString summaryFallbackStreamerName() const override { return summaryFallbackName; }
    QString summaryInterfaceLanguageCode() const override { return applicationLanguage; }
    // Notifies at each call, even when the code is the same as before, and does not itself bump a
    // revision or add to `calls`. It leaves `translator` alone, so a test that switches the
    // wording as well sets that pointer before calling this, and the listeners then read both new
    // values.
    void setInterfaceLanguageCode(const QString &languageCode) override
    {
        applicationLanguage = languageCode;
        notify();
    }
    bool summaryVoiceSpeaking() const override { return summarySpeaking; }
    int summaryVoiceQueueLength() const override { return summaryWaiting; }
    std::optional<QString> summaryVoiceError() const override { return summaryVoiceFailure; }
    std::optional<QString> summaryVoiceId() const override { return summaryVoice; }
    // The provider is worked out from the chosen voice at each call and is not stored. Changing
    // `summaryVoice` can change the provider with it, and setSummaryVoiceProvider can affect this
    // answer only by choosing another voice or none.
    QString summaryVoiceProviderId() const override { return summaryVoiceProviderIdFor(summaryVoice); }
    QString effectiveSummaryLanguageCode() const override;
    QList<SummaryVoiceOption> summaryVoiceOptions() const override { return summaryVoices; }
    QString summaryVoiceLabel(const QString &voiceId) const override;
    QCoro::Task<void> setSummaryVoice(QString voiceId) override;
    QCoro::Task<void> setSummaryVoiceProvider(QString providerId) override;

    // --- Global hotkeys -------------------------------------------------------------
    // Rows carry the label and description keys untranslated. A refusal set
    // in `hotkeyRefusals` (by action id) answers setGlobalHotkey once.
    LumoraHotkeyPreferences hotkeyBindings;
    // Holds separate error texts by key, while `hotkeyFailure` is the single message returned by
    // globalHotkeyError(). Setting one does not set the other.
    QHash<QString, QString> hotkeyErrors;
    // An entry is used up by the attempt it refuses. With a text stored for one action, the first
    // setGlobalHotkey for it returns that text and a second attempt is no longer refused by it,
    // which lets a test cover a failure followed by a retry.
    QHash<QString, QString> hotkeyRefusals;
    // Holds a single action id, so at most one row can be recording at a time. An empty optional
    // means that none is.
    std::optional<QString> recordingHotkey;
    std::optional<QString> hotkeyFailure;
    QList<GlobalHotkeyRow> globalHotkeys() const override;
    // A returned text is the reason for a refusal, and an empty optional means that the keys were
    // accepted. Callers must look at the result, because a refusal arrives as a value and not as
    // an exception.
    QCoro::Task<std::optional<QString>> setGlobalHotkey(QString actionId, GlobalHotkeyKeys keys) override;
    QCoro::Task<void> beginGlobalHotkeyRecording(QString actionId) override;
    QCoro::Task<void> cancelGlobalHotkeyRecording() override;
    std::optional<QString> recordingGlobalHotkeyActionId() const override { return recordingHotkey; }
    std::optional<QString> globalHotkeyError() const override { return hotkeyFailure; }
    QCoro::Task<void> resetGlobalHotkeys() override;
    QCoro::Task<void> refreshGlobalHotkeys() override;

    // --- Demo data -----------------------------------------------------------------------
    // loadDemoData builds the real demo workspace at `markerNow`, points
    // `demo` at it and shows its events; clearDemoData brings the live
    // events back.
    QCoro::Task<void> loadDemoData() override;
    // Unlike loading, this is a plain call, so there is no task to await before reading the
    // restored events.
    void clearDemoData() override;

private:
    // Writes through a reference, so the same helper serves flags of this class and inherited
    // ones. Settings kept inside an object behind getters cannot be passed this way; the two
    // helpers below take a whole new settings value instead.
    void setFlag(bool &field, bool value, const char *call);
    // Signals both kinds of listener: those on the given area's revision and those on the core as
    // a whole. The changed field must be assigned before this call, because listeners may read it
    // back while they are being notified.
    void bumpAndNotify(RevisionNotifier &revision);
    // Takes the complete new settings, so a setter starts from the current ones and changes a
    // single part; starting from defaults would lose the others. `call` and `detail` form the
    // recorded entry, such as "setTtsSpeakEmoji" and "0".
    void updateTextSettings(const TtsTextSettings &settings, const char *call, const QString &detail);
    // Covers what GeminiTtsSettings holds. The API key is in `geminiKey`, outside that object, so
    // an operation that changes the key has to update it separately.
    void saveGemini(const GeminiTtsSettings &settings, const char *call, const QString &detail);
    // A plain call, not a coroutine: g++ 12 destroys temporaries built inside
    // a co_await expression twice.
    void changeSummary(const char *call, const QString &detail, const std::function<void()> &change);

    // The core owns the notifiers and creates them with itself, so the accessors above can
    // dereference without a null check. They are destroyed before the QObject base emits
    // destroyed(), so a handler of that signal must not use them, and references taken from the
    // accessors must not outlive the core.
    std::unique_ptr<RevisionNotifier> _ttsSettingsRevision = std::make_unique<RevisionNotifier>();
    std::unique_ptr<RevisionNotifier> _ttsQueueRevision = std::make_unique<RevisionNotifier>();
    std::unique_ptr<RevisionNotifier> _summarySettingsRevision = std::make_unique<RevisionNotifier>();
    std::unique_ptr<RevisionNotifier> _summaryRuntimeRevision = std::make_unique<RevisionNotifier>();
    std::unique_ptr<RevisionNotifier> _workspaceSettingsRevision = std::make_unique<RevisionNotifier>();
    std::unique_ptr<RevisionNotifier> _hotkeysRevision = std::make_unique<RevisionNotifier>();
    std::unique_ptr<RevisionNotifier> _demoDataRevision = std::make_unique<RevisionNotifier>();
    // Mutable because the const getter chatBehaviorSettings() rebuilds it and returns a reference,
    // which needs storage that outlives the call. The next call overwrites the same object, so a
    // caller comparing old and new settings copies the first result.
    mutable ChatBehaviorSettings _chatBehavior;
    // Owns the data that `demo` points at while the demo is shown. It must stay in place for that
    // time, and the pointer has to be cleared or redirected before this is reset or replaced, or
    // it would dangle.
    std::optional<DemoWorkspaceData> _loadedDemo;
    // The events to bring back when the demo ends. They have to be saved before the demo's events
    // take their place; saving again while the demo is showing would store demo events as the live
    // ones.
    QList<UnifiedEvent> _liveEventsBeforeDemo;
};
