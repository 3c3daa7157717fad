#pragma once

#include "app/runtime/desktop_core_facade.h"
#include "app/runtime/demo_workspace_data.h"

#include <QHash>
#include <QStringList>

// An in-memory account runtime for screen tests: every getter answers the
// public field of the same name, every action records itself in `calls`
// ("hideMessage evt-1") and changes the fields the way the real controller
// would, then emits changed(). Set `failNextAction` to make the next
// asynchronous action throw that text instead.
class FakeDesktopCore : public DesktopCoreFacade {
    Q_OBJECT

public:
    using DesktopCoreFacade::DesktopCoreFacade;

    // Emits changed() for a test that edited the fields.
    void notify() { Q_EMIT changed(); }

    std::optional<QString> status;
    QList<UnifiedEvent> liveEvents;
    QList<UnifiedEvent> storedOlderEvents; // answered by olderLiveEvents, filtered by sequence
    QList<SummaryChatEntry> summaries;
    std::optional<LumoraSession> workspace;
    std::optional<LumoraSession> active;
    std::optional<DemoWorkspaceData> demo;
    int mediaRevision = 0;
    QList<PlatformConnection> platformConnections;
    QList<StreamTopLikerEntry> likers;
    QList<StreamTopDonatorEntry> donators;
    QList<PlatformUser> liveViewers;
    QList<WorkspaceOnlineModerator> moderators;
    bool newSessionAllowed = false;
    bool clearAllowed = false;
    double rankingsWidth = 320;
    double liveColumnWidth = 320;
    double notesWidth = 320;
    double musicWidth = 320;
    double importantWidth = 320;
    std::optional<double> leftTopHeight;
    std::optional<double> rightTopHeight;
    StreamPanelOrder panelOrder = defaultStreamPanelOrder();
    bool topLikersShown = true;
    bool topDonatorsShown = true;
    bool liveViewersShown = true;
    bool eventsShown = true;
    bool notesShown = false;
    bool moderationEventsShown = true;
    bool platformBadgesShown = true;
    bool sharedChatShown = true;
    int settingsRevision = 0;
    bool importantVisible = false;
    QSet<QString> importantIds;
    QHash<QString, MessageModerationDisposition> dispositions;
    QSet<QString> revealedIds;
    std::optional<PinnedMessageState> pin;
    QHash<QString, UserOverride> overrides;
    QStringList blacklist;
    TtsSnapshot speech;
    QList<std::pair<QString, QString>> voices;
    std::optional<QString> globalVoice;
    bool summaryOn = false;
    QString summaryMode = QStringLiteral("message_count");
    QString summaryState = QStringLiteral("idle");
    int summaryThreshold = 50;
    int summaryInterval = 10;
    int summaryCollected = 0;
    std::optional<QString> summaryFailure;
    bool tiktokConfigurable = false;
    bool promptForTtsSetup = false;
    QHash<QString, QString> noteAppends;
    bool musicPanelShown = true;
    std::function<QCoro::Task<void>()> overlayHook;
    std::optional<QString> failNextAction;
    QStringList calls;
    int backgroundStarts = 0;
    int shutdowns = 0;
    int disposals = 0;

    std::optional<QString> statusMessage() const override { return status; }
    void clearStatusMessage() override;
    void startBackgroundServices() override { ++backgroundStarts; }
    QCoro::Task<void> shutdown() override;
    void dispose() override { ++disposals; }

    void setShowEventsPanel(bool show) override { setFlag(eventsShown, show, "setShowEventsPanel"); }
    void setShowNotesPanel(bool show) override { setFlag(notesShown, show, "setShowNotesPanel"); }
    bool canConfigureTikTokPanels() const override { return tiktokConfigurable; }
    bool showTopLikersPanel() const override { return topLikersShown; }
    bool showTopDonatorsPanel() const override { return topDonatorsShown; }
    bool showLiveViewersPanel() const override { return liveViewersShown; }
    void setShowTopLikersPanel(bool show) override { setFlag(topLikersShown, show, "setShowTopLikersPanel"); }
    void setShowTopDonatorsPanel(bool show) override { setFlag(topDonatorsShown, show, "setShowTopDonatorsPanel"); }
    void setShowLiveViewersPanel(bool show) override { setFlag(liveViewersShown, show, "setShowLiveViewersPanel"); }
    bool showMusicWorkspacePanel() const override { return musicPanelShown; }
    QCoro::Task<void> setShowMusicWorkspacePanel(bool show) override;
    void setToggleOverlayHook(std::function<QCoro::Task<void>()> hook) override { overlayHook = std::move(hook); }

    QList<UnifiedEvent> events() const override;
    QCoro::Task<QList<UnifiedEvent>> olderLiveEvents(qint64 beforeSequence) override;
    bool shouldShowEventInStreamWorkspace(const UnifiedEvent &event) const override;
    QList<SummaryChatEntry> summaryChatEntries() const override { return summaries; }
    std::optional<LumoraSession> workspaceSession() const override { return workspace; }
    std::optional<LumoraSession> activeSession() const override { return active; }
    const DemoWorkspaceData *demoData() const override { return demo ? &*demo : nullptr; }
    int twitchMediaRevision() const override { return mediaRevision; }
    QList<PlatformConnection> connections() const override { return platformConnections; }
    std::optional<PlatformConnection> connectionFor(StreamPlatform platform) const override;
    QCoro::Task<void> connectAll() override;
    QCoro::Task<void> connectPlatform(StreamPlatform platform) override;
    QList<StreamTopLikerEntry> topLikers() const override { return likers; }
    QList<StreamTopDonatorEntry> topDonators() const override { return donators; }
    QList<PlatformUser> tiktokLiveViewers() const override { return liveViewers; }
    QList<WorkspaceOnlineModerator> onlineModerators() const override { return moderators; }
    bool canStartNewSession() const override { return newSessionAllowed; }
    QCoro::Task<void> startNewWorkspaceSession() override;
    bool canClearWorkspace() const override { return clearAllowed; }
    QCoro::Task<void> clearWorkspace() override;

    double streamRankingsWidth() const override { return rankingsWidth; }
    double streamLiveColumnWidth() const override { return liveColumnWidth; }
    double streamNotesWidth() const override { return notesWidth; }
    double streamMusicWidth() const override { return musicWidth; }
    double streamImportantWidth() const override { return importantWidth; }
    void setStreamRankingsWidth(double width) override { storeWidth(rankingsWidth, width, "setStreamRankingsWidth"); }
    void setStreamLiveColumnWidth(double width) override
    {
        storeWidth(liveColumnWidth, width, "setStreamLiveColumnWidth");
    }
    void setStreamNotesWidth(double width) override { storeWidth(notesWidth, width, "setStreamNotesWidth"); }
    void setStreamMusicWidth(double width) override { storeWidth(musicWidth, width, "setStreamMusicWidth"); }
    void setStreamImportantWidth(double width) override
    {
        storeWidth(importantWidth, width, "setStreamImportantWidth");
    }
    std::optional<double> streamLeftColumnTopHeight() const override { return leftTopHeight; }
    std::optional<double> streamRightColumnTopHeight() const override { return rightTopHeight; }
    void setStreamLeftColumnTopHeight(double height) override;
    void setStreamRightColumnTopHeight(double height) override;
    StreamPanelOrder streamWorkspacePanelOrder() const override { return panelOrder; }
    void moveStreamWorkspacePanel(StreamWorkspacePanel dragged, StreamWorkspacePanel target,
                                  StreamPanelDropZone zone) override;
    bool shouldShowTopLikersPanel() const override { return topLikersShown; }
    bool shouldShowTopDonatorsPanel() const override { return topDonatorsShown; }
    bool shouldShowLiveViewersPanel() const override { return liveViewersShown; }
    bool showEventsPanel() const override { return eventsShown; }
    bool showNotesPanel() const override { return notesShown; }
    bool showModerationEventsInChat() const override { return moderationEventsShown; }
    bool showPlatformBadgesInChat() const override { return platformBadgesShown; }
    bool showTwitchSharedChatMessages() const override { return sharedChatShown; }
    int workspaceSettingsRevision() const override { return settingsRevision; }
    bool streamerImportantMessagesVisible() const override { return importantVisible; }
    void setStreamerImportantMessagesVisible(bool visible) override;

    PlatformUser resolveUser(const PlatformUser &user) const override;
    QString eventSummary(const UnifiedEvent &event) const override;
    QString resolvePlatformMediaUrl(const QString &url) const override { return url.trimmed(); }
    bool isMessageImportant(const UnifiedEvent &event) const override;
    QCoro::Task<void> setMessageImportant(QString eventId, bool important) override;
    QList<UnifiedEvent> importantMessagesForWorkspace() const override;
    MessageModerationDisposition messageModerationFor(const UnifiedEvent &event) const override;
    bool isSpoilerRevealedForStreamer(const UnifiedEvent &event) const override;
    void revealSpoilerForStreamer(const QString &eventId) override;
    QCoro::Task<void> hideMessage(QString eventId) override;
    QCoro::Task<void> markMessageAsSpoiler(QString eventId) override;
    QCoro::Task<void> restoreMessage(QString eventId) override;
    std::optional<PinnedMessageState> pinnedMessage() const override { return pin; }
    QCoro::Task<void> setPinnedMessage(QString text, std::chrono::milliseconds duration) override;
    QCoro::Task<void> clearPinnedMessage() override;
    std::optional<UserOverride> userOverrideFor(const PlatformUser &user) const override;
    bool isTtsEnabledFor(const PlatformUser &user) const override;
    bool isWidgetMessagesEnabledFor(const PlatformUser &user) const override;
    bool isMusicRequestsEnabledFor(const PlatformUser &user) const override;
    std::optional<QString> ttsVoiceOverrideFor(const PlatformUser &user) const override;
    QCoro::Task<void> saveUserPreferences(PlatformUser user, std::optional<QString> customName, bool ttsEnabled,
                                          bool widgetMessagesEnabled, bool musicRequestsEnabled) override;
    QCoro::Task<void> setUserTtsVoiceOverride(PlatformUser user, std::optional<QString> voiceId) override;
    QStringList blacklistWords() const override { return blacklist; }
    QCoro::Task<void> addBlacklistWord(QString word) override;
    QCoro::Task<void> updateBlacklistWord(QString oldWord, QString newWord) override;
    QCoro::Task<void> removeBlacklistWord(QString word) override;

    TtsSnapshot ttsSnapshot() const override { return speech; }
    QCoro::Task<void> setTtsEnabled(bool enabled) override;
    QCoro::Task<void> clearTtsQueue() override;
    QCoro::Task<void> skipCurrentTts() override;
    QList<std::pair<QString, QString>> ttsVoiceOptions() const override { return voices; }
    QString ttsVoiceLabel(const QString &voiceId) const override;
    bool shouldPromptForMainTtsSetup() const override { return promptForTtsSetup; }
    QCoro::Task<void> markMainTtsSetupPromptShown() override;
    QCoro::Task<void> appendToNote(QString noteId, QString text) override;
    std::optional<QString> globalTtsVoiceId() const override { return globalVoice; }

    bool summaryEnabled() const override { return summaryOn; }
    QString summaryTriggerModeId() const override { return summaryMode; }
    QString summaryGenerationState() const override { return summaryState; }
    int summaryMessageThreshold() const override { return summaryThreshold; }
    int summaryIntervalMinutes() const override { return summaryInterval; }
    int summaryCollectedMessages() const override { return summaryCollected; }
    double summaryProgress() const override;
    std::optional<QString> summaryError() const override { return summaryFailure; }
    QCoro::Task<void> generateSummaryNow() override;

    // Notes and stream markers: the markers live in `markers`; create,
    // update and delete record "createStreamMarker <session>",
    // "updateStreamMarker <id>" and "deleteStreamMarker <id>".
    LumoraNotesController *notes = nullptr;
    std::optional<StreamMarkerQuickAddRequest> quickMarker;
    QList<StreamMarker> markers;
    UtcTime markerNow = UtcTime::fromMillis(1'700'000'000'000);
    LumoraNotesController *notesController() const override { return notes; }
    std::optional<StreamMarkerQuickAddRequest> quickStreamMarkerRequest() const override { return quickMarker; }
    QCoro::Task<QList<StreamMarker>> streamMarkersForSession(QString sessionId) override;
    QCoro::Task<StreamMarker> createStreamMarker(std::chrono::microseconds adjustment, UtcTime capturedAt,
                                                 std::optional<QString> description, QString sessionId,
                                                 StreamMarkerAuthor createdBy = StreamMarkerAuthor()) override;
    QCoro::Task<StreamMarker> updateStreamMarker(std::chrono::microseconds adjustment,
                                                 std::optional<QString> description, StreamMarker marker) override;
    QCoro::Task<void> deleteStreamMarker(StreamMarker marker) override;
    // Makes the hotkey's next request (sequence one higher) and notifies.
    void requestQuickMarker(const QString &sessionId, UtcTime capturedAt);

private:
    // Records the call; throws and clears failNextAction when one is set.
    void act(const QString &call);
    void storeWidth(double &field, double width, const char *call);
    void setFlag(bool &field, bool value, const char *call);
    std::optional<UnifiedEvent> findEvent(const QString &eventId) const;
};
