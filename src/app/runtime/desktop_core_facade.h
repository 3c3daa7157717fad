#pragma once

#include "app/runtime/summary_voice_selection.h"
#include "core/events/domain/session_event_statistics.h"
#include "features/settings/domain/chat_behavior_settings.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream_markers/domain/stream_marker.h"
#include "features/tts/application/tts_controller.h"
#include "features/tts/domain/gemini_tts_settings.h"
#include "features/tts/domain/system_voice_backend.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AuthController;
class DebugEventEmitters;
class MusicRequestCoordinator;
class SpotifySongRequestController;
class TikTokRuntimeController;
class ModerationScreenSource;
class MusicScreenSource;
class WidgetStudioFacade;
class LumoraNotesController;
class PlatformScreenFacade;
class RevisionNotifier;
class YouTubeTemporaryDiagnostics;

// The runtime of a signed-in account as the shell sees it: everything the
// stream workspace uses, the lifecycle the home screen drives (the
// background services started once the first frames are on screen, and the
// shutdown), and the members of the settings cards, the history screens and
// the stream marker dialogs. `DesktopCoreController` is the implementation; the home screen
// gets one from a `DesktopCoreFactory` and never builds one itself.
class MusicLinkRequestController;
class MusicRequestCoordinator;

class DesktopCoreFacade : public StreamWorkspaceFacade {
    Q_OBJECT

public:
    using StreamWorkspaceFacade::StreamWorkspaceFacade;
    ~DesktopCoreFacade() override = default;

    // The account's song-request coordinator and link requests that the
    // workspace's link player follows; none while they do not exist.
    virtual MusicRequestCoordinator *musicCoordinator() const { return nullptr; }
    virtual MusicLinkRequestController *musicLinkRequestController() const { return nullptr; }

    // The product API's base address this runtime talks to.
    virtual QString apiBaseUrl() const = 0;
    // Drops the status line after the home screen has shown it (no
    // notification when there was none).
    virtual void clearStatusMessage() = 0;
    // Starts the services that must wait for the first frames (audio output,
    // widget server, hotkeys, re-linking, history pruning). Once.
    virtual void startBackgroundServices() = 0;
    // Once: stops every service and drains every pending write. A call
    // while one runs completes at once.
    virtual QCoro::Task<void> shutdown() = 0;
    // Starts shutdown() without awaiting it; no notification follows.
    virtual void dispose() = 0;
    // Completes once a started shutdown has run its last step (whoever
    // started it); safe to await while the core is deleted meanwhile.
    virtual QCoro::Task<void> shutdownEnded() = 0;
    // How an owner lets a core go (sign-out, environment switch, a core
    // built for a screen that is gone): disposes it and deletes it once its
    // shutdown has ended, never while a step of it still waits, as the
    // steps go on using the core's members after each wait.
    static void release(std::unique_ptr<DesktopCoreFacade> core);

    // --- What the desktop menu switches ----------------------------------
    virtual void setShowEventsPanel(bool show) = 0;
    virtual void setShowNotesPanel(bool show) = 0;
    // TikTok linked (and authorised) or a TikTok test target set.
    virtual bool canConfigureTikTokPanels() const = 0;
    // The stored TikTok panel flags, off while the panels cannot be offered.
    virtual bool showTopLikersPanel() const = 0;
    virtual bool showTopDonatorsPanel() const = 0;
    virtual bool showLiveViewersPanel() const = 0;
    virtual void setShowTopLikersPanel(bool show) = 0;
    virtual void setShowTopDonatorsPanel(bool show) = 0;
    virtual void setShowLiveViewersPanel(bool show) = 0;
    // The music request settings' workspace panel flag.
    virtual bool showMusicWorkspacePanel() const = 0;
    virtual QCoro::Task<void> setShowMusicWorkspacePanel(bool show) = 0;
    // The compact overlay's show/hide toggle, run by the global hotkey; an
    // empty function removes it.
    virtual void setToggleOverlayHook(std::function<QCoro::Task<void>()> hook) = 0;
    // What the connections screen acts through; none where the account has
    // no platform side (screen tests).
    virtual PlatformScreenFacade *platformScreen() const { return nullptr; }
    // What the moderation screen reads; none where the account has no
    // moderation side (screen tests).
    virtual ModerationScreenSource *moderationScreen() const { return nullptr; }
    // The developer tabs' synthetic traffic; none where the account has no
    // event road (screen tests).
    virtual DebugEventEmitters *debugEvents() { return nullptr; }
    // The song requests (the developer music tab) and the TikTok runtime
    // (the developer connector switch); none in screen tests.
    virtual MusicRequestCoordinator *musicRequestCoordinator() const { return nullptr; }
    // The Spotify song requests (the music screen's Spotify page); none in
    // screen tests.
    virtual SpotifySongRequestController *spotifySongRequests() const { return nullptr; }
    virtual TikTokRuntimeController *tiktokRuntimeController() const { return nullptr; }
    // The last errors of the link and Spotify song request paths.
    virtual std::optional<QString> musicLinkLastError() const { return std::nullopt; }
    virtual std::optional<QString> spotifyDeviceLastError() const { return std::nullopt; }
    // What the music screen reads; none where the account has no music side
    // (screen tests).
    virtual MusicScreenSource *musicScreen() const { return nullptr; }
    // What the widgets section acts through; none where the account has no
    // widget engine (screen tests).
    virtual WidgetStudioFacade *widgetStudio() const { return nullptr; }
    // The opt-in YouTube client log (the diagnostics settings card); none
    // where the account has no YouTube side (screen tests).
    virtual YouTubeTemporaryDiagnostics *youtubeDiagnostics() const { return nullptr; }

    // --- Notes and stream markers (the Tools menu's dialogs) ---------------
    // The account's notes; none where the account keeps none (screen tests).
    virtual LumoraNotesController *notesController() const { return nullptr; }
    // The latest request of the quick-marker hotkey; none before the first.
    virtual std::optional<StreamMarkerQuickAddRequest> quickStreamMarkerRequest() const { return std::nullopt; }
    // A session's markers by marked time, then creation time.
    virtual QCoro::Task<QList<StreamMarker>> streamMarkersForSession(QString sessionId);
    // Stores a new marker at capture time + adjustment; fails where no
    // marker store is available.
    virtual QCoro::Task<StreamMarker> createStreamMarker(std::chrono::microseconds adjustment, UtcTime capturedAt,
                                                         std::optional<QString> description, QString sessionId,
                                                         StreamMarkerAuthor createdBy = StreamMarkerAuthor());
    virtual QCoro::Task<StreamMarker> updateStreamMarker(std::chrono::microseconds adjustment,
                                                         std::optional<QString> description, StreamMarker marker);
    virtual QCoro::Task<void> deleteStreamMarker(StreamMarker marker);
    // The positions a marker at capturedAt + adjustment would get in the
    // session's platform streams; stores nothing.
    virtual QList<StreamMarkerPlatformTimestamp>
    previewStreamMarkerTimestampsForSession(std::chrono::microseconds adjustment, UtcTime capturedAt,
                                            const LumoraSession &session) const = 0;

    // --- Session history ---------------------------------------------------
    // Stored sessions, newest first, started before the time when given;
    // after the pending session writes.
    virtual QCoro::Task<QList<LumoraSession>> historySessions(std::optional<qint64> startedBeforeUs, int limit) = 0;
    virtual QCoro::Task<std::optional<LumoraSession>> historySession(QString sessionId) = 0;
    // A page of 100 of the session's events of those types (empty: every
    // type), the newest below `beforeSequence` when given, oldest first.
    virtual QCoro::Task<QList<UnifiedEvent>> historyEvents(QString sessionId, QList<UnifiedEventType> types,
                                                           std::optional<qint64> beforeSequence = std::nullopt) = 0;
    virtual QCoro::Task<SessionEventStatistics> historyStatistics(QString sessionId) = 0;
    // Merges two closed sessions into the target; the workspace follows
    // when it showed either.
    virtual QCoro::Task<LumoraSession> mergeHistorySessions(QString sourceSessionId, QString targetSessionId) = 0;
    virtual QCoro::Task<void> deleteHistorySession(QString sessionId) = 0;
    // Marks a closed session to be resumed by the next live connection and
    // shows it in the workspace; a failure also becomes the status message.
    virtual QCoro::Task<void> resumeHistorySession(QString sessionId) = 0;
    // A closed session waits to be continued by the next live connection.
    virtual bool isAwaitingSessionResume() const { return false; }

    // --- Revisions: each settings area rebuilds on its own notifier --------
    virtual RevisionNotifier &ttsSettingsRevision() const = 0;
    virtual RevisionNotifier &ttsQueueRevision() const = 0;
    virtual RevisionNotifier &summarySettingsRevision() const = 0;
    virtual RevisionNotifier &summaryRuntimeRevision() const = 0;
    virtual RevisionNotifier &workspaceSettingsRevisionNotifier() const = 0;
    virtual RevisionNotifier &hotkeysRevision() const = 0;
    virtual RevisionNotifier &demoDataRevision() const = 0;

    // --- Stream workspace and chat settings --------------------------------
    virtual const ChatBehaviorSettings &chatBehaviorSettings() const = 0;
    virtual void setShowTwitchSharedChatMessages(bool show) = 0;
    virtual void setShowModerationEventsInChat(bool show) = 0;
    virtual void setShowPlatformBadgesInChat(bool show) = 0;
    virtual void swapStreamWorkspacePanels(StreamWorkspacePanel first, StreamWorkspacePanel second) = 0;

    // --- Speech settings: provider, voices, tiers and language -------------
    // "windows", "lumora-standard" or "gemini"; "lumora-standard" until one
    // was chosen.
    virtual QString globalTtsProviderId() const = 0;
    virtual QCoro::Task<void> setGlobalTtsProvider(QString providerId) = 0;
    virtual QList<std::pair<QString, QString>> ttsSelectedTierVoiceOptions() const = 0;
    virtual QCoro::Task<void> setGlobalTtsVoice(QString voiceId) = 0;
    virtual std::optional<QString> globalTtsVoiceTierId() const = 0;
    virtual QList<std::pair<QString, QString>> ttsVoiceTierOptions() const = 0;
    virtual std::optional<std::pair<QString, QString>> selectedTtsVoiceTier() const = 0;
    virtual QCoro::Task<void> setGlobalTtsVoiceTier(QString tierId) = 0;
    virtual std::optional<QString> globalTtsLanguageCode() const = 0;
    virtual QCoro::Task<void> setGlobalTtsLanguage(QString languageCode) = 0;
    // "idle", "loading", "loaded", "empty" or "error".
    virtual QString ttsVoiceCatalogStatus() const = 0;
    virtual std::optional<QString> ttsVoiceCatalogError() const = 0;
    virtual QCoro::Task<void> retryTtsVoiceCatalog() = 0;
    // The installed voices of the speech language.
    virtual QList<WindowsSapiVoice> windowsTtsVoicesForLanguage() const = 0;
    virtual bool windowsTtsVoicesLoading() const = 0;
    virtual const std::optional<QString> &windowsTtsError() const = 0;
    virtual QCoro::Task<void> refreshWindowsTtsVoices() = 0;
    virtual QCoro::Task<void> setWindowsTtsVoice(QString voiceId) = 0;
    // -5..5.
    virtual int windowsTtsRate() const = 0;
    virtual QCoro::Task<void> setWindowsTtsRate(int rate) = 0;
    // Opens the system's speech settings; a failure becomes windowsTtsError.
    virtual QCoro::Task<void> openWindowsSpeechSettings() = 0;

    // --- Speech settings: text rules ---------------------------------------
    // The setters clamp, skip an unchanged value, apply and store.
    virtual QString ttsTemplate() const = 0;
    virtual bool ttsSkipTemplateForConsecutiveUser() const = 0;
    virtual bool ttsCollapseRepeatedLetters() const = 0;
    virtual int ttsMaxRepeatedLetters() const = 0;
    virtual bool ttsNormalizePunctuation() const = 0;
    virtual int ttsMaxPunctuationRunLength() const = 0;
    virtual bool ttsRemoveSpecialCharacters() const = 0;
    virtual bool ttsSpeakEmoji() const = 0;
    virtual bool ttsSpeakPlatformEmotes() const = 0;
    virtual bool ttsSpeakOnlyFirstPlatformEmote() const = 0;
    virtual bool ttsSkipMusicCommands() const = 0;
    virtual bool ttsSpeakTwitchSharedChatMessages() const = 0;
    virtual void setTtsTemplate(const QString &templateText) = 0;
    virtual void setTtsSkipTemplateForConsecutiveUser(bool skip) = 0;
    virtual void setTtsCollapseRepeatedLetters(bool collapse) = 0;
    virtual void setTtsMaxRepeatedLetters(int count) = 0;
    virtual void setTtsNormalizePunctuation(bool normalize) = 0;
    virtual void setTtsMaxPunctuationRunLength(int length) = 0;
    virtual void setTtsRemoveSpecialCharacters(bool remove) = 0;
    virtual void setTtsSpeakEmoji(bool speak) = 0;
    virtual void setTtsSpeakPlatformEmotes(bool speak) = 0;
    virtual void setTtsSpeakOnlyFirstPlatformEmote(bool speakOnlyFirst) = 0;
    virtual void setTtsSkipMusicCommands(bool skip) = 0;
    virtual void setTtsSpeakTwitchSharedChatMessages(bool speak) = 0;
    virtual void resetTtsTextSettings() = 0;
    virtual void setSpeakModerationEvents(bool speak) = 0;
    // How a chat message would be spoken with `templateText`; nothing is said.
    virtual TtsTextPreview previewTtsText(StreamPlatform platform, const QString &message,
                                          const QString &templateText,
                                          const std::optional<QString> &userName = std::nullopt) const = 0;
    // Speaks a test line with the chat provider's voice on a player of its
    // own, outside the speech queue; one at a time (a second call while one
    // runs is dropped). A refusal or failure becomes ttsVoicePreviewError.
    virtual QCoro::Task<void> previewGlobalTtsVoice(QString phrase) = 0;
    virtual QCoro::Task<void> stopTtsVoicePreview() = 0;
    virtual bool ttsVoicePreviewPlaying() const = 0;
    virtual std::optional<QString> ttsVoicePreviewError() const = 0;

    // --- Speech settings: audio output -------------------------------------
    // (id, label) pairs: "auto" first, then the devices.
    virtual QList<std::pair<QString, QString>> ttsAudioOutputOptions() const = 0;
    // Keeps the device list read and current while the handle lives; the
    // devices are read only while some screen holds one, or once sound played.
    virtual std::shared_ptr<void> watchTtsAudioOutputDevices() = 0;
    virtual QString selectedTtsAudioOutputDeviceId() const = 0;
    virtual QString selectedTtsAudioOutputDeviceLabel() const = 0;
    virtual bool ttsAudioOutputFallbackActive() const = 0;
    virtual std::optional<QString> ttsAudioOutputError() const = 0;
    // 0..1.
    virtual double ttsChatVolume() const = 0;
    virtual QCoro::Task<void> setTtsAudioOutputDevice(QString deviceId) = 0;
    virtual QCoro::Task<void> setTtsChatVolume(double volume) = 0;

    // --- Speech settings: Gemini -------------------------------------------
    // Checks the key by listing the voices, then stores it.
    virtual QCoro::Task<void> connectGeminiTts(QString key) = 0;
    virtual QCoro::Task<void> disconnectGeminiTts() = 0;
    virtual void addGeminiProvider() = 0;
    virtual QCoro::Task<void> removeGeminiProvider() = 0;
    virtual const GeminiTtsSettings &geminiSettings() const = 0;
    // Whether a key is stored; the key itself stays in the controller.
    virtual bool hasGeminiApiKey() const = 0;
    virtual bool geminiProviderAdded() const = 0;
    virtual bool geminiProviderExpanded() const = 0;
    virtual void setGeminiProviderExpanded(bool expanded) = 0;
    virtual QString geminiTtsModel() const = 0;
    virtual void setGeminiTtsModel(const QString &model) = 0;
    virtual QString geminiChatStyle() const = 0;
    virtual void setGeminiChatStyle(const QString &style) = 0;
    virtual QString geminiSummaryStyle() const = 0;
    virtual void setGeminiSummaryStyle(const QString &style) = 0;
    virtual QString geminiChatVoiceId() const = 0;
    virtual void setGeminiChatVoice(const QString &voiceId) = 0;
    virtual QList<GeminiVoice> geminiTtsVoices() const = 0;
    virtual QString geminiVoiceLabel(const QString &voiceId) const = 0;
    virtual const std::optional<QString> &geminiVoicesError() const = 0;
    virtual QCoro::Task<void> refreshGeminiVoices(bool force) = 0;

    // --- AI summary settings -------------------------------------------------
    virtual QCoro::Task<void> setSummaryEnabled(bool enabled) = 0;
    virtual QString summaryAssistantName() const = 0;
    virtual QString summaryGameTitle() const = 0;
    virtual QString summaryStreamerName() const = 0;
    virtual QString summaryLanguageCode() const = 0;
    virtual QString summaryPersonalityId() const = 0;
    virtual QString summaryCustomInstruction() const = 0;
    virtual bool summarySpoilerProtectionEnabled() const = 0;
    virtual bool summaryExcludeWidgetDisabledUsers() const = 0;
    virtual bool summaryAddResultToChat() const = 0;
    virtual bool summaryVoiceEnabled() const = 0;
    virtual std::optional<QString> lastSummaryText() const = 0;
    virtual std::optional<QString> lastSummaryModel() const = 0;
    virtual std::optional<QString> lastSummaryProvider() const = 0;
    virtual QCoro::Task<void> setSummaryTriggerMode(QString modeId) = 0;
    virtual QCoro::Task<void> setSummaryIntervalMinutes(int minutes) = 0;
    virtual QCoro::Task<void> setSummaryMessageThreshold(int threshold) = 0;
    struct SummaryContext {
        QString assistantName;
        QString gameTitle;
        QString streamerName;
    };
    virtual QCoro::Task<void> setSummaryContext(SummaryContext context) = 0;
    virtual QCoro::Task<void> setSummaryLanguageCode(QString languageCode) = 0;
    virtual QCoro::Task<void> setSummaryPersonality(QString personalityId) = 0;
    virtual QCoro::Task<void> setSummaryCustomInstruction(QString instruction) = 0;
    virtual QCoro::Task<void> setSummarySpoilerProtectionEnabled(bool enabled) = 0;
    virtual QCoro::Task<void> setSummaryExcludeWidgetDisabledUsers(bool exclude) = 0;
    virtual QCoro::Task<void> setSummaryAddResultToChat(bool add) = 0;
    virtual QCoro::Task<void> setSummaryVoiceEnabled(bool enabled) = 0;
    // The account's best name when the core was made ("Streamer" without
    // one), and the interface language in force (the core's first one until
    // setInterfaceLanguageCode changes it).
    virtual QString summaryFallbackStreamerName() const = 0;
    virtual QString summaryInterfaceLanguageCode() const = 0;
    // The interface language changed while the core runs: the summary's
    // "auto" language and its voices follow it from now on.
    virtual void setInterfaceLanguageCode(const QString &languageCode) = 0;
    // The summary voice: speaking now, summaries waiting behind it, its error.
    virtual bool summaryVoiceSpeaking() const = 0;
    virtual int summaryVoiceQueueLength() const = 0;
    virtual std::optional<QString> summaryVoiceError() const = 0;
    // The summary's own voice: a hosted voice of the summary language or a
    // Gemini voice.
    virtual std::optional<QString> summaryVoiceId() const = 0;
    virtual QString summaryVoiceProviderId() const = 0;
    virtual QString effectiveSummaryLanguageCode() const = 0;
    virtual QList<SummaryVoiceOption> summaryVoiceOptions() const = 0;
    virtual QString summaryVoiceLabel(const QString &voiceId) const = 0;
    virtual QCoro::Task<void> setSummaryVoice(QString voiceId) = 0;
    virtual QCoro::Task<void> setSummaryVoiceProvider(QString providerId) = 0;

    // --- Global hotkeys --------------------------------------------------------
    // One row per action, in the actions' order.
    struct GlobalHotkeyRow {
        QString description;
        std::optional<QString> error;
        QString id;
        QString label;
        bool registered = false;
        QString shortcut;
    };
    struct GlobalHotkeyKeys {
        bool alt = false;
        bool control = false;
        std::int64_t keyCode = 0;
        QString keyLabel;
        bool meta = false;
        bool shift = false;
    };
    virtual QList<GlobalHotkeyRow> globalHotkeys() const = 0;
    // The refusal's text, or none once the binding is stored.
    virtual QCoro::Task<std::optional<QString>> setGlobalHotkey(QString actionId, GlobalHotkeyKeys keys) = 0;
    virtual QCoro::Task<void> beginGlobalHotkeyRecording(QString actionId) = 0;
    virtual QCoro::Task<void> cancelGlobalHotkeyRecording() = 0;
    virtual std::optional<QString> recordingGlobalHotkeyActionId() const = 0;
    virtual std::optional<QString> globalHotkeyError() const = 0;
    virtual QCoro::Task<void> resetGlobalHotkeys() = 0;
    virtual QCoro::Task<void> refreshGlobalHotkeys() = 0;

    // --- Demo data ---------------------------------------------------------------
    // Shows the demo workspace instead of the live one (speech, summary and
    // music playback stop first); clearDemoData shows the live one again.
    virtual QCoro::Task<void> loadDemoData() = 0;
    virtual void clearDemoData() = 0;
};

// Builds the runtime of the signed-in account in the interface language
// `languageCode`; throws when it cannot.
using DesktopCoreFactory =
    std::function<QCoro::Task<std::unique_ptr<DesktopCoreFacade>>(AuthController &auth, QString languageCode)>;
