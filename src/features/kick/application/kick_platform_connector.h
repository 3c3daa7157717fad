#pragma once

#include "core/auth/domain/system_browser.h"
#include "core/common/clock.h"
#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "core/common/lumora_exception.h"
#include "core/platform/application/oauth_link_procedure.h"
#include "core/platform/domain/platform_connector.h"
#include "features/kick/domain/kick_link_state.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class KickApi;
class KickEventFeed;
struct ServerSentEvent;

// A feed event that could not be read (not UTF-8, not JSON, a field the
// normalizer refuses). It is reported once and dropped; the feed goes on.
class KickFeedEventError : public LumoraException {
public:
    using LumoraException::LumoraException;
};

// The Kick connector. The product service relays the channel's Kick
// webhooks as a server-sent event feed; the connector reads it, normalizes
// each event, resumes it after the last event id whenever it ends (2, 3, 5,
// 9, 17, 33 s, then every 33 s, without limit), polls the stream state for
// the live flag and viewer count (every 30 s, 90 s while live), and links
// the account through the browser. Statuses used: unlinked, ready,
// connecting, waitingForStream, connected, reconnecting, retryAvailable.
//
// A feed event that cannot be read is dropped and reported once on
// eventStreamFailed; its id still moves the resume point past it, so a
// reconnect never asks for it again.
class KickPlatformConnector final : public PlatformConnector {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds linkPollInterval{750};
    static constexpr std::chrono::seconds livePollWhileLive{90};
    static constexpr std::chrono::seconds livePollWhileNotLive{30};

    KickPlatformConnector(std::unique_ptr<KickApi> api, Clock &clock, SystemBrowser &browser,
                          QObject *parent = nullptr);
    ~KickPlatformConnector() override;

    // Fails with StateError "Kick connector disposed", "Link Kick before
    // connecting" or "Kick permissions changed; relink Kick"; a feed that
    // cannot be opened leaves retryAvailable and fails with its error.
    QCoro::Task<void> connect() override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<void> dispose() override;

    // Reads the link state; run in the background at start.
    QCoro::Task<void> initialize();
    QCoro::Task<void> refreshLinkState();
    const KickLinkState &linkState() const { return _linkState; }
    bool isLinking() const { return _linking; }
    // The live channel is down and the next attempt to open it waits for a
    // reconnect timer: nothing is in flight that time would not move on.
    bool isWaitingToReconnect() const { return _reconnectTimer && _reconnectTimer->isActive(); }
    // Links the account in the browser; returns at once while a link runs.
    QCoro::Task<void> link();
    void cancelLink();
    QCoro::Task<void> unlink();
    QCoro::Task<void> retry();
    QCoro::Task<Json> diagnoseChat();
    QCoro::Task<Json> repairChat();

    // The id of the last feed event that produced an event (the resume point).
    const std::optional<QString> &lastEventId() const { return _lastEventId; }

    // The wait before reconnect attempt `attempt` (0 for the first).
    static Clock::Duration reconnectDelay(int attempt);

signals:
    void linkStateChanged();

private:
    bool isActive() const;
    void update(PlatformConnection::Changes changes);
    QString liveSessionIdFor(const Json &streamState) const;

    QCoro::Task<void> openFeed();
    void handleBlock(const ServerSentEvent &block);
    void handleFeedEnded(KickEventFeed *feed, const QString &reason);
    void retireFeed();
    void scheduleReconnect(std::optional<QString> error);
    QCoro::Task<void> reconnectAttempt();

    void refreshLiveStateDetached();
    QCoro::Task<void> refreshLiveState();
    void pollLiveState(Clock::Duration period);
    void stopLivePolling();

    std::unique_ptr<KickApi> _api;
    Clock &_clock;
    OAuthLinkProcedure<KickLinkState> _linkProcedure;
    KickLinkState _linkState;
    KickEventFeed *_feed = nullptr;
    quint64 _feedGeneration = 0;
    std::unique_ptr<ScheduledTimer> _reconnectTimer;
    std::unique_ptr<ScheduledTimer> _livePollTimer;
    Clock::Duration _livePollPeriod{0};
    std::optional<QString> _lastEventId;
    bool _linking = false;
    bool _linkCancelRequested = false;
    bool _stopped = true;
    bool _disposed = false;
    int _reconnectAttempt = 0;
    LifetimeGuard _lifetime;
};
