/*
 * Runs the Kick connection as a set of coroutines around one event feed. connect() checks the link
 * and opens the feed; its blocks become published events, and its end starts a timer that opens
 * the next one from the last event id. A separate poll reads the live state while a feed is open
 * and sets the status and live session. Since anything may change during a wait, code that resumes
 * checks a lifetime token before touching members, then _stopped, and the feed generation tells an
 * outdated opening from the current one.
 */
#include "features/kick/application/kick_platform_connector.h"

#include "core/common/json_number.h"

#include "features/kick/data/kick_api.h"
#include "features/kick/data/kick_event_feed.h"
#include "features/kick/domain/kick_event_normalizer.h"

#include <QLoggingCategory>
#include <QStringDecoder>

#include <algorithm>

// The QtInfoMsg threshold keeps the qCDebug lines below silent unless a logging rule turns them
// on.
Q_LOGGING_CATEGORY(kickConnectorLog, "lumora.kick", QtInfoMsg)

using namespace std::chrono_literals;

namespace {

OAuthLinkPlatform<KickLinkState> kickLinkPlatform(KickApi &api)
{
    // The callbacks hold the KickApi by reference, so it must outlive the link procedure that
    // stores them.
    OAuthLinkPlatform<KickLinkState> platform;
    platform.beginLink = [&api] { return api.beginLink(); };
    platform.status = [&api] { return api.status(); };
    platform.isLinked = [](const KickLinkState &state) { return state.linked(); };
    platform.accountId = [](const KickLinkState &state) { return state.kickUserId(); };
    platform.linkedAt = [](const KickLinkState &state) { return state.linkedAt(); };
    platform.error = [](const QString &message) { return std::make_exception_ptr(StateError(message)); };
    platform.addressPolicy = browserAddressPolicyFor(api.baseUrl());
    platform.browserFailedMessage = QStringLiteral("Could not open Kick authorization in browser");
    platform.timedOutMessage = QStringLiteral("Kick authorization timed out");
    platform.pollInterval = KickPlatformConnector::linkPollInterval;
    return platform;
}

bool isValidUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error, where a stateful decoder would wait
    // for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts lazily: the bytes are read when the result becomes a QString, so without
    // this variable hasError() would have nothing to report.
    const QString decoded = decoder.decode(bytes);
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

// The block's data as the feed means it: each data line trimmed, joined
// without a separator.
QByteArray joinedData(const ServerSentEvent &block)
{
    QByteArray data;
    for (const QByteArray &line : block.dataLines)
        data += line.trimmed();
    return data;
}

} // namespace

// _linkProcedure is built from *_api, so _api must stay declared before it in the class; that
// order also destroys the procedure first.
KickPlatformConnector::KickPlatformConnector(std::unique_ptr<KickApi> api, Clock &clock, SystemBrowser &browser,
                                             QObject *parent)
    : PlatformConnector(PlatformConnection(StreamPlatform::kick), parent), _api(std::move(api)), _clock(clock),
      _linkProcedure(kickLinkPlatform(*_api), clock, browser)
{
}

KickPlatformConnector::~KickPlatformConnector()
{
    // Ending the lifetime first makes a coroutine that resumes later return before it touches a
    // member.
    _lifetime.dispose();
    _linkProcedure.dispose();
    _reconnectTimer.reset();
    _livePollTimer.reset();
    if (_feed) {
        _feed->stop();
        delete _feed;
        _feed = nullptr;
    }
}

Clock::Duration KickPlatformConnector::reconnectDelay(int attempt)
{
    // Attempt 3 gives 8 + 1 = 9 s. The clamp holds the wait at 32 + 1 = 33 s from attempt 5 on and
    // keeps the shift in range however far the counter grows.
    return std::chrono::seconds((1 << std::clamp(attempt, 0, 5)) + 1);
}

bool KickPlatformConnector::isActive() const { return isActiveConnectionStatus(connection().status()); }

void KickPlatformConnector::update(PlatformConnection::Changes changes)
{
    if (_disposed)
        return;
    // A change that carries no error clears the previous one, so an old error text doesn't outlive
    // the status it belonged to.
    if (!changes.lastError)
        changes.clearLastError = true;
    updateConnection(changes);
}

QString KickPlatformConnector::liveSessionIdFor(const Json &streamState) const
{
    QString started = QStringLiteral("current");
    // Without a text startedAt the id ends in "current", as in "kick:42:current" for user 42, so
    // such streams of one account share an id.
    if (const auto found = streamState.find("startedAt"); found != streamState.end() && found->is_string())
        started = jsonStringValue(*found);
    return QStringLiteral("kick:") + _linkState.kickUserId().value_or(QString()) + QLatin1Char(':') + started;
}

// ---- link state -----------------------------------------------------------

QCoro::Task<void> KickPlatformConnector::initialize() { return refreshLinkState(); }

QCoro::Task<void> KickPlatformConnector::refreshLinkState()
{
    // Taken before the wait, because afterwards the connector itself may be gone and only this
    // local token can be asked.
    const LifetimeToken alive = _lifetime.token();
    KickLinkState state = co_await _api->status();
    if (!alive)
        co_return;
    _linkState = state;
    emit linkStateChanged();
    if (_linkState.linked()) {
        // An active connection keeps its status; setting ready here would hide a feed that is
        // still running.
        if (!isActive())
            update({.status = PlatformConnectionStatus::ready, .accountName = _linkState.bestName()});
        co_return;
    }
    // The service no longer knows the link, so the feed, timers and session go before the status
    // becomes unlinked.
    co_await disconnect();
    if (!alive)
        co_return;
    update({.status = PlatformConnectionStatus::unlinked, .clearLiveSessionId = true});
}

QCoro::Task<void> KickPlatformConnector::link()
{
    if (_linking)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _linking = true;
    _linkCancelRequested = false;
    try {
        if (isActive()) {
            co_await disconnect();
            if (!alive)
                co_return;
        }
        // A cancel that arrives during the disconnect above comes before the procedure runs, so
        // the flag carries it to this point.
        if (_linkCancelRequested) {
            _linking = false;
            co_return;
        }
        const OAuthLinkOutcome<KickLinkState> outcome = co_await _linkProcedure.run(_linkState);
        if (!alive)
            co_return;
        _linking = false;
        if (outcome.completed) {
            _linkState = outcome.state;
            emit linkStateChanged();
            update({.status = PlatformConnectionStatus::ready, .accountName = _linkState.bestName()});
        }
    } catch (...) {
        // The exception can arrive after the connector is destroyed; then the flag must not be
        // written, but the caller still gets the error.
        if (alive)
            _linking = false;
        throw;
    }
}

void KickPlatformConnector::cancelLink()
{
    if (!_linking)
        return;
    _linkCancelRequested = true;
    _linkProcedure.cancel();
}

QCoro::Task<void> KickPlatformConnector::unlink()
{
    const LifetimeToken alive = _lifetime.token();
    // The feed closes before the service is asked to unlink. If that request throws, the local
    // link state and resume point stay as they were.
    co_await disconnect();
    co_await _api->unlink();
    if (!alive)
        co_return;
    _linkState = KickLinkState();
    // The resume point belongs to the old link and must not be sent when a feed is opened for the
    // next one.
    _lastEventId.reset();
    emit linkStateChanged();
    update({.status = PlatformConnectionStatus::unlinked, .clearLiveSessionId = true});
}

QCoro::Task<Json> KickPlatformConnector::diagnoseChat() { return _api->diagnostics(); }

QCoro::Task<Json> KickPlatformConnector::repairChat() { return _api->repairChat(); }

// ---- connecting -----------------------------------------------------------

QCoro::Task<void> KickPlatformConnector::connect()
{
    if (_disposed)
        throw StateError(QStringLiteral("Kick connector disposed"));
    if (isActive())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Reads the link afresh, so the checks below judge the service's present answer and not a
    // remembered one.
    co_await refreshLinkState();
    if (!alive)
        co_return;
    if (!_linkState.linked())
        throw StateError(QStringLiteral("Link Kick before connecting"));
    if (_linkState.reauthorizationRequired())
        throw StateError(QStringLiteral("Kick permissions changed; relink Kick"));
    if (!_linkState.subscriptionsActive()) {
        co_await _api->attachEvents();
        if (!alive)
            co_return;
        // Attaching returns no state, so the status is read again to bring _linkState up to date.
        KickLinkState state = co_await _api->status();
        if (!alive)
            co_return;
        _linkState = state;
        emit linkStateChanged();
    }
    // Must be cleared before openFeed(), which aborts the new stream while _stopped is set.
    _stopped = false;
    _reconnectAttempt = 0;
    _reconnectTimer.reset();
    update({.status = PlatformConnectionStatus::connecting, .accountName = _linkState.bestName()});
    try {
        co_await openFeed();
    } catch (const std::exception &error) {
        // After a disconnect during the opening, its status stands. A failed first opening starts
        // no timer, unlike a failed reconnect; the caller has to try again.
        if (alive && !_stopped)
            update({.status = PlatformConnectionStatus::retryAvailable, .lastError = exceptionText(error)});
        throw;
    }
}

QCoro::Task<void> KickPlatformConnector::retry()
{
    const LifetimeToken alive = _lifetime.token();
    co_await disconnect();
    if (!alive)
        co_return;
    co_await connect();
}

QCoro::Task<void> KickPlatformConnector::disconnect()
{
    // Set before the feed is retired, so an ending feed or a pending attempt can't schedule
    // another reconnect.
    _stopped = true;
    ++_feedGeneration; // a feed still opening is closed when it arrives
    _reconnectTimer.reset();
    stopLivePolling();
    retireFeed();
    if (!_disposed) {
        update({.status = _linkState.linked() ? PlatformConnectionStatus::ready : PlatformConnectionStatus::unlinked,
                .viewerCount = 0,
                .viewerCountAvailable = false,
                .clearLiveSessionId = true});
    }
    co_return;
}

QCoro::Task<void> KickPlatformConnector::dispose()
{
    // Has to run before _disposed is set, because update() drops each change after that and the
    // final status would be lost.
    co_await disconnect();
    _disposed = true;
    _lifetime.dispose();
    _linkProcedure.dispose();
    _api->dispose();
}

// ---- the feed -------------------------------------------------------------

QCoro::Task<void> KickPlatformConnector::openFeed()
{
    const LifetimeToken alive = _lifetime.token();
    // Marks this opening. If it takes 5 and a disconnect raises the counter to 6 during the wait,
    // the stream that arrives is aborted.
    const quint64 generation = ++_feedGeneration;
    std::unique_ptr<HttpStream> stream = co_await _api->openFeed(_lastEventId);
    if (!alive || _stopped || generation != _feedGeneration) {
        stream->abort();
        co_return;
    }
    retireFeed();
    // A successful opening restarts the waits: the next loss is followed by 2 s again.
    _reconnectAttempt = 0;
    // A feed that comes back while the stream is known to be live stays
    // connected until the live read below says otherwise: dropping to
    // waitingForStream would close the live session for a moment and leave
    // the events of that moment outside it.
    const bool knownLive = connection().liveSessionId().has_value();
    update({.status = knownLive ? PlatformConnectionStatus::connected : PlatformConnectionStatus::waitingForStream});
    qCDebug(kickConnectorLog).noquote() << "[KickFeed] Feed open after" << _lastEventId.value_or(QStringLiteral("-"));
    auto *feed = new KickEventFeed(
        std::move(stream), [this](const ServerSentEvent &block) { handleBlock(block); },
        [this](KickEventFeed *ended, const QString &reason) { handleFeedEnded(ended, reason); });
    feed->setDropHandler([this](const QString &report) {
        emit eventStreamFailed(std::make_exception_ptr(KickFeedEventError(QStringLiteral("Kick event feed: ") + report)));
    });
    // Stored before start(), since handleFeedEnded() ignores a feed that isn't _feed and would
    // miss one that ends at once.
    _feed = feed;
    feed->start();
    // Callbacks during start() may have ended this feed or destroyed the connector; polling must
    // not begin then.
    if (!alive || _feed != feed)
        co_return;
    pollLiveState(livePollWhileNotLive);
    // Reads the live state now, without waiting for the poll timer.
    refreshLiveStateDetached();
}

void KickPlatformConnector::handleBlock(const ServerSentEvent &block)
{
    const QByteArray data = joinedData(block);
    if (data.isEmpty())
        return;
    const QString id = block.id ? QString::fromUtf8(*block.id).trimmed() : QString();
    try {
        if (!isValidUtf8(data))
            throw FormatException(QStringLiteral("The event is not UTF-8 text."));
        const Json object = parseJson(data);
        // Valid JSON that isn't an object is passed over without a report, and the resume point
        // stays where it is.
        if (!object.is_object())
            return;
        const std::optional<NormalizedPlatformEvent> event = KickEventNormalizer::normalize(object, _clock.now());
        if (event) {
            publishEvent(*event);
            // The resume point moves after publishing, and only for a block that gave an event;
            // one that normalizes to nothing leaves it unchanged.
            if (!id.isEmpty())
                _lastEventId = id;
        }
        // A change of stream status is followed up at once, so going live needn't wait up to 30 s
        // for the poll.
        if (const auto type = object.find("type"); type != object.end() && *type == "livestream.status.updated")
            refreshLiveStateDetached();
    } catch (const std::exception &error) {
        // Dropped and reported once; resuming after it keeps the service
        // from sending it again on every reconnect.
        if (!id.isEmpty())
            _lastEventId = id;
        const QString where = id.isEmpty() ? QString() : QStringLiteral(" (id %1)").arg(id);
        emit eventStreamFailed(std::make_exception_ptr(KickFeedEventError(
            QStringLiteral("Dropped a Kick event that could not be read%1: %2").arg(where, exceptionText(error)))));
    }
}

void KickPlatformConnector::handleFeedEnded(KickEventFeed *feed, const QString &reason)
{
    // A late notice from a feed already replaced must not retire its successor.
    if (feed != _feed)
        return;
    retireFeed();
    qCDebug(kickConnectorLog).noquote() << "[KickFeed]" << reason;
    if (!_stopped && !_disposed)
        scheduleReconnect(std::nullopt);
}

void KickPlatformConnector::retireFeed()
{
    if (!_feed)
        return;
    KickEventFeed *feed = _feed;
    // Cleared before stop(), so an end reported from inside that call no longer matches _feed and
    // starts no reconnect.
    _feed = nullptr;
    feed->stop();
    // It may be inside its own callback right now.
    feed->deleteLater();
}

void KickPlatformConnector::scheduleReconnect(std::optional<QString> error)
{
    stopLivePolling();
    _reconnectTimer.reset();
    update({.status = PlatformConnectionStatus::reconnecting, .lastError = std::move(error)});
    // The delay uses the count before it is raised: the first loss waits 2 s, a failed attempt
    // after it 3 s.
    const Clock::Duration delay = reconnectDelay(_reconnectAttempt);
    ++_reconnectAttempt;
    qCDebug(kickConnectorLog).noquote() << "[KickFeed] Reconnecting in"
                                        << std::chrono::duration_cast<std::chrono::seconds>(delay).count() << "s";
    // Dropping the task doesn't cancel it; the coroutine runs on by itself and handles its own
    // errors.
    _reconnectTimer = _clock.singleShot(delay, [this] { QCoro::Task<void> detached = reconnectAttempt(); });
}

QCoro::Task<void> KickPlatformConnector::reconnectAttempt()
{
    if (_stopped || _disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // openFeed() raises the counter by exactly one, so 7 saved here must read 8 after a failure; 9
    // means something else intervened.
    const quint64 generation = _feedGeneration;
    try {
        co_await openFeed();
    } catch (const std::exception &error) {
        // A disconnect meanwhile (a newer generation) ends the attempts.
        if (alive && !_stopped && _feedGeneration == generation + 1)
            scheduleReconnect(exceptionText(error));
    }
}

// ---- live state -----------------------------------------------------------

void KickPlatformConnector::refreshLiveStateDetached() { QCoro::Task<void> detached = refreshLiveState(); }

QCoro::Task<void> KickPlatformConnector::refreshLiveState()
{
    if (_stopped || _disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    Json state;
    try {
        state = co_await _api->streamState();
    } catch (const std::exception &) {
        co_return; // the next poll tries again
    }
    // A feed that ended meanwhile is reconnecting: its poll answer is stale.
    if (!alive || _stopped || !_feed)
        co_return;
    // Only a JSON true counts as live; a missing field, the text "true" or the number 1 doesn't.
    const bool live = state.value("live", Json()) == true;
    const Json viewers = state.value("viewerCount", Json());
    // A number truncated to an integer; 0 for anything else, and for a
    // number no integer can hold.
    const qint64 viewerCount = jsonIntegerAs<qint64>(viewers, OutOfRange::refuse).value_or(0);
    const bool available = state.value("viewerCountAvailable", Json()) == true;
    if (live) {
        update({.status = PlatformConnectionStatus::connected,
                .viewerCount = viewerCount,
                .viewerCountAvailable = available,
                .liveSessionId = liveSessionIdFor(state)});
        pollLiveState(livePollWhileLive);
    } else {
        update({.status = PlatformConnectionStatus::waitingForStream,
                .viewerCount = viewerCount,
                .viewerCountAvailable = available,
                .clearLiveSessionId = true});
        pollLiveState(livePollWhileNotLive);
    }
}

void KickPlatformConnector::pollLiveState(Clock::Duration period)
{
    // Each live read ends up here, so a running poll with the same period is kept; replacing it
    // would restart its countdown every time.
    if (_livePollTimer && _livePollTimer->isActive() && _livePollPeriod == period)
        return;
    _livePollPeriod = period;
    _livePollTimer = _clock.periodic(period, [this] { refreshLiveStateDetached(); });
}

void KickPlatformConnector::stopLivePolling()
{
    _livePollTimer.reset();
    // Zero matches neither poll period, in step with the timer being gone.
    _livePollPeriod = Clock::Duration{0};
}
