#pragma once

#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "core/platform/domain/platform_connector.h"
#include "features/youtube/application/youtube_oauth_link_coordinator.h"
#include "features/youtube/data/youtube_api.h"
#include "features/youtube/data/youtube_connection_state_controller.h"
#include "features/youtube/data/youtube_lifecycle_event_factory.h"
#include "features/youtube/data/youtube_live_chat_cursor_store.h"
#include "features/youtube/data/youtube_live_chat_resume_coordinator.h"
#include "features/youtube/data/youtube_live_chat_event_pump.h"
#include "features/youtube/data/youtube_background_polling_coordinator.h"
#include "features/youtube/data/youtube_polling_scheduler.h"
#include "features/youtube/data/youtube_subscriber_tracker.h"

#include <memory>
#include <optional>

class SystemBrowser;
class YouTubeTemporaryDiagnostics;

// The YouTube connector: finds the streamer's broadcast through the product
// API, attaches to it, keeps its streamed live chat flowing with resume from
// stored page tokens, polls the broadcast's state and the channel's new
// subscribers, recovers from live chat failures (at most three attempts,
// none after a quota limit) and reports every change as a connection of
// platform youtube. It also links the account and lets the streamer choose
// among several broadcasts.
//
// Items or pages that cannot be read, and failed page-token writes, are
// reported on eventStreamFailed (one report each) while the chat goes on.
class YouTubePlatformConnector final : public PlatformConnector {
    Q_OBJECT

public:
    YouTubePlatformConnector(std::unique_ptr<YouTubeApi> api, YouTubeLiveChatCursorStore &cursorStore,
                             const YouTubeEventNormalizer &normalizer, Clock &clock, SystemBrowser &browser,
                             YouTubeTemporaryDiagnostics &diagnostics, QObject *parent = nullptr);
    ~YouTubePlatformConnector() override;

    const YouTubeLinkState &linkState() const { return _linkState; }
    const QList<YouTubeLiveBroadcast> &broadcasts() const { return _broadcasts; }
    const std::optional<QString> &selectedBroadcastId() const { return _selectedBroadcastId; }
    bool needsBroadcastSelection() const { return _needsBroadcastSelection; }
    bool isLinking() const { return _linker.isRunning(); }
    const std::optional<QString> &liveChatId() const { return _liveChatId; }
    bool isChatListening() const { return _chat != nullptr; }
    const YouTubePollingScheduler &scheduler() const { return _scheduler; }
    // The live chat is down and its next read waits on the clock (a
    // reconnect, or the pause before the chat is reopened after a body
    // ended): nothing is in flight that time would not move on.
    bool isWaitingToReconnect() const;

    QCoro::Task<void> initialize() { return refreshLinkState(); }
    QCoro::Task<void> refreshLinkState();
    QCoro::Task<void> connect() override;
    QCoro::Task<void> retry() { return connect(); }
    QCoro::Task<void> disconnect() override;
    QCoro::Task<void> selectBroadcast(QString broadcastId);
    QCoro::Task<void> refreshBroadcastChoices();
    QCoro::Task<void> link();
    void cancelLink() { _linker.cancel(); }
    QCoro::Task<void> unlink();
    QCoro::Task<void> dispose() override;

signals:
    // The chat restarted by a recovery attempt opened (true) or failed (false).
    void chatProbeSettled(bool opened);

private:
    using Update = YouTubeConnectionStateController::Update;

    bool stopping() const { return _stopRequested || _disposed; }
    // Settles a running recovery probe; false when none was running.
    bool settleProbe(bool opened);
    bool isAttached(const QString &broadcastId) const { return connection().liveSessionId() == broadcastId; }
    void update(const Update &values) { _state.update(values); }
    void emitEvent(const NormalizedPlatformEvent &event);
    void reportProblem(const std::exception_ptr &error);
    // Runs a task nobody waits for; its failure is reported.
    void detach(QCoro::Task<void> task);

    QCoro::Task<void> applyLinkState(YouTubeLinkState state);
    QCoro::Task<void> discoverAndConnect();
    QCoro::Task<void> connectToBroadcast(YouTubeLiveBroadcast broadcast);
    void listenToChat(const YouTubeLiveBroadcast &broadcast, const QString &chatId);
    void stopChatOnly(bool clearLiveChatId = true);
    void stopLiveTransport();
    QCoro::Task<void> restartChatTransport(YouTubeLiveBroadcast broadcast, QString reason);
    QCoro::Task<void> handleBroadcastState(YouTubeBroadcastState state, bool becameLive);
    QCoro::Task<void> handleChatEnded(YouTubeLiveBroadcast broadcast);
    QCoro::Task<void> handleTransportFailure(QString broadcastId, std::exception_ptr error);
    QCoro::Task<bool> reconnectAttempt(QString broadcastId);
    QCoro::Task<void> handleBroadcastEndedById(QString broadcastId);
    QCoro::Task<void> handleBroadcastEnded(YouTubeLiveBroadcast broadcast);
    std::optional<YouTubeLiveBroadcast> offeredBroadcast(const QString &id) const;

    std::unique_ptr<YouTubeApi> _api;
    YouTubeLiveChatCursorStore &_cursorStore;
    Clock &_clock;
    YouTubeLiveChatResumeCoordinator _resume;
    YouTubeSubscriberTracker _tracker;
    YouTubePollingScheduler _scheduler;
    YouTubeConnectionStateController _state;
    YouTubeLiveChatTransport _transport;
    YouTubeLiveChatEventPump _pump;
    YouTubeOauthLinkCoordinator _linker;
    std::unique_ptr<YouTubeBackgroundPollingCoordinator> _polling;

    YouTubeLinkState _linkState;
    QList<YouTubeLiveBroadcast> _broadcasts;
    std::optional<QString> _selectedBroadcastId;
    bool _needsBroadcastSelection = false;
    std::optional<QString> _liveChatId;
    std::unique_ptr<YouTubeLiveChatSubscription> _chat;
    bool _connecting = false;
    bool _switching = false;
    bool _restartingChat = false;
    bool _stopRequested = false;
    bool _disposed = false;
    std::optional<QString> _endingBroadcastId;
    std::optional<QString> _endedLiveChatId;
    std::optional<QString> _discoverySignature;
    // A quota limit stopped every retry and poll until the next connect.
    bool _quotaStopped = false;
    // A recovery attempt waits to learn whether its restarted chat opened.
    bool _probing = false;
    QString _reconnectMessage;
    LifetimeGuard _lifetime;
};
