#pragma once

#include "core/common/clock.h"
#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "features/tiktok/application/tiktok_connection_state_controller.h"
#include "features/tiktok/data/one_shot_completion.h"
#include "features/tiktok/domain/tiktok_connection_ticket.h"
#include "features/tiktok/domain/tiktok_connector_environment.h"
#include "features/tiktok/domain/tiktok_connector_message.h"
#include "features/tiktok/domain/tiktok_link_state.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class TikTokApi;
class TikTokTransportSocket;
class Translator;

// Runs one TikTok LIVE connection at a time for the TikTok connector: gets a
// connection ticket, opens the connector socket, turns the service's status,
// error and close signals into connection states, confirms that a fresh
// connection shows a LIVE going on now before it reports `connected` (the
// initial LIVE check, 12 s), passes LIVE events on, keeps a one-line transport
// diagnostic, and reconnects by itself up to three times when a running LIVE
// connection drops.
//
// A disconnect or dispose while a ticket is fetched or the socket opens makes
// that attempt give up quietly: it opens nothing and writes no state.
class TikTokLiveConnectionController : public QObject {
    Q_OBJECT

public:
    static constexpr int reconnectAttempts = 3;
    static constexpr Clock::Duration reconnectDelay = std::chrono::seconds(10);
    static constexpr Clock::Duration connectTimeout = std::chrono::seconds(60);
    static constexpr Clock::Duration initialLiveCheck = std::chrono::seconds(12);

    // What the controller calls back into the connector for.
    struct ConnectorHooks {
        std::function<void()> flushLikes;
        std::function<TikTokLinkState()> linkState;
        std::function<void(const Json &event)> handlePlatformEvent;
        std::function<QCoro::Task<void>()> refreshLinkState;
        // A failure of the controller's own message handling (never thrown into the event loop).
        std::function<void(std::exception_ptr)> reportError;
    };

    TikTokLiveConnectionController(TikTokApi &api, TikTokConnectionStateController &state,
                                   TikTokConnectorEnvironmentGetter environment, TikTokTransportSocket &socket,
                                   Clock &clock, const Translator &translator, ConnectorHooks hooks,
                                   QObject *parent = nullptr);
    ~TikTokLiveConnectionController() override;

    QCoro::Task<void> connectLinked();
    QCoro::Task<void> connectForTesting(QString username);
    QCoro::Task<void> retry();
    QCoro::Task<void> disconnect();
    void restoreTestTarget(const std::optional<QString> &username);
    void forgetTestTarget() { _testUsername.reset(); }
    QCoro::Task<void> dispose();

    const std::optional<QString> &testUsername() const { return _testUsername; }
    const std::optional<QString> &transportDiagnostic() const { return _transportDiagnostic; }
    // Between two automatic reconnect attempts: the next one waits for the
    // pause on the clock.
    bool isWaitingToReconnect() const { return _waitingToReconnect; }

private:
    using TicketSource = std::function<QCoro::Task<TikTokConnectionTicket>()>;
    using PendingResult = OneShotCompletion<std::exception_ptr>;

    TicketSource linkedTicketSource();
    TicketSource testTicketSource(const QString &username);
    QCoro::Task<bool> connectWithTicket(TicketSource source, std::optional<QString> accountName,
                                        bool autoReconnectAttempt = false,
                                        std::optional<QString> preservedLiveSessionId = std::nullopt,
                                        int reconnectAttempt = 0);

    void handleServerMessage(const TikTokConnectorMessage &message);
    void handleStatus(const TikTokConnectorMessage &message);
    void handleError(const TikTokConnectorMessage &message);
    void handleTransportClosed();
    void handleTransportError();
    void handleUnexpectedDisconnect(const QString &message);
    void handlePlatformEvent(const Json &event);
    bool isInitialLiveEvidence(const std::optional<QString> &type, const Json &payload) const;
    bool isStaleInitialEvent(const Json &event, const Json &payload) const;

    void startAutoReconnect(const QString &liveSessionId, const QString &message);
    QCoro::Task<void> runAutoReconnect(quint64 generation, QString message, QString liveSessionId);
    // Static, and `self` is read only once `alive` holds: after an await the
    // controller may be gone, and calling a member of it then is undefined.
    static bool reconnectMayContinue(const TikTokLiveConnectionController *self, const LifetimeToken &alive,
                                     quint64 generation);
    void cancelAutoReconnect();

    void beginInitialLiveConfirmation(const QString &roomId);
    void cancelInitialLiveConfirmation(bool clearRoomId = true);
    void confirmInitialLive();
    void finishNoActiveLive();

    void settlePending(std::exception_ptr failure);
    void writeIdleState();
    void closeSocketInBackground();
    std::optional<QString> activeAccountName() const;
    bool isActive() const;
    void update(const TikTokConnectionStateController::Update &changes) { _state.update(changes); }

    TikTokApi &_api;
    TikTokConnectionStateController &_state;
    TikTokConnectorEnvironmentGetter _environment;
    TikTokTransportSocket &_socket;
    Clock &_clock;
    const Translator &_translator;
    ConnectorHooks _hooks;

    std::optional<PendingResult> _pending;
    bool _stopped = false;
    bool _disposed = false;
    bool _liveEnded = false;
    std::optional<QString> _testUsername;
    std::optional<QString> _transportDiagnostic;
    bool _failureReported = false;
    quint64 _reconnectGeneration = 0;
    // Moved on by every attempt, disconnect and dispose: an attempt whose
    // number is no longer current was stopped or overtaken.
    quint64 _attemptGeneration = 0;
    bool _autoReconnectRunning = false;
    bool _autoReconnectAttempt = false;
    bool _waitingToReconnect = false;
    std::unique_ptr<ScheduledTimer> _initialLiveTimer;
    bool _awaitingInitialLive = false;
    std::optional<QString> _pendingRoomId;
    LifetimeGuard _lifetime;
};

// The one-line transport diagnostic of a "diagnostic" object, e.g.
// "ws=open · frames=120 · raw=118 · decoded=110 · events=42 · fallback=2 · room=8/10".
QString formatTikTokTransportDiagnostic(const Json &diagnostic);
// Whether a diagnostic shows the LIVE's room users, i.e. a LIVE going on now.
bool tiktokDiagnosticConfirmsCurrentLive(const Json &diagnostic);
