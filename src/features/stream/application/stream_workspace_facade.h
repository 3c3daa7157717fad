#pragma once

#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event.h"
#include "core/live/domain/message_moderation_state.h"
#include "core/live/domain/pinned_message_state.h"
#include "core/platform/domain/platform_connection.h"
#include "core/policy/domain/user_override.h"
#include "core/sessions/domain/lumora_session.h"
#include "features/ai_summary/domain/summary_chat_entry.h"
#include "features/stream/domain/stream_top_entries.h"
#include "features/stream/domain/stream_workspace_panel.h"
#include "features/tts/domain/tts_snapshot.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

struct DemoWorkspaceData;
class MusicQueuePanelSource;

// A moderator of the remote moderation page who is online now.
struct WorkspaceOnlineModerator {
    QString id;
    QString name;
    std::optional<QString> avatarUrl;
};

// What the stream workspace reads and does through the application
// controller. The controller is the one implementation; the workspace's
// tests drive the screens through a fake. Every change of what a getter
// answers ends with `changed()` (none once the controller shuts down).
// Asynchronous actions throw the controller's format and state errors; the
// text of the error is what the streamer sees.
class StreamWorkspaceFacade : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~StreamWorkspaceFacade() override = default;

    // --- Status -------------------------------------------------------
    // The last failure or note to show once, or none.
    virtual std::optional<QString> statusMessage() const = 0;

    // --- Live workspace data (demo values while demo data is loaded) ---
    // Ascending by sequence, at most the newest 300.
    virtual QList<UnifiedEvent> events() const = 0;
    // Up to 120 stored events of the workspace session below the sequence,
    // oldest first; empty with demo data or without a workspace session.
    virtual QCoro::Task<QList<UnifiedEvent>> olderLiveEvents(qint64 beforeSequence) = 0;
    virtual bool shouldShowEventInStreamWorkspace(const UnifiedEvent &event) const = 0;
    // The workspace session's newest stored events of the events panel's
    // kinds (`StreamEventsPanelProjection::shownTypes`), read when the
    // session was projected, oldest first, at most 300: after a restart the
    // live list may hold only chat. Empty with demo data.
    virtual QList<UnifiedEvent> storedEventsPanelEvents() const { return {}; }
    // The AI summaries posted into the chat, oldest first, at most 100.
    virtual QList<SummaryChatEntry> summaryChatEntries() const = 0;
    virtual std::optional<LumoraSession> workspaceSession() const = 0;
    virtual std::optional<LumoraSession> activeSession() const = 0;
    virtual const DemoWorkspaceData *demoData() const = 0;
    // Raised whenever the Twitch connector reports new user media.
    virtual int twitchMediaRevision() const = 0;
    virtual QList<PlatformConnection> connections() const = 0;
    virtual std::optional<PlatformConnection> connectionFor(StreamPlatform platform) const = 0;
    virtual QCoro::Task<void> connectAll() = 0;
    virtual QCoro::Task<void> connectPlatform(StreamPlatform platform) = 0;
    virtual QList<StreamTopLikerEntry> topLikers() const = 0;
    virtual QList<StreamTopDonatorEntry> topDonators() const = 0;
    virtual QList<PlatformUser> tiktokLiveViewers() const = 0;
    virtual QList<WorkspaceOnlineModerator> onlineModerators() const = 0;
    virtual bool canStartNewSession() const = 0;
    virtual QCoro::Task<void> startNewWorkspaceSession() = 0;
    virtual bool canClearWorkspace() const = 0;
    virtual QCoro::Task<void> clearWorkspace() = 0;

    // --- Layout and chat options ----------------------------------------
    // Widths are clamped to 248..720; heights to 80..2400.
    virtual double streamRankingsWidth() const = 0;
    virtual double streamLiveColumnWidth() const = 0;
    virtual double streamNotesWidth() const = 0;
    virtual double streamMusicWidth() const = 0;
    virtual double streamImportantWidth() const = 0;
    virtual void setStreamRankingsWidth(double width) = 0;
    virtual void setStreamLiveColumnWidth(double width) = 0;
    virtual void setStreamNotesWidth(double width) = 0;
    virtual void setStreamMusicWidth(double width) = 0;
    virtual void setStreamImportantWidth(double width) = 0;
    virtual std::optional<double> streamLeftColumnTopHeight() const = 0;
    virtual std::optional<double> streamRightColumnTopHeight() const = 0;
    virtual void setStreamLeftColumnTopHeight(double height) = 0;
    virtual void setStreamRightColumnTopHeight(double height) = 0;
    virtual StreamPanelOrder streamWorkspacePanelOrder() const = 0;
    virtual void moveStreamWorkspacePanel(StreamWorkspacePanel dragged, StreamWorkspacePanel target,
                                          StreamPanelDropZone zone) = 0;
    virtual bool shouldShowTopLikersPanel() const = 0;
    virtual bool shouldShowTopDonatorsPanel() const = 0;
    virtual bool shouldShowLiveViewersPanel() const = 0;
    virtual bool showEventsPanel() const = 0;
    virtual bool showNotesPanel() const = 0;
    virtual bool showModerationEventsInChat() const = 0;
    virtual bool showPlatformBadgesInChat() const = 0;
    virtual bool showTwitchSharedChatMessages() const = 0;
    // Bumped on every stored change of the layout and chat options.
    virtual int workspaceSettingsRevision() const = 0;
    virtual bool streamerImportantMessagesVisible() const = 0;
    virtual void setStreamerImportantMessagesVisible(bool visible) = 0;

    // --- Viewers and messages -----------------------------------------
    virtual PlatformUser resolveUser(const PlatformUser &user) const = 0;
    virtual QString eventSummary(const UnifiedEvent &event) const = 0;
    virtual QString resolvePlatformMediaUrl(const QString &url) const = 0;
    virtual bool isMessageImportant(const UnifiedEvent &event) const = 0;
    virtual QCoro::Task<void> setMessageImportant(QString eventId, bool important) = 0;
    virtual QList<UnifiedEvent> importantMessagesForWorkspace() const = 0;
    virtual MessageModerationDisposition messageModerationFor(const UnifiedEvent &event) const = 0;
    virtual bool isSpoilerRevealedForStreamer(const UnifiedEvent &event) const = 0;
    virtual void revealSpoilerForStreamer(const QString &eventId) = 0;
    virtual QCoro::Task<void> hideMessage(QString eventId) = 0;
    virtual QCoro::Task<void> markMessageAsSpoiler(QString eventId) = 0;
    virtual QCoro::Task<void> restoreMessage(QString eventId) = 0;
    virtual std::optional<PinnedMessageState> pinnedMessage() const = 0;
    virtual QCoro::Task<void> setPinnedMessage(QString text, std::chrono::milliseconds duration) = 0;
    virtual QCoro::Task<void> clearPinnedMessage() = 0;
    virtual std::optional<UserOverride> userOverrideFor(const PlatformUser &user) const = 0;
    virtual bool isTtsEnabledFor(const PlatformUser &user) const = 0;
    virtual bool isWidgetMessagesEnabledFor(const PlatformUser &user) const = 0;
    virtual bool isMusicRequestsEnabledFor(const PlatformUser &user) const = 0;
    virtual std::optional<QString> ttsVoiceOverrideFor(const PlatformUser &user) const = 0;
    virtual QCoro::Task<void> saveUserPreferences(PlatformUser user, std::optional<QString> customName,
                                                  bool ttsEnabled, bool widgetMessagesEnabled,
                                                  bool musicRequestsEnabled) = 0;
    virtual QCoro::Task<void> setUserTtsVoiceOverride(PlatformUser user, std::optional<QString> voiceId) = 0;
    // Normalised, ascending.
    virtual QStringList blacklistWords() const = 0;
    virtual QCoro::Task<void> addBlacklistWord(QString word) = 0;
    virtual QCoro::Task<void> updateBlacklistWord(QString oldWord, QString newWord) = 0;
    virtual QCoro::Task<void> removeBlacklistWord(QString word) = 0;

    // --- Speech --------------------------------------------------------
    virtual TtsSnapshot ttsSnapshot() const = 0;
    virtual QCoro::Task<void> setTtsEnabled(bool enabled) = 0;
    virtual QCoro::Task<void> clearTtsQueue() = 0;
    virtual QCoro::Task<void> skipCurrentTts() = 0;
    // (id, label) pairs in display order.
    virtual QList<std::pair<QString, QString>> ttsVoiceOptions() const = 0;
    virtual QString ttsVoiceLabel(const QString &voiceId) const = 0;
    virtual std::optional<QString> globalTtsVoiceId() const = 0;

    // --- Summary -------------------------------------------------------
    virtual bool summaryEnabled() const = 0;
    virtual QString summaryTriggerModeId() const = 0;
    virtual QString summaryGenerationState() const = 0;
    virtual int summaryMessageThreshold() const = 0;
    virtual int summaryIntervalMinutes() const = 0;
    virtual int summaryCollectedMessages() const = 0;
    virtual double summaryProgress() const = 0;
    virtual std::optional<QString> summaryError() const = 0;
    virtual QCoro::Task<void> generateSummaryNow() = 0;

    // --- Stream workspace screen -----------------------------------------
    // The music request coordinator as the workspace's music queue panel
    // reads it; none while no coordinator runs (the panel stays off).
    virtual MusicQueuePanelSource *musicQueuePanelSource() const { return nullptr; }

    // --- Chat timeline, rows and speech control -------------------------
    // True until the first-use speech setup prompt has been marked shown.
    virtual bool shouldPromptForMainTtsSetup() const = 0;
    virtual QCoro::Task<void> markMainTtsSetupPromptShown() = 0;
    // Appends a text to the account's note `noteId` (a chat message's
    // "add to notes").
    virtual QCoro::Task<void> appendToNote(QString noteId, QString text) = 0;

Q_SIGNALS:
    void changed();
};
