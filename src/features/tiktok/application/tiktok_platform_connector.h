#pragma once

#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "core/platform/domain/platform_connector.h"
#include "features/tiktok/application/tiktok_chat_replay_filter.h"
#include "features/tiktok/application/tiktok_connection_state_controller.h"
#include "features/tiktok/application/tiktok_like_aggregator.h"
#include "features/tiktok/application/tiktok_oauth_link_coordinator.h"
#include "features/tiktok/data/tiktok_transport_socket.h"
#include "features/tiktok/domain/tiktok_connector_environment.h"
#include "features/tiktok/domain/tiktok_link_state.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

class SystemBrowser;
class TikTokApi;
class TikTokLiveConnectionController;
class TikTokNormalizers;
class TikTokTestTargetStore;
class Translator;

// The PlatformConnector for TikTok. Holds the account's TikTok link state,
// runs the browser account link, keeps the optional test target (a public
// username whose LIVE is connected instead of the linked account's), owns
// the live connection, and turns every relayed LIVE event into normalized
// events: replayed chat is filtered, likes are gathered into batches,
// repeated follows within 5 s are dropped, and the room's top viewers are
// kept for the workspace (liveViewersChanged).
//
// A failure while handling a LIVE event never reaches the event loop: it is
// reported once on eventStreamFailed and the connection goes on.
class TikTokPlatformConnector final : public PlatformConnector {
    Q_OBJECT

public:
    static constexpr Clock::Duration followRepeatWindow = std::chrono::seconds(5);

    TikTokPlatformConnector(std::unique_ptr<TikTokApi> api, TikTokConnectorEnvironmentGetter environment,
                            std::unique_ptr<TikTokNormalizers> normalizers, TikTokTestTargetStore &testTargets,
                            Clock &clock, SystemBrowser &browser, const Translator &translator,
                            TikTokConnectorAddressPolicy addressPolicy, QObject *parent = nullptr);
    ~TikTokPlatformConnector() override;

    QCoro::Task<void> connect() override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<void> dispose() override;

    // Restores the stored test target, then refreshes the link state.
    QCoro::Task<void> initialize();
    QCoro::Task<void> refreshLinkState();
    QCoro::Task<void> link();
    void cancelLink() { _link.cancel(); }
    bool isLinking() const { return _link.isRunning(); }
    QCoro::Task<void> unlink();
    QCoro::Task<void> connectForTesting(QString username);
    QCoro::Task<void> clearTestTarget();
    QCoro::Task<void> retry();

    std::optional<QString> testTarget() const;
    std::optional<QString> transportDiagnostic() const;
    // The live connection is down and the next attempt to open it waits for
    // a pause on the clock: nothing is in flight that time would not move on.
    bool isWaitingToReconnect() const;
    const TikTokLinkState &linkState() const { return _linkState; }
    const QList<PlatformUser> &liveViewers() const { return _liveViewers; }

    using QObject::connect;
    using QObject::disconnect;

signals:
    void liveViewersChanged(const QList<PlatformUser> &viewers);

private:
    void handlePlatformEvent(const Json &event);
    void handleConnectionForReplay(const PlatformConnection &connection);
    bool isDuplicateFollow(const NormalizedPlatformEvent &event);
    PlatformUser fallbackUser() const;
    std::optional<QString> accountNameShown() const;
    void replaceLiveViewers(const QList<PlatformUser> &viewers);
    void clearLiveViewers();
    void emitEvent(const NormalizedPlatformEvent &event);
    bool isActive() const { return isActiveConnectionStatus(_state.connection().status()); }

    std::unique_ptr<TikTokApi> _api;
    std::unique_ptr<TikTokNormalizers> _normalizers;
    TikTokTestTargetStore &_testTargets;
    Clock &_clock;
    TikTokConnectionStateController _state;
    QHash<QString, UtcTime> _recentFollows;
    TikTokChatReplayFilter _replayFilter;
    TikTokOauthLinkCoordinator _link;
    TikTokLikeAggregator _likes;
    QMetaObject::Connection _replayConnectionSubscription;
    TikTokTransportSocket _socket;
    std::unique_ptr<TikTokLiveConnectionController> _live;
    TikTokLinkState _linkState;
    QList<PlatformUser> _liveViewers;
    PlatformConnectionStatus _replayLastStatus = PlatformConnectionStatus::unlinked;
    bool _disposed = false;
    bool _streamsClosed = false;
    LifetimeGuard _lifetime;
};
