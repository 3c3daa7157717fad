/*
 * Runs one TikTok LIVE connection from ticket to end of stream. connectWithTicket opens the socket
 * and waits on a pending result, which the message handlers settle as status, error and close
 * notices arrive. A first connection counts as connected once an event or diagnostic shows the
 * room is live; a lost live session is retried by a detached loop. Generation numbers tell
 * suspended coroutines that they were overtaken, and lifetime tokens tell them the controller is
 * gone, so both are checked again after waiting. The state shown to others is written through the
 * state controller.
 */
#include "features/tiktok/application/tiktok_live_connection_controller.h"

#include "ui/localization/translator.h"
#include "core/common/lumora_exception.h"
#include "features/tiktok/data/tiktok_api.h"
#include "features/tiktok/data/tiktok_transport_socket.h"
#include "features/tiktok/domain/tiktok_automation.h"
#include "features/tiktok/domain/tiktok_connection_exception.h"
#include "features/tiktok/domain/tiktok_event_normalizer.h"
#include "features/tiktok/domain/tiktok_json_reads.h"
#include "features/tiktok/domain/tiktok_viewer_snapshot.h"

#include <QDebug>

using namespace tiktok_json;
using Status = PlatformConnectionStatus;

namespace {

const char *const roomIdMissingKey = "ui.tiktokConnectedButLumoraCouldNotIdentify_106ba1";

// A counter that is missing or not an integer reads as 0, so a partial diagnostic can still be
// formatted and tested.
qint64 counter(const Json &diagnostic, const char *key) { return integerAt(diagnostic, key).value_or(0); }

QString reconnectingText(int attempt)
{
    return QStringLiteral("TikTok LIVE disconnected. Reconnecting %1/%2…")
        .arg(attempt)
        .arg(TikTokLiveConnectionController::reconnectAttempts);
}

// A detached task's failure has nobody to go to; the socket's close does not fail.
QCoro::Task<void> closeQuietly(TikTokTransportSocket &socket)
{
    try {
        co_await socket.close();
    } catch (const std::exception &error) {
        qWarning() << "[TikTokLive] closing the connector socket failed:" << exceptionText(error);
    }
}

} // namespace

QString formatTikTokTransportDiagnostic(const Json &diagnostic)
{
    const Json &connected = at(diagnostic, "websocketConnected");
    QStringList parts;
    parts << (QStringLiteral("ws=")
              + ((connected.is_boolean() && connected.get<bool>()) ? QStringLiteral("open")
                                                                   : QStringLiteral("closed")));
    parts << QStringLiteral("frames=%1").arg(counter(diagnostic, "websocketFrames"));
    parts << QStringLiteral("raw=%1").arg(counter(diagnostic, "rawMessages"));
    parts << QStringLiteral("decoded=%1").arg(counter(diagnostic, "decodedMessages"));
    const qint64 fallback = counter(diagnostic, "decodedFallbackEvents");
    // Fallback events are included in the total and also listed separately: 10 high-level and 2
    // fallback events give "events=12" and "fallback=2".
    parts << QStringLiteral("events=%1").arg(counter(diagnostic, "highLevelEvents") + fallback);
    if (fallback > 0)
        parts << QStringLiteral("fallback=%1").arg(fallback);
    if (counter(diagnostic, "roomUserEvents") > 0) {
        parts << QStringLiteral("room=%1/%2")
                     .arg(counter(diagnostic, "lastRoomUserIdentityCount"))
                     .arg(counter(diagnostic, "lastRoomUserRankingCount"));
    }
    if (const std::optional<QString> source = textAt(diagnostic, "lastRoomUserRankingSource"))
        parts << QStringLiteral("roomSource=") + *source;
    if (const std::optional<QString> last = textAt(diagnostic, "lastDecodedType"))
        parts << QStringLiteral("last=") + *last;
    return parts.join(QStringLiteral(" · "));
}

// An open socket is not enough to show that the room is live. At least one room-user event must
// have arrived, and the last one must have carried a ranking or an identity.
bool tiktokDiagnosticConfirmsCurrentLive(const Json &diagnostic)
{
    const Json &connected = at(diagnostic, "websocketConnected");
    return connected.is_boolean() && connected.get<bool>() && counter(diagnostic, "roomUserEvents") > 0
           && (counter(diagnostic, "lastRoomUserRankingCount") > 0
               || counter(diagnostic, "lastRoomUserIdentityCount") > 0);
}

TikTokLiveConnectionController::TikTokLiveConnectionController(TikTokApi &api, TikTokConnectionStateController &state,
                                                               TikTokConnectorEnvironmentGetter environment,
                                                               TikTokTransportSocket &socket, Clock &clock,
                                                               const Translator &translator, ConnectorHooks hooks,
                                                               QObject *parent)
    : QObject(parent), _api(api), _state(state), _environment(std::move(environment)), _socket(socket), _clock(clock),
      _translator(translator), _hooks(std::move(hooks))
{
    // Exceptions from the handlers are caught here and reported through the hook, because they
    // must not travel out through Qt's signal delivery. The two connections below do the same.
    connect(&_socket, &TikTokTransportSocket::messageReceived, this, [this](const TikTokConnectorMessage &message) {
        try {
            handleServerMessage(message);
        } catch (...) {
            _hooks.reportError(std::current_exception());
        }
    });
    connect(&_socket, &TikTokTransportSocket::messageFailed, this, [this](const std::exception_ptr &) {
        try {
            handleTransportError();
        } catch (...) {
            _hooks.reportError(std::current_exception());
        }
    });
    connect(&_socket, &TikTokTransportSocket::closeNotified, this, [this](const TikTokTransportClosed &) {
        try {
            handleTransportClosed();
        } catch (...) {
            _hooks.reportError(std::current_exception());
        }
    });
}

TikTokLiveConnectionController::~TikTokLiveConnectionController() = default;

bool TikTokLiveConnectionController::isActive() const { return isActiveConnectionStatus(_state.connection().status()); }

std::optional<QString> TikTokLiveConnectionController::activeAccountName() const
{
    // A test target takes precedence over the linked account, so the name matches the room that is
    // really being connected.
    if (_testUsername)
        return QStringLiteral("@%1 · test").arg(*_testUsername);
    return _hooks.linkState().bestName();
}

void TikTokLiveConnectionController::writeIdleState()
{
    const TikTokLinkState link = _hooks.linkState();
    // Either a linked account or a test target is enough to connect again, so both give the ready
    // status. Otherwise the status is unlinked and the account name is cleared.
    const bool idleReady = link.linked() || _testUsername.has_value();
    TikTokConnectionStateController::Update changes{.status = idleReady ? Status::ready : Status::unlinked,
                                                    .viewerCount = 0,
                                                    .viewerCountAvailable = false,
                                                    .clearLiveSessionId = true,
                                                    .clearLastError = true};
    const std::optional<QString> name = activeAccountName();
    if (idleReady && name)
        changes.accountName = name;
    else
        changes.clearAccountName = true;
    update(changes);
}

void TikTokLiveConnectionController::settlePending(std::exception_ptr failure)
{
    // Messages can arrive when no attempt is waiting, for example during an established
    // connection; there is nothing to settle then.
    if (_pending)
        _pending->complete(std::move(failure));
}

// Lets callers that are not coroutines start the close without waiting. Dropping a QCoro task does
// not stop its coroutine, which runs on by itself.
void TikTokLiveConnectionController::closeSocketInBackground() { QCoro::Task<void> detached = closeQuietly(_socket); }

void TikTokLiveConnectionController::restoreTestTarget(const std::optional<QString> &username)
{
    if (!username) {
        _testUsername.reset();
        return;
    }
    // A name with nothing left after normalizing counts as no target, so later retries use the
    // linked account.
    const QString cleaned = normalizeTikTokUsername(*username);
    _testUsername = cleaned.isEmpty() ? std::nullopt : std::optional<QString>(cleaned);
}

// Returns a function instead of a ticket, so that the request is made when an attempt runs it. The
// function holds the API pointer and not this controller.
TikTokLiveConnectionController::TicketSource TikTokLiveConnectionController::linkedTicketSource()
{
    TikTokApi *api = &_api;
    return [api] { return api->connectionTicket(); };
}

TikTokLiveConnectionController::TicketSource TikTokLiveConnectionController::testTicketSource(const QString &username)
{
    TikTokApi *api = &_api;
    return [api, username] { return api->developmentConnectionTicket(username); };
}

QCoro::Task<void> TikTokLiveConnectionController::connectLinked()
{
    // Taken before the first wait, because the controller may be destroyed while the coroutine is
    // suspended. After each resumption the token has to be tested before any member is read.
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        throw StateError(QStringLiteral("TikTok LIVE controller is disposed."));
    if (isActive())
        co_return;
    cancelAutoReconnect();
    try {
        co_await _hooks.refreshLinkState();
    } catch (const std::exception &) {
        // The connector has written the failure as the connection's error.
        co_return;
    }
    if (!alive || _disposed)
        co_return;
    // Read after the refresh, so the decisions below rest on the link state that call left behind.
    const TikTokLinkState link = _hooks.linkState();
    if (!link.linked()) {
        update(
            {.status = Status::unlinked, .lastError = QStringLiteral("Link TikTok before connecting to TikTok LIVE.")});
        co_return;
    }
    // A link that needs new authorization is reported as an error before a ticket is requested.
    if (link.reauthorizationRequired()) {
        update({.status = Status::error,
                .lastError = QStringLiteral(
                    "TikTok permissions or refresh credentials changed. Relink TikTok before connecting.")});
        co_return;
    }
    co_await connectWithTicket(linkedTicketSource(), link.bestName());
}

QCoro::Task<void> TikTokLiveConnectionController::connectForTesting(QString username)
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        throw StateError(QStringLiteral("TikTok LIVE controller is disposed."));
    cancelAutoReconnect();
    const QString cleaned = normalizeTikTokUsername(username);
    if (cleaned.isEmpty())
        throw StateError(QStringLiteral("Enter a TikTok username to test."));
    // The old connection is closed before the new target is stored, so the idle state that
    // disconnect() writes still describes the old target.
    if (isActive()) {
        co_await disconnect();
        if (!alive || _disposed)
            co_return;
    }
    // Kept beyond this attempt: retry() and the reconnect loop read it to choose the test ticket
    // again.
    _testUsername = cleaned;
    co_await connectWithTicket(testTicketSource(cleaned), QStringLiteral("@%1 · test").arg(cleaned));
}

QCoro::Task<void> TikTokLiveConnectionController::retry()
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        throw StateError(QStringLiteral("TikTok LIVE controller is disposed."));
    cancelAutoReconnect();
    // Remembers which kind of connection to repeat before anything is awaited, since the member
    // could change while disconnect() is suspended.
    const std::optional<QString> testUsername = _testUsername;
    co_await disconnect();
    if (!alive || _disposed)
        co_return;
    if (testUsername)
        co_await connectForTesting(*testUsername);
    else
        co_await connectLinked();
}

// Makes one attempt: get a ticket, open the socket, then wait until a handler settles the pending
// result or the timeout passes. Returns true if the connection stands as connected at the end.
// Failures are written to the state instead of thrown, which lets the reconnect loop simply go on
// to its next attempt.
QCoro::Task<bool> TikTokLiveConnectionController::connectWithTicket(TicketSource source,
                                                                    std::optional<QString> accountName,
                                                                    bool autoReconnectAttempt,
                                                                    std::optional<QString> preservedLiveSessionId,
                                                                    int reconnectAttempt)
{
    const LifetimeToken alive = _lifetime.token();
    cancelInitialLiveConfirmation();
    // These flags make the handlers ignore notices after a stop or the end of a stream. They are
    // cleared here so that messages of the new socket are handled again.
    _stopped = false;
    _liveEnded = false;
    _transportDiagnostic.reset();
    _failureReported = false;
    _hooks.flushLikes();
    _autoReconnectAttempt = autoReconnectAttempt;
    const TikTokConnectorEnvironment environment = _environment();
    qDebug().noquote() << "[TikTokLive] connecting through the" << displayLabel(environment).toLower();

    if (autoReconnectAttempt) {
        TikTokConnectionStateController::Update changes{.status = Status::reconnecting,
                                                        .accountName = accountName,
                                                        .viewerCount = 0,
                                                        .viewerCountAvailable = false,
                                                        .liveSessionId = preservedLiveSessionId,
                                                        .lastError = reconnectingText(std::max(reconnectAttempt, 1))};
        // An absent field means "keep the old value" in an update, so removing a name or session
        // id needs its clear flag as well.
        if (!accountName)
            changes.clearAccountName = true;
        if (!preservedLiveSessionId)
            changes.clearLiveSessionId = true;
        update(changes);
    } else {
        update({.status = Status::connecting,
                .accountName = accountName,
                .clearAccountName = !accountName.has_value(),
                .viewerCount = 0,
                .viewerCountAvailable = false,
                .clearLiveSessionId = true,
                .clearLastError = true});
    }

    // Each attempt keeps its own number. If attempt 4 is waiting for a ticket and another connect
    // makes the counter 5, attempt 4 wakes, finds that 4 is not 5 and leaves without touching the
    // newer connection.
    const quint64 attempt = ++_attemptGeneration;
    if (_pending)
        _pending->complete(nullptr); // the attempt it belonged to was overtaken
    const PendingResult pending;
    // Stored before the socket is opened, so a status or error that arrives while open() is still
    // running already finds a result to settle.
    _pending = pending;

    bool result = false;
    std::exception_ptr failure;
    try {
        const TikTokConnectionTicket ticket = co_await source();
        if (!alive || attempt != _attemptGeneration)
            co_return false; // stopped or overtaken while the ticket came: open nothing, write nothing
        // Fetching a ticket takes time, so its expiry is checked just before use. A ticket that
        // expires at exactly this moment is still accepted.
        if (ticket.expiresAt() < _clock.now())
            throw StateError(QStringLiteral("TikTok connection ticket expired before it could be used."));
        co_await _socket.open(ticket.connectorUrl(), ticket.ticket());
        if (!alive || attempt != _attemptGeneration)
            co_return false;
        // Three outcomes are possible: an empty optional means the time ran out, a null exception
        // pointer means settled without a failure, and any other pointer is the failure a handler
        // reported.
        const std::optional<std::exception_ptr> settled = co_await pending.wait(_clock, connectTimeout);
        if (!alive || attempt != _attemptGeneration)
            co_return false;
        if (!settled) {
            throw StateError(QStringLiteral("TikTok LIVE did not answer within %1 seconds.")
                                 .arg(std::chrono::duration_cast<std::chrono::seconds>(connectTimeout).count()));
        }
        // The handler that reported this failure has already chosen what to do with the state. It
        // is not thrown again, because the block below would then overwrite that decision with its
        // own text.
        if (*settled) {
            co_await _socket.close();
            if (!alive)
                co_return false;
        } else {
            // Settling without a failure is not proof of success: disconnect() and an offline room
            // settle the same way. The status tells them apart.
            result = _state.connection().status() == Status::connected;
        }
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the exception is kept and the
        // socket is closed further down.
        failure = std::current_exception();
    }

    if (failure) {
        if (!alive)
            co_return false;
        if (!_disposed && !_stopped && attempt == _attemptGeneration) {
            const QString text = exceptionText(failure);
            qDebug().noquote() << "[TikTokLive] connection attempt failed:" << text;
            // While the loop is running, a failed attempt stays in the reconnecting status and
            // keeps the session id for the next try. Outside the loop the user is offered a retry,
            // unless a final error is already shown.
            if (autoReconnectAttempt && _autoReconnectRunning) {
                update({.status = Status::reconnecting,
                        .viewerCount = 0,
                        .viewerCountAvailable = false,
                        .liveSessionId = preservedLiveSessionId,
                        .clearLiveSessionId = !preservedLiveSessionId.has_value(),
                        .lastError = QStringLiteral("TikTok LIVE reconnect %1/%2 failed: %3")
                                         .arg(std::max(reconnectAttempt, 1))
                                         .arg(reconnectAttempts)
                                         .arg(text)});
            } else if (_state.connection().status() != Status::error) {
                update({.status = Status::retryAvailable, .lastError = text});
            }
        }
        // An overtaken attempt must leave the socket alone, since the newer attempt may already be
        // using it.
        if (attempt == _attemptGeneration) {
            co_await _socket.close();
            if (!alive)
                co_return false;
        }
    }

    // Clears the member if it still belongs to this attempt; a newer attempt may have stored its
    // own result there.
    if (_pending && _pending->sameAs(pending))
        _pending.reset();
    if (autoReconnectAttempt && attempt == _attemptGeneration)
        _autoReconnectAttempt = false;
    co_return result;
}

void TikTokLiveConnectionController::handleServerMessage(const TikTokConnectorMessage &message)
{
    if (_disposed)
        return;
    switch (message.type()) {
    case TikTokConnectorMessageType::status:
        handleStatus(message);
        return;
    case TikTokConnectorMessageType::event:
        // Empty event objects are dropped here, before the handler looks for a type or payload.
        if (!message.event().empty())
            handlePlatformEvent(message.event());
        return;
    case TikTokConnectorMessageType::diagnostic:
        if (!message.diagnostic().empty()) {
            _transportDiagnostic = formatTikTokTransportDiagnostic(message.diagnostic());
            // Diagnostics can confirm the room as well as events can, so a quiet stream does not
            // have to wait for its first chat message.
            if (_awaitingInitialLive && tiktokDiagnosticConfirmsCurrentLive(message.diagnostic()))
                confirmInitialLive();
        }
        return;
    case TikTokConnectorMessageType::error:
        handleError(message);
        return;
    case TikTokConnectorMessageType::providerError:
        // Provider warnings are logged and do not change the connection state.
        qDebug().noquote() << "[TikTokLive] provider warning:" << message.message().value_or(QString());
        return;
    case TikTokConnectorMessageType::pong:
    case TikTokConnectorMessageType::unknown:
        return;
    }
}

void TikTokLiveConnectionController::handleStatus(const TikTokConnectorMessage &message)
{
    const QString state = message.state().value_or(QString());
    if (state == u"connecting") {
        // A reconnect passes through "connecting" too; keeping the reconnecting status stops the
        // display from looking like a first connection.
        TikTokConnectionStateController::Update changes{.status = _autoReconnectRunning ? Status::reconnecting
                                                                                        : Status::connecting};
        if (const std::optional<QString> name = activeAccountName())
            changes.accountName = name;
        update(changes);
    } else if (state == u"connected") {
        // Without a room id there is no session to attach events to, so the attempt fails even
        // though the connector reports a connection.
        if (!message.roomId()) {
            const QString text = _translator.translate(QString::fromLatin1(roomIdMissingKey));
            settlePending(
                std::make_exception_ptr(TikTokConnectionException(QStringLiteral("TIKTOK_ROOM_ID_MISSING"), text)));
            update(
                {.status = _autoReconnectRunning ? Status::reconnecting : Status::retryAvailable, .lastError = text});
            return;
        }
        _failureReported = false;
        if (!_transportDiagnostic)
            _transportDiagnostic = QStringLiteral("ws=open · frames=0 · raw=0 · decoded=0 · events=0");
        // A reconnect returns to a session that was already confirmed, so it becomes connected at
        // once. A first connection must show signs of a running broadcast before it does.
        if (_autoReconnectRunning || _autoReconnectAttempt) {
            TikTokConnectionStateController::Update changes{
                .status = Status::connected, .liveSessionId = message.roomId(), .clearLastError = true};
            if (const std::optional<QString> name = activeAccountName())
                changes.accountName = name;
            // The state is written before the result is settled, because the waiting attempt reads
            // the status to decide whether it succeeded.
            update(changes);
            settlePending(nullptr);
        } else {
            beginInitialLiveConfirmation(*message.roomId());
        }
    } else if (state == u"ended") {
        cancelAutoReconnect();
        cancelInitialLiveConfirmation();
        _liveEnded = true;
        _hooks.flushLikes();
        // Marks the coming close as expected, so handleTransportClosed() does not take it for a
        // lost connection.
        _stopped = true;
        settlePending(nullptr);
        writeIdleState();
        closeSocketInBackground();
    } else if (state == u"disconnected") {
        // Flushed before the check below, so that likes gathered up to now are delivered even if
        // the notice itself is ignored.
        _hooks.flushLikes();
        if (_liveEnded || _stopped)
            return;
        // The socket may report its own close after this message; the flag keeps
        // handleTransportClosed() from handling the same loss twice.
        _failureReported = true;
        const QString text = QStringLiteral("TikTok LIVE disconnected unexpectedly.");
        settlePending(
            std::make_exception_ptr(TikTokConnectionException(QStringLiteral("TIKTOK_PROVIDER_DISCONNECTED"), text)));
        handleUnexpectedDisconnect(text);
    }
}

void TikTokLiveConnectionController::handleError(const TikTokConnectorMessage &message)
{
    const TikTokConnectionException error = TikTokConnectionException::fromConnector(
        message.code().value_or(QStringLiteral("TIKTOK_CONNECTOR_ERROR")), message.debugMessage(),
        message.message().value_or(QStringLiteral("TikTok connector error.")), _translator);
    _failureReported = true;
    // An offline streamer is a normal result, not a failure: the connection goes back to idle
    // without an error text or a reconnect.
    if (error.code() == u"TIKTOK_LIVE_OFFLINE") {
        finishNoActiveLive();
        return;
    }
    settlePending(std::make_exception_ptr(error));
    // Trying again cannot help here, so the reconnect loop is cancelled and the error stays
    // visible. Other errors go through the usual disconnect handling.
    if (message.retryable() == false) {
        cancelAutoReconnect();
        update({.status = Status::error,
                .viewerCount = 0,
                .viewerCountAvailable = false,
                .clearLiveSessionId = true,
                .lastError = error.message()});
        return;
    }
    handleUnexpectedDisconnect(error.message());
}

void TikTokLiveConnectionController::handleTransportClosed()
{
    // A close that was requested, follows the end of the stream, or belongs to a failure already
    // reported needs no further reaction.
    if (_disposed || _stopped || _liveEnded || _failureReported)
        return;
    const QString text = QStringLiteral("The TikTok LIVE connection closed unexpectedly.");
    settlePending(std::make_exception_ptr(TikTokConnectionException(QStringLiteral("TIKTOK_TRANSPORT_CLOSED"), text)));
    _hooks.flushLikes();
    _failureReported = true;
    handleUnexpectedDisconnect(text);
}

void TikTokLiveConnectionController::handleTransportError()
{
    if (_disposed || _stopped)
        return;
    _environment(); // read on every transport error too; it never changes the address
    const QString text = QStringLiteral("The TikTok connector connection was interrupted.");
    settlePending(std::make_exception_ptr(TikTokConnectionException(QStringLiteral("TIKTOK_TRANSPORT_ERROR"), text)));
    _failureReported = true;
    handleUnexpectedDisconnect(text);
}

// Chooses what follows a lost connection. With a live session and no reconnect under way, the
// automatic loop starts; without a session, a manual retry is offered. If a reconnect is already
// under way, just the shown state is refreshed and the running loop decides about the next
// attempt.
void TikTokLiveConnectionController::handleUnexpectedDisconnect(const QString &message)
{
    if (_disposed || _stopped || _liveEnded)
        return;
    const std::optional<QString> &liveSessionId = _state.connection().liveSessionId();
    // A session id made up of spaces counts as none.
    const bool hasLiveSession = liveSessionId && !liveSessionId->trimmed().isEmpty();
    if (!_autoReconnectRunning && !_autoReconnectAttempt) {
        if (hasLiveSession) {
            startAutoReconnect(*liveSessionId, message);
        } else {
            update({.status = Status::retryAvailable,
                    .viewerCount = 0,
                    .viewerCountAvailable = false,
                    .clearLiveSessionId = true,
                    .lastError = message + QStringLiteral(" Retry manually.")});
        }
        return;
    }
    if (hasLiveSession) {
        update({.status = Status::reconnecting,
                .viewerCount = 0,
                .viewerCountAvailable = false,
                .liveSessionId = liveSessionId,
                .lastError = message});
    }
}

void TikTokLiveConnectionController::startAutoReconnect(const QString &liveSessionId, const QString &message)
{
    if (_disposed || _stopped || _liveEnded || _autoReconnectRunning)
        return;
    // The new number belongs to this loop alone. Raising it later, here or in
    // cancelAutoReconnect(), makes the loop stop at its next check.
    const quint64 generation = ++_reconnectGeneration;
    _autoReconnectRunning = true;
    update({.status = Status::reconnecting,
            .viewerCount = 0,
            .viewerCountAvailable = false,
            .liveSessionId = liveSessionId,
            .lastError = reconnectingText(1)});
    // The coroutine takes its strings by value, because it outlives this call and the arguments
    // passed to it.
    QCoro::Task<void> detached = runAutoReconnect(generation, message, liveSessionId);
}

bool TikTokLiveConnectionController::reconnectMayContinue(const TikTokLiveConnectionController *self,
                                                          const LifetimeToken &alive, quint64 generation)
{
    // The token is tested first; the short-circuit keeps self from being read after the controller
    // is gone. That is also why this function is static and takes the pointer as an argument.
    return alive && !self->_disposed && !self->_stopped && !self->_liveEnded && self->_autoReconnectRunning
           && self->_reconnectGeneration == generation;
}

// Tries up to the attempt limit, with a pause before every attempt except the first. The check
// after each wait covers a stop, the end of the stream, disposal and a newer loop, and any of
// these ends the loop without writing state, since whoever caused it has taken over.
QCoro::Task<void> TikTokLiveConnectionController::runAutoReconnect(quint64 generation, QString message,
                                                                   QString liveSessionId)
{
    const LifetimeToken alive = _lifetime.token();
    bool succeeded = false;
    bool ended = false;
    try {
        for (int attempt = 1; attempt <= reconnectAttempts && !ended; ++attempt) {
            if (!reconnectMayContinue(this, alive, generation)) {
                ended = true;
                break;
            }
            if (attempt > 1) {
                update(
                    {.status = Status::reconnecting,
                     .viewerCount = 0,
                     .viewerCountAvailable = false,
                     .liveSessionId = liveSessionId,
                     .lastError = QStringLiteral("TikTok LIVE reconnect %1/%2 failed. Retrying in %3s…")
                                      .arg(attempt - 1)
                                      .arg(reconnectAttempts)
                                      .arg(std::chrono::duration_cast<std::chrono::seconds>(reconnectDelay).count())});
                _waitingToReconnect = true;
                co_await _clock.sleep(reconnectDelay);
                // The flag is a member, so it may be touched only while the controller still
                // exists.
                if (alive)
                    _waitingToReconnect = false;
                if (!reconnectMayContinue(this, alive, generation)) {
                    ended = true;
                    break;
                }
            }
            // The previous socket is closed before a new ticket is used, since one socket object
            // serves all attempts.
            co_await _socket.close();
            if (!reconnectMayContinue(this, alive, generation)) {
                ended = true;
                break;
            }
            update({.status = Status::reconnecting,
                    .viewerCount = 0,
                    .viewerCountAvailable = false,
                    .liveSessionId = liveSessionId,
                    .lastError = reconnectingText(attempt)});
            // The ticket source and name are chosen anew for each attempt, so a changed link state
            // or test target is picked up between tries.
            TicketSource source = linkedTicketSource();
            std::optional<QString> accountName = _hooks.linkState().bestName();
            if (_testUsername) {
                source = testTicketSource(*_testUsername);
                accountName = QStringLiteral("@%1 · test").arg(*_testUsername);
            }
            const bool connected =
                co_await connectWithTicket(std::move(source), accountName, true, liveSessionId, attempt);
            if (!reconnectMayContinue(this, alive, generation)) {
                ended = true;
                break;
            }
            if (connected) {
                // Cleared on success so that a later loss can start a fresh loop;
                // startAutoReconnect() refuses while it is set.
                _autoReconnectRunning = false;
                succeeded = true;
                break;
            }
        }
        // Reached after the last attempt has failed. The session id is dropped here, so a further
        // disconnect notice does not start the loop again.
        if (!ended && !succeeded && reconnectMayContinue(this, alive, generation)) {
            _autoReconnectRunning = false;
            update({.status = Status::retryAvailable,
                    .viewerCount = 0,
                    .viewerCountAvailable = false,
                    .clearLiveSessionId = true,
                    .lastError = message
                                 + QStringLiteral(" Automatic reconnect failed after %1 attempts. Retry manually.")
                                       .arg(reconnectAttempts)});
        }
    } catch (...) {
        // Nobody awaits this coroutine, so a failure has to be passed to the hook to be noticed.
        if (alive)
            _hooks.reportError(std::current_exception());
    }
    // If the number has moved on, the flag may belong to a newer attempt and must not be cleared
    // here.
    if (alive && _reconnectGeneration == generation)
        _autoReconnectAttempt = false;
}

void TikTokLiveConnectionController::cancelAutoReconnect()
{
    // Cannot interrupt a loop that is sleeping or connecting. The changed number makes that loop
    // give up when it resumes, even if a new loop has set the running flag again by then.
    ++_reconnectGeneration;
    _autoReconnectRunning = false;
    _autoReconnectAttempt = false;
    _waitingToReconnect = false;
}

// Holds the room id back and keeps the status at connecting, because a room can accept the
// connection without a broadcast running. confirmInitialLive() publishes the id; if it is not
// called before the timer fires, the attempt ends as having no active live.
void TikTokLiveConnectionController::beginInitialLiveConfirmation(const QString &roomId)
{
    cancelInitialLiveConfirmation();
    _awaitingInitialLive = true;
    _pendingRoomId = roomId;
    TikTokConnectionStateController::Update changes{.status = Status::connecting,
                                                    .viewerCount = 0,
                                                    .viewerCountAvailable = false,
                                                    .clearLiveSessionId = true,
                                                    .clearLastError = true};
    if (const std::optional<QString> name = activeAccountName())
        changes.accountName = name;
    update(changes);
    _initialLiveTimer = _clock.singleShot(initialLiveCheck, [this] {
        _initialLiveTimer.reset();
        finishNoActiveLive();
    });
}

void TikTokLiveConnectionController::cancelInitialLiveConfirmation(bool clearRoomId)
{
    _initialLiveTimer.reset();
    _awaitingInitialLive = false;
    if (clearRoomId)
        _pendingRoomId.reset();
}

void TikTokLiveConnectionController::confirmInitialLive()
{
    if (!_awaitingInitialLive || !_pendingRoomId || _pendingRoomId->isEmpty())
        return;
    // Copied before the member is cleared, since the id is still needed for the update below.
    const QString roomId = *_pendingRoomId;
    cancelInitialLiveConfirmation(false);
    _pendingRoomId.reset();
    _liveEnded = false;
    _stopped = false;
    TikTokConnectionStateController::Update changes{
        .status = Status::connected, .liveSessionId = roomId, .clearLastError = true};
    if (const std::optional<QString> name = activeAccountName())
        changes.accountName = name;
    // The connected status must be in place before the result is settled, as the waiting attempt
    // checks it on waking.
    update(changes);
    settlePending(nullptr);
}

// Ends quietly when no broadcast is running: reconnects are cancelled, likes flushed and the idle
// state written. Settling without a failure lets the waiting attempt return false without
// reporting an error.
void TikTokLiveConnectionController::finishNoActiveLive()
{
    if (_disposed)
        return;
    cancelAutoReconnect();
    cancelInitialLiveConfirmation();
    _liveEnded = true;
    _stopped = true;
    _transportDiagnostic.reset();
    _hooks.flushLikes();
    writeIdleState();
    settlePending(nullptr);
    closeSocketInBackground();
}

void TikTokLiveConnectionController::handlePlatformEvent(const Json &event)
{
    const Json &payload = mapAt(event, "payload");
    const std::optional<QString> type = textAt(event, "type");
    // Until the room is confirmed, events are held to a stricter test. Old or inconclusive ones
    // are dropped and not forwarded, while the event that confirms the room continues below and is
    // handled normally.
    if (_awaitingInitialLive) {
        if (type == u"streamEnd") {
            finishNoActiveLive();
            return;
        }
        if (isStaleInitialEvent(event, payload) || !isInitialLiveEvidence(type, payload))
            return;
        confirmInitialLive();
    }
    // The count is updated and marked available if the event yields one; other events leave the
    // last count in place.
    if (const std::optional<qint64> viewers = TikTokViewerCountResolver().resolve(type.value_or(QString()), payload))
        update({.viewerCount = *viewers, .viewerCountAvailable = true});
    _hooks.handlePlatformEvent(event);
    if (type == u"streamEnd") {
        // Set after the event has been forwarded. From here on a closing socket is expected and
        // does not start a reconnect.
        _liveEnded = true;
        _hooks.flushLikes();
    }
}

bool TikTokLiveConnectionController::isInitialLiveEvidence(const std::optional<QString> &type,
                                                           const Json &payload) const
{
    if (!type)
        return false;
    static const QStringList evidence{QStringLiteral("chat"),
                                      QStringLiteral("emote"),
                                      QStringLiteral("gift"),
                                      QStringLiteral("follow"),
                                      QStringLiteral("like"),
                                      QStringLiteral("subNotify"),
                                      QStringLiteral("subscribe"),
                                      QStringLiteral("social"),
                                      QStringLiteral("share"),
                                      QStringLiteral("questionNew"),
                                      QStringLiteral("goalUpdate"),
                                      QStringLiteral("superFan"),
                                      QStringLiteral("superFanJoin"),
                                      QStringLiteral("member"),
                                      QStringLiteral("roomUser"),
                                      QStringLiteral("roomUserSeq"),
                                      QStringLiteral("WebcastRoomUserSeqMessage")};
    // These types are accepted whether or not they carry a time, since isStaleInitialEvent() has
    // already removed those known to be too old.
    if (evidence.contains(*type))
        return true;
    // An introduction to a game does not show that the stream is running, so it is refused even
    // with a recent time.
    if (*type == u"WebcastLiveGameIntroMessage" || type->toLower().contains(u"gameintro"))
        return false;
    const std::optional<UtcTime> occurredAt = TikTokEventNormalizer::payloadTime(payload);
    if (!occurredAt)
        return false;
    const auto distance = _clock.now() - *occurredAt;
    // Other types need a time within 45 seconds of now in either direction, which allows for
    // clocks that differ. An event dated 30 seconds ahead counts; one from 60 seconds ago does
    // not.
    return std::chrono::abs(distance) <= std::chrono::seconds(45);
}

// Prefers the time in the payload and falls back to when the event was received. An event without
// a usable time is not called stale. The limit itself still passes: 120 seconds old is accepted,
// 121 is not.
bool TikTokLiveConnectionController::isStaleInitialEvent(const Json &event, const Json &payload) const
{
    std::optional<UtcTime> time = TikTokEventNormalizer::payloadTime(payload);
    if (!time) {
        if (const std::optional<QString> receivedAt = textAt(event, "receivedAt"))
            time = UtcTime::parseIso8601(*receivedAt);
    }
    if (!time)
        return false;
    return _clock.now() - *time > std::chrono::seconds(120);
}

QCoro::Task<void> TikTokLiveConnectionController::disconnect()
{
    const LifetimeToken alive = _lifetime.token();
    cancelAutoReconnect();
    cancelInitialLiveConfirmation();
    // The flags, the attempt number and the pending result are all changed before the first wait.
    // An attempt in progress then finds itself overtaken, and the close notice from the socket is
    // ignored.
    _stopped = true;
    _liveEnded = false;
    ++_attemptGeneration;
    settlePending(nullptr);
    _hooks.flushLikes();
    co_await _socket.close();
    if (!alive || _disposed)
        co_return;
    // Written after the close, so the idle state is the last word on this connection.
    writeIdleState();
}

QCoro::Task<void> TikTokLiveConnectionController::dispose()
{
    if (_disposed)
        co_return;
    cancelAutoReconnect();
    cancelInitialLiveConfirmation();
    // Set before the result is settled, so anything that resumes from it already sees a disposed
    // controller.
    _disposed = true;
    _stopped = true;
    ++_attemptGeneration;
    settlePending(nullptr);
    // The signals are cut before the socket is disposed, so its closing notices no longer reach
    // the handlers.
    QObject::disconnect(&_socket, nullptr, this, nullptr);
    _lifetime.dispose();
    co_await _socket.dispose();
}
