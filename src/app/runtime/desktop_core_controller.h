#pragma once

#include "app/runtime/desktop_core_environment.h"
#include "app/runtime/desktop_core_facade.h"
#include "app/runtime/demo_workspace_data.h"
#include "app/runtime/summary_chat_feed.h"
#include "app/runtime/summary_voice_selection.h"
#include "core/common/async_write_queue.h"
#include "core/common/completion.h"
#include "app/runtime/debug_event_emitters.h"
#include "core/common/core_runtime_error.h"
#include "core/common/lifetime_guard.h"
#include "core/events/data/event_repository.h"
#include "features/settings/domain/chat_behavior_settings.h"
#include "features/moderation/domain/moderator_runtime_state.h"
#include "features/stream_markers/domain/stream_marker.h"
#include "features/tiktok/domain/tiktok_automation.h"
#include "features/tts/domain/gemini_tts_settings.h"
#include "features/tts/domain/system_voice_backend.h"
#include "features/tts/domain/tts_text_settings.h"
#include "features/ai_summary/domain/summary_settings.h"
#include "features/tts/application/tts_controller.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AuthController;
class Clock;
class CredentialStore;
class DesktopCoreParts;
class LumoraCoreRuntime;
class LumoraDatabase;
class LumoraNotesController;
class RevisionNotifier;
class ScheduledTimer;
class SystemBrowser;
class Translator;
class KickRuntimeController;
class TikTokRuntimeController;
class TwitchRuntimeController;
class YouTubeRuntimeController;
class PlatformConnectionsCoordinator;
class QuietHeapTrim;
class LiveWorkspaceProjection;
class WorkspaceRecovery;
class ModerationManagementController;
class MusicRequestCoordinator;
class MusicQueuePanelAdapter;
class MusicLinkRequestController;
class SpotifySongRequestController;
class SummaryController;
class ManagedWidgetStudioFacade;
class WidgetManagementController;
class LumoraHotkeyController;
class StreamMarkerService;
class ModerationRelayCommandHandler;
class ModerationScreenSource;
enum class ModerationRelayStatus;
class ModeratorCommandAuthorizer;
class DesktopCoreModerationTarget;
struct WidgetRuntimeStatus;
class Completion;
class TtsController;
class TtsVoiceCatalogController;
class TtsAudioOutputController;
class SummaryVoiceController;
class GeminiTtsProvider;

// The whole runtime of one signed-in account and the one facade every screen
// talks to. `create` opens the database, reads every stored setting, builds
// the connectors, the core runtime, speech, summaries, music requests, the
// overlay widget stack, moderation and hotkeys in a fixed order, and undoes
// what it built when a step fails. `shutdown` takes it all down again in a
// fixed order, draining every queued settings write before the database
// closes. Everything runs on the Qt event loop.
class DesktopCoreController final : public DesktopCoreFacade, public DebugEventEmitters {
    Q_OBJECT

public:
    static constexpr double minimumPanelWidth = 248;
    static constexpr double maximumPanelWidth = 720;
    static constexpr double minimumPanelHeight = 80;
    static constexpr double maximumPanelHeight = 2400;

    // The members below are grouped by family; each family is defined in
    // desktop_core_controller_<family>.cpp (construction, lifecycle and
    // collaborators in desktop_core_controller.cpp).

    // Builds the runtime of the account `auth` holds (it must be signed in)
    // in the interface language `localeCode`. Fails with the error of the
    // step that failed, after releasing everything built before it.
    static QCoro::Task<std::unique_ptr<DesktopCoreController>> create(DesktopCoreEnvironment environment,
                                                                      AuthController &auth, QString localeCode);
    ~DesktopCoreController() override;

    // --- Lifecycle and status ------------------------------------------
    std::optional<QString> statusMessage() const override { return _statusMessage; }
    void clearStatusMessage() override;
    void startBackgroundServices() override;
    QCoro::Task<void> shutdown() override;
    void dispose() override;
    QCoro::Task<void> shutdownEnded() override;
    bool isShutDown() const { return _disposed; }
    QString apiBaseUrl() const override { return _environment.apiBaseUrl; }
    // The deployment of the product service this runtime was built for.
    const AppEnvironmentProfile &serverProfile() const { return _environment.server; }
    // The core runtime's error callback: the error's text becomes the status
    // message.
    static void reportCoreError(DesktopCoreController &controller, const CoreRuntimeError &error)
    {
        controller.handleCoreError(error);
    }

    RevisionNotifier &ttsSettingsRevision() const override { return *_ttsSettingsRevision; }
    RevisionNotifier &ttsQueueRevision() const override { return *_ttsQueueRevision; }
    RevisionNotifier &summarySettingsRevision() const override { return *_summarySettingsRevision; }
    RevisionNotifier &summaryRuntimeRevision() const override { return *_summaryRuntimeRevision; }
    RevisionNotifier &workspaceSettingsRevisionNotifier() const override { return *_workspaceSettingsRevision; }
    RevisionNotifier &hotkeysRevision() const override { return *_hotkeysRevision; }
    RevisionNotifier &demoDataRevision() const override { return *_demoDataRevision; }

    // --- Collaborators other screens use -----------------------------
    LumoraCoreRuntime &runtime() const;
    LumoraDatabase &database() const;
    SummaryController &summary() const;
    LumoraNotesController &notes() const;
    WidgetManagementController &widgetManagement() const;
    ModerationManagementController &moderationManagement() const;
    // The relay's status (stopped while no relay runs) and error text.
    ModerationRelayStatus moderationRelayStatus() const;
    std::optional<QString> moderationRelayError() const;
    SpotifySongRequestController &spotifyRequests() const;
    MusicRequestCoordinator &musicRequests() const;
    MusicLinkRequestController &musicLinkRequests() const;
    StreamMarkerService &streamMarkers() const;
    LumoraHotkeyController &hotkeys() const;
    TwitchRuntimeController &twitchRuntime() const;
    YouTubeRuntimeController &youtubeRuntime() const;
    TikTokRuntimeController &tiktokRuntime() const;
    KickRuntimeController &kickRuntime() const;
    // The platform side the connections screen acts through.
    PlatformConnectionsCoordinator &platforms() const;
    PlatformScreenFacade *platformScreen() const override;
    ModerationScreenSource *moderationScreen() const override { return _moderationScreen.get(); }
    MusicScreenSource *musicScreen() const override { return _musicScreen.get(); }
    WidgetStudioFacade *widgetStudio() const override;
    TikTokAutomationSettings tiktokAutomationSettings() const;
    // The chat speech controller and the hosted voice catalog, for the
    // screens that show the queue and the voice selectors.
    TtsController &ttsController() const;
    TtsVoiceCatalogController &ttsVoiceCatalog() const;
    TtsAudioOutputController &ttsAudioOutput() const;
    LumoraNotesController *notesController() const override { return &notes(); }
    // The compact overlay's show/hide toggle, installed by the home screen.
    std::function<QCoro::Task<void>()> toggleOverlayHook;
    void setToggleOverlayHook(std::function<QCoro::Task<void>()> hook) override { toggleOverlayHook = std::move(hook); }

    // --- Live workspace (_workspace.cpp) ----------------------------------
    QList<UnifiedEvent> events() const override;
    QCoro::Task<QList<UnifiedEvent>> olderLiveEvents(qint64 beforeSequence) override;
    QList<UnifiedEvent> storedEventsPanelEvents() const override;
    bool shouldShowEventInStreamWorkspace(const UnifiedEvent &event) const override;
    QList<SummaryChatEntry> summaryChatEntries() const override;
    std::optional<LumoraSession> workspaceSession() const override;
    std::optional<LumoraSession> activeSession() const override;
    const DemoWorkspaceData *demoData() const override { return _demoData ? &*_demoData : nullptr; }
    YouTubeTemporaryDiagnostics *youtubeDiagnostics() const override;
    int twitchMediaRevision() const override { return _twitchMediaRevision; }
    QList<PlatformConnection> connections() const override;
    std::optional<PlatformConnection> connectionFor(StreamPlatform platform) const override;
    QCoro::Task<void> connectAll() override;
    QCoro::Task<void> connectPlatform(StreamPlatform platform) override;
    QList<StreamTopLikerEntry> topLikers() const override;
    QList<StreamTopDonatorEntry> topDonators() const override;
    QList<PlatformUser> tiktokLiveViewers() const override;
    QList<WorkspaceOnlineModerator> onlineModerators() const override;
    bool canStartNewSession() const override;
    QCoro::Task<void> startNewWorkspaceSession() override;
    bool canClearWorkspace() const override;
    QCoro::Task<void> clearWorkspace() override;

    // --- Layout and chat options (_layout.cpp) ----------------------------
    const ChatBehaviorSettings &chatBehaviorSettings() const override { return _chatBehaviorSettings; }
    double streamRankingsWidth() const override;
    double streamLiveColumnWidth() const override;
    double streamNotesWidth() const override;
    double streamMusicWidth() const override;
    double streamImportantWidth() const override;
    void setStreamRankingsWidth(double width) override;
    void setStreamLiveColumnWidth(double width) override;
    void setStreamNotesWidth(double width) override;
    void setStreamMusicWidth(double width) override;
    void setStreamImportantWidth(double width) override;
    std::optional<double> streamLeftColumnTopHeight() const override;
    std::optional<double> streamRightColumnTopHeight() const override;
    void setStreamLeftColumnTopHeight(double height) override;
    void setStreamRightColumnTopHeight(double height) override;
    void setStreamTopLikersHeight(double height) { setStreamLeftColumnTopHeight(height); }
    void setStreamLiveViewersHeight(double height) { setStreamRightColumnTopHeight(height); }
    StreamPanelOrder streamWorkspacePanelOrder() const override;
    void moveStreamWorkspacePanel(StreamWorkspacePanel dragged, StreamWorkspacePanel target,
                                  StreamPanelDropZone zone) override;
    void swapStreamWorkspacePanels(StreamWorkspacePanel first, StreamWorkspacePanel second) override;
    bool canConfigureTikTokPanels() const override;
    bool showTopLikersPanel() const override;
    bool showTopDonatorsPanel() const override;
    bool showLiveViewersPanel() const override;
    bool shouldShowTopLikersPanel() const override;
    bool shouldShowTopDonatorsPanel() const override;
    bool shouldShowLiveViewersPanel() const override;
    void setShowTopLikersPanel(bool show) override;
    void setShowTopDonatorsPanel(bool show) override;
    void setShowLiveViewersPanel(bool show) override;
    bool showEventsPanel() const override { return _chatBehaviorSettings.showEventsPanel(); }
    bool showNotesPanel() const override { return _chatBehaviorSettings.showNotesPanel(); }
    bool showModerationEventsInChat() const override { return _chatBehaviorSettings.showModerationEventsInChat(); }
    bool showPlatformBadgesInChat() const override { return _chatBehaviorSettings.showPlatformBadgesInChat(); }
    bool showTwitchSharedChatMessages() const override
    {
        return _chatBehaviorSettings.showTwitchSharedChatMessages();
    }
    void setShowNotesPanel(bool show) override;
    void setShowEventsPanel(bool show) override;
    void setShowTwitchSharedChatMessages(bool show) override;
    void setShowModerationEventsInChat(bool show) override;
    void setShowPlatformBadgesInChat(bool show) override;
    int workspaceSettingsRevision() const override;
    bool streamerImportantMessagesVisible() const override { return _streamerImportantMessagesVisible; }
    void setStreamerImportantMessagesVisible(bool visible) override;

    // --- Music requests (_music.cpp) --------------------------------------
    bool showMusicWorkspacePanel() const override;
    MusicQueuePanelSource *musicQueuePanelSource() const override;
    MusicRequestCoordinator *musicCoordinator() const override;
    MusicLinkRequestController *musicLinkRequestController() const override;
    QCoro::Task<void> setShowMusicWorkspacePanel(bool show) override;

    // --- Viewers, messages and moderators (_moderation.cpp) ---------------
    PlatformUser resolveUser(const PlatformUser &user) const override;
    QString eventSummary(const UnifiedEvent &event) const override;
    QString resolvePlatformMediaUrl(const QString &url) const override;
    bool isMessageImportant(const UnifiedEvent &event) const override;
    QCoro::Task<void> setMessageImportant(QString eventId, bool important) override;
    QList<UnifiedEvent> importantMessagesForWorkspace() const override;
    MessageModerationDisposition messageModerationFor(const UnifiedEvent &event) const override;
    bool isSpoilerRevealedForStreamer(const UnifiedEvent &event) const override;
    void revealSpoilerForStreamer(const QString &eventId) override;
    QCoro::Task<void> hideMessage(QString eventId) override;
    QCoro::Task<void> markMessageAsSpoiler(QString eventId) override;
    QCoro::Task<void> restoreMessage(QString eventId) override;
    // Sets the message's disposition once `check` let it (see MessageModerationController).
    QCoro::Task<void> setDisposition(QString eventId, MessageModerationDisposition disposition,
                                     MessageDispositionCheck check = {});
    std::optional<PinnedMessageState> pinnedMessage() const override;
    QCoro::Task<void> setPinnedMessage(QString text, std::chrono::milliseconds duration) override;
    QCoro::Task<void> clearPinnedMessage() override;
    std::optional<UserOverride> userOverrideFor(const PlatformUser &user) const override;
    bool isTtsEnabledFor(const PlatformUser &user) const override;
    bool isWidgetMessagesEnabledFor(const PlatformUser &user) const override;
    bool isMusicRequestsEnabledFor(const PlatformUser &user) const override;
    std::optional<QString> ttsVoiceOverrideFor(const PlatformUser &user) const override;
    QCoro::Task<void> saveUserPreferences(PlatformUser user, std::optional<QString> customName, bool ttsEnabled,
                                          bool widgetMessagesEnabled, bool musicRequestsEnabled) override;
    // saveUserPreferences applied at once; `musicRequestsEnabled` none keeps
    // the viewer's current flag.
    void saveUserPreferencesNow(const PlatformUser &user, std::optional<QString> customName, bool ttsEnabled,
                                bool widgetMessagesEnabled, std::optional<bool> musicRequestsEnabled);
    QCoro::Task<void> setUserTtsVoiceOverride(PlatformUser user, std::optional<QString> voiceId) override;
    QStringList blacklistWords() const override;
    QCoro::Task<void> addBlacklistWord(QString word) override;
    QCoro::Task<void> updateBlacklistWord(QString oldWord, QString newWord) override;
    QCoro::Task<void> removeBlacklistWord(QString word) override;
    // The moderators' view of the workspace, rebuilt from memory.
    ModeratorRuntimeState moderatorRuntimeState() const;

    // --- Overlay widgets (_widgets.cpp) -----------------------------------
    // The live workspace's real events (never the demo ones), for the
    // overlay widgets and the moderators' commands.
    QList<UnifiedEvent> liveEventsForWidgets() const;
    WidgetRuntimeStatus widgetRuntimeStatus() const;

    // --- Chat speech (_speech.cpp) -----------------------------------------
    TtsSnapshot ttsSnapshot() const override;
    QCoro::Task<void> setTtsEnabled(bool enabled) override;
    QCoro::Task<void> clearTtsQueue() override;
    QCoro::Task<void> skipCurrentTts() override;
    QList<std::pair<QString, QString>> ttsVoiceOptions() const override;
    QString ttsVoiceLabel(const QString &voiceId) const override;
    std::optional<QString> globalTtsVoiceId() const override;
    bool shouldPromptForMainTtsSetup() const override;
    QCoro::Task<void> markMainTtsSetupPromptShown() override;
    QCoro::Task<void> appendToNote(QString noteId, QString text) override;

    // Provider, hosted voices, tiers, language and installed voices.
    QString globalTtsProviderId() const override;
    QCoro::Task<void> setGlobalTtsProvider(QString providerId) override;
    QList<std::pair<QString, QString>> ttsSelectedTierVoiceOptions() const override;
    QCoro::Task<void> setGlobalTtsVoice(QString voiceId) override;
    std::optional<QString> globalTtsVoiceTierId() const override;
    QList<std::pair<QString, QString>> ttsVoiceTierOptions() const override;
    std::optional<std::pair<QString, QString>> selectedTtsVoiceTier() const override;
    QCoro::Task<void> setGlobalTtsVoiceTier(QString tierId) override;
    std::optional<QString> globalTtsLanguageCode() const override;
    QCoro::Task<void> setGlobalTtsLanguage(QString languageCode) override;
    QString ttsVoiceCatalogStatus() const override;
    std::optional<QString> ttsVoiceCatalogError() const override;
    QCoro::Task<void> retryTtsVoiceCatalog() override;
    QList<WindowsSapiVoice> windowsTtsVoicesForLanguage() const override;
    bool windowsTtsVoicesLoading() const override { return _windowsTtsVoicesLoading; }
    const std::optional<QString> &windowsTtsError() const override { return _windowsTtsError; }
    QCoro::Task<void> refreshWindowsTtsVoices() override;
    QCoro::Task<void> setWindowsTtsVoice(QString voiceId) override;
    int windowsTtsRate() const override;
    // Opens the Windows speech settings page; a failure becomes windowsTtsError.
    QCoro::Task<void> openWindowsSpeechSettings() override;
    QCoro::Task<void> setWindowsTtsRate(int rate) override;

    // Text settings of chat speech; the setters apply, persist and return.
    QString ttsTemplate() const override;
    bool ttsSkipTemplateForConsecutiveUser() const override;
    bool ttsCollapseRepeatedLetters() const override;
    int ttsMaxRepeatedLetters() const override;
    bool ttsNormalizePunctuation() const override;
    int ttsMaxPunctuationRunLength() const override;
    bool ttsRemoveSpecialCharacters() const override;
    bool ttsSpeakEmoji() const override;
    bool ttsSpeakPlatformEmotes() const override;
    bool ttsSpeakOnlyFirstPlatformEmote() const override;
    bool ttsSkipMusicCommands() const override;
    bool ttsSpeakTwitchSharedChatMessages() const override;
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
    void setSpeakModerationEvents(bool speak) override;
    // How a chat message would be spoken with `templateText`; nothing is said.
    TtsTextPreview previewTtsText(StreamPlatform platform, const QString &message, const QString &templateText,
                                  const std::optional<QString> &userName = std::nullopt) const override;
    // Why the system speech settings cannot be opened where Windows is not.
    static QString speechSettingsUnavailableText()
    {
        return QStringLiteral("not available on this system (its installed voices come from espeak-ng).");
    }
    QCoro::Task<void> previewGlobalTtsVoice(QString phrase) override;
    QCoro::Task<void> stopTtsVoicePreview() override;
    bool ttsVoicePreviewPlaying() const override;
    std::optional<QString> ttsVoicePreviewError() const override;

    // Where speech is heard.
    QList<std::pair<QString, QString>> ttsAudioOutputOptions() const override;
    std::shared_ptr<void> watchTtsAudioOutputDevices() override;
    QString selectedTtsAudioOutputDeviceId() const override;
    QString selectedTtsAudioOutputDeviceLabel() const override;
    bool ttsAudioOutputFallbackActive() const override;
    std::optional<QString> ttsAudioOutputError() const override;
    double ttsChatVolume() const override;
    QCoro::Task<void> setTtsAudioOutputDevice(QString deviceId) override;
    QCoro::Task<void> setTtsChatVolume(double volume) override;

    // --- Gemini voices through the streamer's own key (_gemini.cpp) -------
    QCoro::Task<void> connectGeminiTts(QString key) override;
    QCoro::Task<void> disconnectGeminiTts() override;
    void addGeminiProvider() override;
    QCoro::Task<void> removeGeminiProvider() override;
    const GeminiTtsSettings &geminiSettings() const override { return _geminiSettings; }
    const std::optional<QString> &geminiApiKey() const { return _geminiApiKey; }
    bool hasGeminiApiKey() const override { return _geminiApiKey.has_value(); }
    bool geminiProviderAdded() const override { return _geminiSettings.providerAdded() || _geminiApiKey.has_value(); }
    bool geminiProviderExpanded() const override { return _geminiSettings.providerExpanded(); }
    void setGeminiProviderExpanded(bool expanded) override;
    QString geminiTtsModel() const override { return _geminiSettings.model(); }
    void setGeminiTtsModel(const QString &model) override;
    QString geminiChatStyle() const override { return _geminiSettings.chatStyle(); }
    void setGeminiChatStyle(const QString &style) override;
    QString geminiSummaryStyle() const override { return _geminiSettings.summaryStyle(); }
    void setGeminiSummaryStyle(const QString &style) override;
    QString geminiChatVoiceId() const override { return _geminiSettings.chatVoiceId(); }
    void setGeminiChatVoice(const QString &voiceId) override;
    QList<GeminiVoice> geminiTtsVoices() const override { return _geminiVoices; }
    QString geminiVoiceLabel(const QString &voiceId) const override;
    const std::optional<QString> &geminiVoicesError() const override { return _geminiVoicesError; }
    QCoro::Task<void> refreshGeminiVoices(bool force) override;

    // --- AI summary (_summary.cpp) ------------------------------------------
    bool summaryEnabled() const override;
    QString summaryTriggerModeId() const override;
    QString summaryGenerationState() const override;
    int summaryMessageThreshold() const override;
    int summaryIntervalMinutes() const override;
    int summaryCollectedMessages() const override;
    double summaryProgress() const override;
    std::optional<QString> summaryError() const override;
    QCoro::Task<void> generateSummaryNow() override;
    QCoro::Task<void> setSummaryEnabled(bool enabled) override;

    // Summary settings; each setter hands one changed copy to the engine.
    QString summaryAssistantName() const override;
    QString summaryGameTitle() const override;
    QString summaryStreamerName() const override;
    QString summaryLanguageCode() const override;
    QString summaryPersonalityId() const override;
    QString summaryCustomInstruction() const override;
    bool summarySpoilerProtectionEnabled() const override;
    bool summaryExcludeWidgetDisabledUsers() const override;
    bool summaryAddResultToChat() const override;
    bool summaryVoiceEnabled() const override;
    std::optional<QString> lastSummaryText() const override;
    std::optional<QString> lastSummaryModel() const override;
    std::optional<QString> lastSummaryProvider() const override;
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
    QString summaryFallbackStreamerName() const override;
    QString summaryInterfaceLanguageCode() const override;
    void setInterfaceLanguageCode(const QString &languageCode) override;
    bool summaryVoiceSpeaking() const override;
    int summaryVoiceQueueLength() const override;
    std::optional<QString> summaryVoiceError() const override;

    // The summary's own voice: a hosted voice of the summary language or a
    // Gemini voice.
    std::optional<QString> summaryVoiceId() const override;
    QString summaryVoiceProviderId() const override;
    QString effectiveSummaryLanguageCode() const override;
    QList<SummaryVoiceOption> summaryVoiceOptions() const override;
    QString summaryVoiceLabel(const QString &voiceId) const override;
    QCoro::Task<void> setSummaryVoice(QString voiceId) override;
    QCoro::Task<void> setSummaryVoiceProvider(QString providerId) override;
    // The last voice chosen per provider, so that switching back restores it.
    const QHash<QString, QString> &summaryVoiceByProvider() const { return _summaryVoiceSelection.summaryVoiceByProvider(); }

    // --- Global hotkeys, by action id, for the hotkeys card (_hotkeys.cpp) --
    QList<GlobalHotkeyRow> globalHotkeys() const override;
    QCoro::Task<std::optional<QString>> setGlobalHotkey(QString actionId, GlobalHotkeyKeys keys) override;
    QCoro::Task<void> beginGlobalHotkeyRecording(QString actionId) override;
    QCoro::Task<void> cancelGlobalHotkeyRecording() override;
    std::optional<QString> recordingGlobalHotkeyActionId() const override;
    std::optional<QString> globalHotkeyError() const override;
    QCoro::Task<void> resetGlobalHotkeys() override;
    QCoro::Task<void> refreshGlobalHotkeys() override;
    // The latest quick-marker request of the hotkey (sequence 0: none yet).
    std::optional<StreamMarkerQuickAddRequest> quickStreamMarkerRequest() const override
    {
        return _quickStreamMarkerRequest;
    }
    void requestQuickStreamMarker();

    // --- Stream markers (_markers.cpp) ----------------------------------------
    // The stream markers of the projected session, by marked time.
    const QList<StreamMarker> &workspaceMarkers() const;
    QCoro::Task<StreamMarker> createStreamMarker(std::chrono::microseconds adjustment, UtcTime capturedAt,
                                                 std::optional<QString> description, QString sessionId,
                                                 StreamMarkerAuthor createdBy = StreamMarkerAuthor()) override;
    QCoro::Task<StreamMarker> updateStreamMarker(std::chrono::microseconds adjustment,
                                                 std::optional<QString> description, StreamMarker marker) override;
    QCoro::Task<void> deleteStreamMarker(StreamMarker marker) override;
    QCoro::Task<QList<StreamMarker>> streamMarkersForSession(QString sessionId) override;
    QList<StreamMarkerPlatformTimestamp> previewStreamMarkerTimestampsForSession(std::chrono::microseconds adjustment,
                                                                                 UtcTime capturedAt,
                                                                                 const LumoraSession &session) const override;

    // --- Session history (_history.cpp) ----------------------------------------
    QCoro::Task<QList<LumoraSession>> historySessions(std::optional<qint64> startedBeforeUs, int limit) override;
    QCoro::Task<std::optional<LumoraSession>> historySession(QString sessionId) override;
    // A page of 100 of the session's events of those types, older than
    // `beforeSequence` when given, oldest first.
    QCoro::Task<QList<UnifiedEvent>> historyEvents(QString sessionId, QList<UnifiedEventType> types,
                                                   std::optional<qint64> beforeSequence = std::nullopt) override;
    QCoro::Task<SessionEventStatistics> historyStatistics(QString sessionId) override;
    QCoro::Task<LumoraSession> mergeHistorySessions(QString sourceSessionId, QString targetSessionId) override;
    QCoro::Task<void> deleteHistorySession(QString sessionId) override;
    QCoro::Task<void> resumeHistorySession(QString sessionId) override;
    bool isAwaitingSessionResume() const override;

    // --- Demo data (_demo_data.cpp) ----------------------------------------------
    QCoro::Task<void> loadDemoData() override;
    void clearDemoData() override;

    // --- Developer tools' synthetic traffic (_debug.cpp) -------------------------
    DebugEventEmitters *debugEvents() override { return this; }
    MusicRequestCoordinator *musicRequestCoordinator() const override { return &musicRequests(); }
    SpotifySongRequestController *spotifySongRequests() const override { return &spotifyRequests(); }
    TikTokRuntimeController *tiktokRuntimeController() const override { return &tiktokRuntime(); }
    std::optional<QString> musicLinkLastError() const override;
    std::optional<QString> spotifyDeviceLastError() const override;
    QCoro::Task<void> emitDebugChat(StreamPlatform platform, QString text,
                                    std::optional<QString> twitchSharedSourceName = std::nullopt) override;
    QCoro::Task<void> emitDebugTtsBurst(StreamPlatform platform) override;
    QCoro::Task<void> emitDebugRichTtsSample(StreamPlatform platform) override;
    QCoro::Task<void> emitDebugGift(StreamPlatform platform) override;
    QCoro::Task<void> emitDebugSubscription(StreamPlatform platform) override;
    QCoro::Task<void> emitDebugFollow(StreamPlatform platform) override;
    QCoro::Task<void> emitDebugMusicRequest(StreamPlatform platform, QString request,
                                            std::optional<QString> userName = std::nullopt,
                                            QString userSuffix = QStringLiteral("chat")) override;
    QCoro::Task<void> emitDebugMusicMixedQueue() override;
    QCoro::Task<void> emitDebugMusicYandexYouTubeSpotifyQueue() override;
    // Debug events emitted so far by this core.
    qint64 debugEventCount() const { return _debugEventCounter; }

private:
    // What the speech settings screens show; compared to move the revision.
    struct TtsSettingsUiState {
        bool enabled = false;
        bool speakModerationEvents = false;
        TtsTextSettings textSettings;
        bool operator==(const TtsSettingsUiState &other) const;
    };

    DesktopCoreController(DesktopCoreEnvironment environment, AuthController &auth,
                          std::unique_ptr<DesktopCoreParts> parts);

    // Construction, background services and status (desktop_core_controller.cpp).
    static void startDetached(QCoro::Task<void> task);
    // Speech and the overlays put the link placeholder of the program's
    // language in place of a web address (desktop_core_controller_summary.cpp).
    void applyLinkPlaceholder();
    QCoro::Task<void> initialize();
    QCoro::Task<void> initializeAudioOutput(std::shared_ptr<Completion> ready);
    QCoro::Task<void> waitForAudioOutput();
    QCoro::Task<void> initializeWidgetManagement();
    QCoro::Task<void> initializeHotkeys();
    QCoro::Task<void> initializePlatformLinksInBackground();
    QCoro::Task<void> initializePlatformLink(StreamPlatform platform);
    QCoro::Task<void> pruneOldHistory();
    void notify();
    void notifyUnlessShutDown();
    void bump(RevisionNotifier &notifier);
    QCoro::Task<void> runAction(std::function<QCoro::Task<void>()> action);
    void handleCoreError(const CoreRuntimeError &error);
    void handlePlatformActionError(const QString &text);
    // Music changes move the workspace settings revision; a refused chat link
    // reaches the status line (_music.cpp).
    void followMusicRequests(MusicRequestCoordinator &musicRequests);
    // Tells the relay the moderators' runtime state may have changed; it is
    // built (moderatorRuntimeState()) only when a moderator may be shown it.
    void relayUpdate();
    // Handlers of the collaborators' change streams.
    void handleConnectionsChanged();
    void handleSpeechChanged();
    // Bumps the speech queue's revision after a speech change.
    void publishSpeechChange();
    // Tells the screens and the relay at the next frame; calls meanwhile join it.
    void notifyOnNextFrame();
    void handleSummarySnapshot();
    void handleSummaryChange();
    void handlePlatformRuntimeChange();
    void forgetSummaryChat();

    // Live workspace.
    std::optional<PlatformConnection> realConnectionFor(StreamPlatform platform) const;
    // The connection manager's latest list (never the demo connections).
    const QList<PlatformConnection> &latestConnections() const;

    // Layout and chat options.
    void updateChatBehaviorSettings(const ChatBehaviorSettings::Changes &changes);
    void storeWidth(double stored, double width, std::optional<double> ChatBehaviorSettings::Changes::*field);
    void setTikTokPanelShown(bool show, bool current, std::optional<bool> ChatBehaviorSettings::Changes::*field);
    void initializeTikTokPanelVisibilityIfNeeded();

    // Music requests.
    bool isTtsMusicCommand(const QString &text) const;

    // Developer tools.
    QCoro::Task<void> emitDebugEvent(UnifiedEventType type, EventPayloadPtr payload, StreamPlatform platform,
                                     QString userSuffix, std::optional<QString> userName);

    // Viewers, messages and the moderators' relay.
    UserOverride overrideSeed(const PlatformUser &user) const;
    void commitUserOverride(const UserOverride &override);
    void publishBlacklistChange();
    QCoro::Task<void> initializeModeratorProjection();
    void startModerationRelay();

    // Overlay widgets.
    void installWidgetHostStarter();

    // Chat speech.
    std::optional<QString> voiceFor(const PlatformUser &user) const;
    // The chat provider's voice without a viewer's own choice.
    std::optional<QString> previewVoice() const;
    QString speechLanguagePrimary() const;
    std::optional<QString> resolveWindowsTtsVoice(const std::optional<QString> &requested) const;
    TtsSettingsUiState captureTtsSettingsUiState() const;
    void handleCatalogChanged();
    void handleTtsTemporarilyUnavailable();
    void updateTtsTextSettings(const TtsTextSettings &settings);
    void updateTtsTextSettings(const TtsTextSettings::Changes &changes);

    // Gemini.
    void saveGeminiSettings(const GeminiTtsSettings &settings);
    void adoptGeminiVoices(QList<GeminiVoice> voices);
    // A Gemini engine of this account's address reading `key` and the
    // current model at each request.
    std::unique_ptr<GeminiTtsProvider> makeGeminiEngine(std::function<std::optional<QString>()> key,
                                                        std::function<QString()> style) const;

    // AI summary.
    QCoro::Task<void> updateSummarySettings(SummarySettings::Changes changes);
    SummaryVoiceController &summaryVoiceController() const;
    // Repairs the stored summary voice after the catalog or the summary
    // language changed.
    QCoro::Task<void> ensureValidSummaryVoice();

    // Global hotkeys.
    void wireHotkeys();

    // Stream markers.
    void upsertWorkspaceMarker(const StreamMarker &marker);
    QCoro::Task<void> restoreWorkspaceMarkers(QString sessionId);

    struct Wiring;

    DesktopCoreEnvironment _environment;
    AuthController &_auth;
    std::unique_ptr<DesktopCoreParts> _parts;
    std::unique_ptr<Wiring> _wiring;
    std::unique_ptr<MusicQueuePanelAdapter> _musicQueuePanel;

    std::optional<QString> _statusMessage;
    bool _disposed = false;
    // The notification of live events and speech changes waiting for the next frame.
    std::unique_ptr<ScheduledTimer> _frameNotification;
    // The speech queue or its switch changed since the last notification.
    bool _speechChangePending = false;
    // The summary's snapshot changed since the last notification.
    bool _summaryChangePending = false;
    // A speech failure was told as the status; the next one is told only
    // after speech has played again or was switched on.
    bool _speechFailureTold = false;
    // The heap's trim once chat and speech have been quiet.
    std::unique_ptr<QuietHeapTrim> _quietTrim;
    bool _shutdownStarted = false;
    // Settled by the shutdown's last step: only then may the controller go.
    Completion _shutdownEnded;
    bool _backgroundServicesStarted = false;
    std::shared_ptr<Completion> _ttsAudioOutputReady;
    std::function<QCoro::Task<void>()> _widgetHostStarter;
    QList<QMetaObject::Connection> _subscriptions;
    int _twitchMediaRevision = 0;

    std::unique_ptr<RevisionNotifier> _ttsSettingsRevision;
    std::unique_ptr<RevisionNotifier> _ttsQueueRevision;
    // Debug events emitted by this core; numbers their ids.
    qint64 _debugEventCounter = 0;
    std::unique_ptr<RevisionNotifier> _summarySettingsRevision;
    std::unique_ptr<RevisionNotifier> _summaryRuntimeRevision;
    std::unique_ptr<RevisionNotifier> _workspaceSettingsRevision;
    std::unique_ptr<RevisionNotifier> _hotkeysRevision;
    std::unique_ptr<RevisionNotifier> _demoDataRevision;

    std::unique_ptr<AsyncWriteQueue> _ttsSettingsWrites;
    std::unique_ptr<AsyncWriteQueue> _chatSettingsWrites;
    std::unique_ptr<AsyncWriteQueue> _geminiSettingsWrites;

    ChatBehaviorSettings _chatBehaviorSettings;
    std::unique_ptr<LiveWorkspaceProjection> _projection;
    std::unique_ptr<WorkspaceRecovery> _recovery;
    bool _sessionActionInProgress = false;
    SummaryChatFeed _summaryChat;
    bool _streamerImportantMessagesVisible = false;
    std::optional<DemoWorkspaceData> _demoData;
    QSet<QString> _demoImportantIds;
    TtsSettingsUiState _ttsSettingsUiSnapshot;
    std::optional<QString> _geminiApiKey;
    GeminiTtsSettings _geminiSettings;
    QList<GeminiVoice> _geminiVoices;
    QList<WindowsSapiVoice> _windowsVoices;
    bool _windowsTtsVoicesLoading = false;
    std::optional<QString> _windowsTtsError;
    qint64 _quickStreamMarkerSequence = 0;
    std::optional<StreamMarkerQuickAddRequest> _quickStreamMarkerRequest;
    // Where the core runtime's errors go: this controller once it exists.
    std::shared_ptr<DesktopCoreController *> _errorTarget;
    // Where the program's files told a refused save before this core put
    // its status line there; given back when the core goes.
    std::function<void(const QString &)> _previousSaveTell;
    bool _saveTellInstalled = false;
    void restoreSaveTell();
    std::shared_ptr<Completion> _geminiVoicesInFlight;
    // The Windows voice list load that concurrent refreshes share.
    std::shared_ptr<Completion> _windowsTtsVoicesInFlight;
    std::optional<UtcTime> _geminiVoicesFetchedAt;
    std::optional<QString> _geminiVoicesError;
    // The interface language given at creation; the summary's "auto" language.
    QString _applicationLanguageCode;
    SummaryVoiceSelection _summaryVoiceSelection;
    std::unique_ptr<DesktopCoreModerationTarget> _moderationTarget;
    // The handler asks the authorizer, so it goes first.
    std::unique_ptr<ModeratorCommandAuthorizer> _relayAccess;
    std::unique_ptr<ModerationRelayCommandHandler> _relayCommands;
    std::unique_ptr<ModerationScreenSource> _moderationScreen;
    std::unique_ptr<MusicScreenSource> _musicScreen;
    std::unique_ptr<ManagedWidgetStudioFacade> _widgetStudio;

    LifetimeGuard _lifetime;
};
