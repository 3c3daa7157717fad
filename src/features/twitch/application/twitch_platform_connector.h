#pragma once

#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "core/platform/domain/platform_connection_update.h"
#include "core/platform/domain/platform_connector.h"
#include "features/twitch/application/twitch_event_sub_attachment_coordinator.h"
#include "features/twitch/application/twitch_oauth_link_coordinator.h"
#include "features/twitch/application/twitch_session_user_enricher.h"
#include "features/twitch/data/twitch_api.h"
#include "features/twitch/data/twitch_event_sub_socket.h"
#include "features/twitch/domain/twitch_endpoints.h"
#include "features/twitch/domain/twitch_event_normalizer.h"

#include <QMetaType>
#include <QUrl>

#include <array>
#include <memory>
#include <optional>

class SystemBrowser;

// A viewer's avatar became known (both fields set), or the badge catalog was
// (re)loaded (both absent): screens and overlays redraw Twitch users.
struct TwitchUserMediaChange {
    std::optional<QString> avatarUrl;
    std::optional<QString> userId;
};
Q_DECLARE_METATYPE(TwitchUserMediaChange)

// The streamer-facing texts of the two critical revocations, already
// translated by the application (English by default).
struct TwitchConnectorTexts {
    QString chatAuthorizationRevoked =
        QStringLiteral("Twitch chat authorization was revoked. Relink Twitch to restore chat.");
    QString chatSubscriptionUnsupported = QStringLiteral(
        "Twitch no longer supports the chat EventSub subscription this version uses. Update Lumora Desk.");
};

// The Twitch connector: keeps the streamer's link state, opens the EventSub
// WebSocket session, has the product API attach the subscriptions to it,
// turns every notification into a normalized event with the viewer's cached
// avatar and badge images, follows the live stream by polling, reconnects on
// a schedule (1, 2, 4, 8, 15 s) when the transport is lost, and stops with a
// message the streamer can act on when Twitch revokes the chat subscription.
//
// A normalizer failure never leaves the connector: it is reported on
// eventStreamFailed (one CoreRuntimeError through the connection manager) and
// the socket keeps every later message. After dispose() no work that was
// pending (a link poll, a token refresh, a socket open) touches the
// connector.
class TwitchPlatformConnector final : public PlatformConnector {
    Q_OBJECT

public:
    static constexpr std::array<int, 5> reconnectDelaysSeconds{1, 2, 4, 8, 15};
    static constexpr Clock::Duration readyTimeout = std::chrono::seconds(90);
    static constexpr Clock::Duration badgeWarmUpLimit = std::chrono::seconds(4);
    static constexpr Clock::Duration streamStatePollInterval = std::chrono::seconds(60);

    using Texts = TwitchConnectorTexts;

    // `eventSubAddress` is Twitch's public endpoint; tests give a local one.
    TwitchPlatformConnector(std::unique_ptr<TwitchApi> api, TwitchEventNormalizer normalizer, Clock &clock,
                            SystemBrowser &browser, QUrl eventSubAddress = TwitchEndpoints::eventSubWebSocket(),
                            Texts texts = Texts(), QObject *parent = nullptr);
    ~TwitchPlatformConnector() override;

    QCoro::Task<void> connect() override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<void> dispose() override;

    // Reads the link state and, when linked, warms the badge catalog.
    QCoro::Task<void> initialize();
    QCoro::Task<void> refreshLinkState();
    QCoro::Task<void> link();
    QCoro::Task<void> unlink();
    void cancelLink() { _oauthLink.cancel(); }
    QCoro::Task<void> retry();

    bool isLinking() const { return _oauthLink.isRunning(); }
    // The live channel is down and the next attempt to open it waits for a
    // reconnect timer: nothing is in flight that time would not move on.
    bool isWaitingToReconnect() const { return _reconnectTimer && _reconnectTimer->isActive(); }
    const TwitchLinkState &linkState() const { return _linkState; }
    const std::optional<TwitchEventSubAttachReport> &lastAttachReport() const { return _attachment.lastReport(); }
    // From the enricher's caches only, without any request.
    PlatformUser resolveCachedUser(const PlatformUser &user) const { return _enricher.resolveCached(user); }
    int reconnectAttempts() const { return _attempts; }

signals:
    void userMediaChanged(const TwitchUserMediaChange &change);

private:
    struct ReadySignal;
    using ConnectionUpdate = PlatformConnectionUpdate;
    void setConnectionState(const ConnectionUpdate &update);
    void reemitConnection() { setConnectionState({}); }
    bool isActive() const;

    TwitchEventSubSocketCallbacks socketCallbacks();
    QCoro::Task<void> handleEventSubWelcome(QString sessionId);
    QCoro::Task<void> markEventSubReady();
    QCoro::Task<void> refreshStreamState(bool silent);
    void refreshStreamStateInBackground();
    void handleNotification(const Json &envelope);
    QCoro::Task<void> handleMigrationCompleted();
    void handleRevocation(const Json &envelope);
    QCoro::Task<void> stopForCriticalRevocation(QString message, bool refreshAccount);
    void scheduleReconnect(const QString &reason);
    QCoro::Task<void> runReconnect();
    std::shared_ptr<ReadySignal> armReadySignal();
    QCoro::Task<void> waitReady(std::shared_ptr<ReadySignal> ready);

    std::unique_ptr<TwitchApi> _api;
    TwitchEventNormalizer _normalizer;
    Clock &_clock;
    QUrl _eventSubAddress;
    Texts _texts;
    TwitchSessionUserEnricher _enricher;
    TwitchOauthLinkCoordinator _oauthLink;
    TwitchEventSubAttachmentCoordinator _attachment;
    TwitchEventSubSocket *_eventSub = nullptr;
    TwitchLinkState _linkState;
    std::unique_ptr<ScheduledTimer> _streamStateTimer;
    std::unique_ptr<ScheduledTimer> _reconnectTimer;
    std::shared_ptr<ReadySignal> _ready;
    bool _stopped = false;
    bool _disposed = false;
    bool _streamsClosed = false;
    int _attempts = 0;
    // Raised whenever the transport is torn down or rebuilt, so a stream
    // state asked for before is not applied to the new one.
    int _transportGeneration = 0;
    LifetimeGuard _lifetime;
};
