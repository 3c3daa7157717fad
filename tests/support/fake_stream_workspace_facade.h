#pragma once

#include "core/common/completion.h"

#include "features/stream/application/stream_workspace_facade.h"

#include <QHash>
#include <QSet>

#include <functional>

// The application controller as the workspace screens see it, held in
// plain public fields a test sets. Actions change those fields the way the
// controller does and notify. Every action records itself in `calls`, with
// its arguments where it has any ("hideMessage event-1"); `failNext` makes
// the next call of an action throw a StateError with the given text. Call
// notify() after changing a field by hand.
//
// A template over the facade, so the account runtime's fake (a
// `DesktopCoreFacade`) answers the workspace members the same way.
template <class Facade>
class FakeStreamWorkspace : public Facade {
public:
    explicit FakeStreamWorkspace(QObject *parent = nullptr) : Facade(parent) {}

    void notify() { Q_EMIT this->changed(); }

    // --- State a test sets ---------------------------------------------
    std::optional<QString> status;
    QList<UnifiedEvent> liveEvents;
    // The store behind olderLiveEvents: every event of the session, any order.
    QList<UnifiedEvent> storedEvents;
    // Answers olderLiveEvents instead of the store when set (a pending or
    // failing page).
    std::function<QCoro::Task<QList<UnifiedEvent>>(qint64 beforeSequence)> olderLiveEventsHandler;
    // What storedEventsPanelEvents answers.
    QList<UnifiedEvent> storedPanelEvents;
    QList<qint64> olderRequests;
    QSet<QString> hiddenFromWorkspace;
    QList<SummaryChatEntry> summaries;
    std::optional<LumoraSession> session;
    std::optional<LumoraSession> active;
    const DemoWorkspaceData *demo = nullptr;
    int mediaRevision = 0;
    QList<PlatformConnection> platformConnections;
    QList<StreamTopLikerEntry> likers;
    QList<StreamTopDonatorEntry> donators;
    QList<PlatformUser> liveViewers;
    QList<WorkspaceOnlineModerator> moderators;
    // What the header's New session and Clear buttons are offered for.
    bool newSessionAllowed = false;
    bool clearAllowed = false;
    double rankingsWidth = 280;
    double liveColumnWidth = 280;
    double notesWidth = 320;
    double musicWidth = 320;
    double importantWidth = 320;
    std::optional<double> leftTopHeight;
    std::optional<double> rightTopHeight;
    StreamPanelOrder panelOrder;
    bool topLikersPanel = false;
    bool topDonatorsPanel = false;
    bool liveViewersPanel = false;
    bool eventsPanel = true;
    bool notesPanel = false;
    bool moderationEventsInChat = false;
    bool platformBadgesInChat = true;
    bool twitchSharedChat = true;
    int settingsRevision = 0;
    bool importantVisible = false;
    // Keyed by the user's key (platform and user id).
    QHash<QString, QString> customNames;
    QHash<QString, QString> avatarOverrides;
    QHash<QString, UserOverride> overrides;
    QSet<QString> important;
    QHash<QString, MessageModerationDisposition> moderation;
    QSet<QString> revealed;
    std::optional<PinnedMessageState> pinned;
    QList<std::pair<QString, std::chrono::milliseconds>> pinCalls;
    QStringList blacklist;
    // Each change of the blacklist is stored on a later turn of the event
    // loop, as the real core's is; while this is set, only once it completes.
    std::optional<Completion> blacklistStorage;
    TtsSnapshot tts;
    QList<bool> ttsEnabledCalls;
    bool promptForTtsSetup = false;
    int ttsSetupPromptMarks = 0;
    QList<std::pair<QString, QString>> voiceOptions;
    std::optional<QString> globalVoice;
    bool summaryOn = false;
    QString summaryMode = QStringLiteral("message_count");
    QString summaryState = QStringLiteral("idle");
    int summaryThreshold = 20;
    int summaryInterval = 5;
    int summaryCollected = 0;
    std::optional<QString> summaryFailure;
    QList<std::pair<QString, QString>> noteAppends;
    // Texts of the next failures, by action name ("hideMessage", "addBlacklistWord", …).
    QHash<QString, QString> failNext;
    // The actions called, in order.
    QStringList calls;

    // --- The interface --------------------------------------------------
    std::optional<QString> statusMessage() const override { return status; }
    QList<UnifiedEvent> events() const override { return liveEvents; }
    QList<UnifiedEvent> storedEventsPanelEvents() const override { return demo ? QList<UnifiedEvent>() : storedPanelEvents; }
    QCoro::Task<QList<UnifiedEvent>> olderLiveEvents(qint64 beforeSequence) override;
    bool shouldShowEventInStreamWorkspace(const UnifiedEvent &event) const override;
    QList<SummaryChatEntry> summaryChatEntries() const override { return demo ? QList<SummaryChatEntry>() : summaries; }
    std::optional<LumoraSession> workspaceSession() const override { return demo ? std::nullopt : session; }
    std::optional<LumoraSession> activeSession() const override { return active; }
    const DemoWorkspaceData *demoData() const override { return demo; }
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
    // Drops the workspace session and its events, as the controller does.
    QCoro::Task<void> clearWorkspace() override;

    double streamRankingsWidth() const override { return rankingsWidth; }
    double streamLiveColumnWidth() const override { return liveColumnWidth; }
    double streamNotesWidth() const override { return notesWidth; }
    double streamMusicWidth() const override { return musicWidth; }
    double streamImportantWidth() const override { return importantWidth; }
    void setStreamRankingsWidth(double width) override { setWidth(rankingsWidth, width, "setStreamRankingsWidth"); }
    void setStreamLiveColumnWidth(double width) override
    {
        setWidth(liveColumnWidth, width, "setStreamLiveColumnWidth");
    }
    void setStreamNotesWidth(double width) override { setWidth(notesWidth, width, "setStreamNotesWidth"); }
    void setStreamMusicWidth(double width) override { setWidth(musicWidth, width, "setStreamMusicWidth"); }
    void setStreamImportantWidth(double width) override
    {
        setWidth(importantWidth, width, "setStreamImportantWidth");
    }
    std::optional<double> streamLeftColumnTopHeight() const override { return leftTopHeight; }
    std::optional<double> streamRightColumnTopHeight() const override { return rightTopHeight; }
    void setStreamLeftColumnTopHeight(double height) override
    {
        setHeight(leftTopHeight, height, "setStreamLeftColumnTopHeight");
    }
    void setStreamRightColumnTopHeight(double height) override
    {
        setHeight(rightTopHeight, height, "setStreamRightColumnTopHeight");
    }
    StreamPanelOrder streamWorkspacePanelOrder() const override { return panelOrder; }
    void moveStreamWorkspacePanel(StreamWorkspacePanel dragged, StreamWorkspacePanel target,
                                  StreamPanelDropZone zone) override;
    bool shouldShowTopLikersPanel() const override { return topLikersPanel; }
    bool shouldShowTopDonatorsPanel() const override { return topDonatorsPanel; }
    bool shouldShowLiveViewersPanel() const override { return liveViewersPanel; }
    bool showEventsPanel() const override { return eventsPanel; }
    bool showNotesPanel() const override { return notesPanel; }
    bool showModerationEventsInChat() const override { return moderationEventsInChat; }
    bool showPlatformBadgesInChat() const override { return platformBadgesInChat; }
    bool showTwitchSharedChatMessages() const override { return twitchSharedChat; }
    int workspaceSettingsRevision() const override { return settingsRevision; }
    bool streamerImportantMessagesVisible() const override { return importantVisible; }
    void setStreamerImportantMessagesVisible(bool visible) override;

    PlatformUser resolveUser(const PlatformUser &user) const override;
    QString eventSummary(const UnifiedEvent &event) const override;
    // Platform image hosts go through a fake proxy address; the rest trimmed.
    QString resolvePlatformMediaUrl(const QString &url) const override;
    bool isMessageImportant(const UnifiedEvent &event) const override { return important.contains(event.eventId()); }
    QCoro::Task<void> setMessageImportant(QString eventId, bool isImportant) override;
    QList<UnifiedEvent> importantMessagesForWorkspace() const override;
    MessageModerationDisposition messageModerationFor(const UnifiedEvent &event) const override;
    bool isSpoilerRevealedForStreamer(const UnifiedEvent &event) const override
    {
        return revealed.contains(event.eventId());
    }
    void revealSpoilerForStreamer(const QString &eventId) override;
    QCoro::Task<void> hideMessage(QString eventId) override;
    QCoro::Task<void> markMessageAsSpoiler(QString eventId) override;
    QCoro::Task<void> restoreMessage(QString eventId) override;
    std::optional<PinnedMessageState> pinnedMessage() const override { return demo ? std::nullopt : pinned; }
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
    // Normalised and refused as the core does.
    QCoro::Task<void> addBlacklistWord(QString word) override;
    QCoro::Task<void> updateBlacklistWord(QString oldWord, QString newWord) override;
    QCoro::Task<void> removeBlacklistWord(QString word) override;

    TtsSnapshot ttsSnapshot() const override { return tts; }
    QCoro::Task<void> setTtsEnabled(bool enabled) override;
    QCoro::Task<void> clearTtsQueue() override;
    // Drops the first queued item, as the speech queue does.
    QCoro::Task<void> skipCurrentTts() override;
    QList<std::pair<QString, QString>> ttsVoiceOptions() const override { return voiceOptions; }
    QString ttsVoiceLabel(const QString &voiceId) const override;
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

    bool shouldPromptForMainTtsSetup() const override { return promptForTtsSetup; }
    QCoro::Task<void> markMainTtsSetupPromptShown() override;
    QCoro::Task<void> appendToNote(QString noteId, QString text) override;

protected:
    // Records the call ("action" or "action detail") and throws the failure
    // set for the action, if any.
    void enter(const QString &action, const QString &detail = QString());
    QCoro::Task<void> storeBlacklist();

private:
    void setWidth(double &field, double width, const char *action);
    void setHeight(std::optional<double> &field, double height, const char *action);
    const UnifiedEvent *findEvent(const QString &eventId) const;
    void requireChatMessage(const QString &eventId, const QString &wrongTypeMessage) const;
};

using FakeStreamWorkspaceFacade = FakeStreamWorkspace<StreamWorkspaceFacade>;
extern template class FakeStreamWorkspace<StreamWorkspaceFacade>;
