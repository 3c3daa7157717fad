/*
 * Drives one TikTok connection and turns its incoming events into published ones. Linking,
 * unlinking, refreshing and test-target changes write their outcome to one state controller, whose
 * change signal feeds first the replay filter and then the connector's own connection. Live events
 * come back through a hook, may update the viewer list, are normalized, and then pass the check
 * that fits their type. Coroutines that touch members after an await take a lifetime token
 * beforehand and test it on resuming, because the object may have been destroyed or disposed of
 * meanwhile.
 */
#include "features/tiktok/application/tiktok_platform_connector.h"

#include "features/tiktok/application/tiktok_live_connection_controller.h"
#include "features/tiktok/data/tiktok_api.h"
#include "features/tiktok/data/tiktok_test_target_store.h"
#include "features/tiktok/domain/tiktok_automation.h"
#include "features/tiktok/domain/tiktok_json_reads.h"
#include "features/tiktok/domain/tiktok_normalizers.h"

using Status = PlatformConnectionStatus;

namespace {

const QString renewalText = QStringLiteral("TikTok authorization must be renewed before LIVE can connect.");

// Compares position by position, so the same viewers in a different order count as a change. Only
// key, name and avatar matter; a difference in any other field alone causes no new signal.
bool sameViewerSnapshot(const QList<PlatformUser> &a, const QList<PlatformUser> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].key() != b[i].key() || a[i].displayName() != b[i].displayName()
            || a[i].avatarUrl() != b[i].avatarUrl())
            return false;
    }
    return true;
}

} // namespace

// Members are initialised in declaration order, so _api is already set when _link takes a
// reference to it, and _state and _socket exist before _live receives them. Keep that order in the
// header.
TikTokPlatformConnector::TikTokPlatformConnector(std::unique_ptr<TikTokApi> api,
                                                 TikTokConnectorEnvironmentGetter environment,
                                                 std::unique_ptr<TikTokNormalizers> normalizers,
                                                 TikTokTestTargetStore &testTargets, Clock &clock,
                                                 SystemBrowser &browser, const Translator &translator,
                                                 TikTokConnectorAddressPolicy addressPolicy, QObject *parent)
    : PlatformConnector(PlatformConnection(StreamPlatform::tiktok), parent), _api(std::move(api)),
      _normalizers(std::move(normalizers)), _testTargets(testTargets), _clock(clock), _replayFilter(clock),
      _link(*_api, clock, browser), _likes(clock, [this](const NormalizedPlatformEvent &event) { emitEvent(event); }),
      _socket(clock, addressPolicy)
{
    // The replay filter sees every connection change before anyone else.
    _replayConnectionSubscription =
        QObject::connect(&_state, &TikTokConnectionStateController::changed, this,
                         [this](const PlatformConnection &connection) { handleConnectionForReplay(connection); });
    // Qt runs the slots of a signal in the order they were connected, so this connection has to
    // stay second for the filter to switch mode before listeners of setConnection react.
    QObject::connect(&_state, &TikTokConnectionStateController::changed, this,
                     [this](const PlatformConnection &connection) { setConnection(connection); });

    // The hooks read the connector when they are called, so the live controller gets the current
    // link state and not the one from construction.
    TikTokLiveConnectionController::ConnectorHooks hooks;
    hooks.flushLikes = [this] { _likes.flush(); };
    hooks.linkState = [this] { return _linkState; };
    hooks.handlePlatformEvent = [this](const Json &event) { handlePlatformEvent(event); };
    hooks.refreshLinkState = [this] { return refreshLinkState(); };
    hooks.reportError = [this](std::exception_ptr error) { emit connectionStreamFailed(error); };
    _live = std::make_unique<TikTokLiveConnectionController>(*_api, _state, std::move(environment), _socket, clock,
                                                             translator, std::move(hooks));
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
TikTokPlatformConnector::~TikTokPlatformConnector() = default;

std::optional<QString> TikTokPlatformConnector::testTarget() const { return _live->testUsername(); }

std::optional<QString> TikTokPlatformConnector::transportDiagnostic() const { return _live->transportDiagnostic(); }

bool TikTokPlatformConnector::isWaitingToReconnect() const { return _live->isWaitingToReconnect(); }

// A test target wins over the linked account: target "demo" shows as "@demo · test". Without one
// the result may be empty, and callers then set clearAccountName.
std::optional<QString> TikTokPlatformConnector::accountNameShown() const
{
    if (const std::optional<QString> &test = _live->testUsername())
        return QStringLiteral("@%1 · test").arg(*test);
    return _linkState.bestName();
}

// Broadcaster identity handed to the normalizer along with each event. Test target "demo" gives
// the id "test:demo", whose prefix keeps it apart from a linked account's id. With neither a
// target nor an id, the id is "tiktok".
PlatformUser TikTokPlatformConnector::fallbackUser() const
{
    if (const std::optional<QString> &test = _live->testUsername())
        return PlatformUser(StreamPlatform::tiktok, QStringLiteral("test:") + *test, *test, std::nullopt,
                            {PlatformUserRole::broadcaster});
    return PlatformUser(StreamPlatform::tiktok, _linkState.tiktokOpenId().value_or(QStringLiteral("tiktok")),
                        _linkState.bestName().value_or(QStringLiteral("TikTok")), _linkState.avatarUrl(),
                        {PlatformUserRole::broadcaster});
}

QCoro::Task<void> TikTokPlatformConnector::connect()
{
    // The viewers belong to the previous connection, so they go before a new one starts.
    clearLiveViewers();
    if (const std::optional<QString> test = _live->testUsername())
        co_await _live->connectForTesting(*test);
    else
        co_await _live->connectLinked();
}

QCoro::Task<void> TikTokPlatformConnector::disconnect()
{
    const LifetimeToken alive = _lifetime.token();
    co_await _live->disconnect();
    if (!alive || _disposed)
        co_return;
    // Cleared after the close, so viewers that arrive while the connection is shutting down are
    // removed too.
    clearLiveViewers();
}

QCoro::Task<void> TikTokPlatformConnector::retry()
{
    clearLiveViewers();
    co_await _live->retry();
}

QCoro::Task<void> TikTokPlatformConnector::initialize()
{
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> stored;
    try {
        // A failed read is only logged. The target then stays empty and the link state is still
        // refreshed.
        stored = co_await _testTargets.read();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[TikTokConnector] the stored test target could not be read:" << exceptionText(error);
    }
    if (!alive || _disposed)
        co_return;
    // Has to come before the refresh, which would otherwise treat an unlinked account as having
    // nothing to connect to and report unlinked instead of ready.
    _live->restoreTestTarget(stored);
    co_await refreshLinkState();
}

QCoro::Task<void> TikTokPlatformConnector::refreshLinkState()
{
    const LifetimeToken alive = _lifetime.token();
    try {
        TikTokLinkState state = co_await _api->status();
        if (!alive || _disposed)
            co_return;
        _linkState = std::move(state);
        // With neither an account nor a test target there is nothing to stay connected to, so the
        // live connection is closed before the state is reset.
        if (!_linkState.linked() && !_live->testUsername()) {
            co_await _live->disconnect();
            if (!alive || _disposed)
                co_return;
            clearLiveViewers();
            _state.update({.status = Status::unlinked,
                           .clearAccountName = true,
                           .viewerCount = 0,
                           .viewerCountAvailable = false,
                           .clearLiveSessionId = true,
                           .clearLastError = true});
            co_return;
        }
        const std::optional<QString> name = accountNameShown();
        // While a connection is active only the name is updated. Writing ready here would
        // overwrite the status of the running connection.
        if (isActive()) {
            _state.update({.accountName = name, .clearAccountName = !name.has_value()});
        } else if (!_live->testUsername() && _linkState.reauthorizationRequired()) {
            _state.update({.status = Status::error,
                           .accountName = name,
                           .clearAccountName = !name.has_value(),
                           .lastError = renewalText});
        } else {
            _state.update({.status = Status::ready,
                           .accountName = name,
                           .clearAccountName = !name.has_value(),
                           .clearLastError = true});
        }
    } catch (...) {
        // The failure is both shown in the state and rethrown to the caller. Once the connector is
        // destroyed or disposed of, only the rethrow happens.
        if (alive && !_disposed)
            _state.update({.status = Status::error, .lastError = exceptionText(std::current_exception())});
        throw;
    }
}

QCoro::Task<void> TikTokPlatformConnector::link()
{
    const LifetimeToken alive = _lifetime.token();
    // A second call during a running link returns at once and leaves the live connection alone.
    if (_link.isRunning())
        co_return;
    if (isActive()) {
        co_await _live->disconnect();
        if (!alive || _disposed)
            co_return;
    }
    const OAuthLinkOutcome<TikTokLinkState> outcome = co_await _link.run(_linkState);
    if (!alive || _disposed)
        co_return;
    // The completed flag is not consulted: a cancelled run returns the state it was given, and the
    // code below derives the status from that same account again.
    _linkState = outcome.state;
    if (_live->testUsername()) {
        _state.update({.status = Status::ready, .accountName = accountNameShown(), .clearLastError = true});
    } else if (!_linkState.linked()) {
        _state.update({.status = Status::unlinked, .clearAccountName = true, .clearLastError = true});
    } else {
        const std::optional<QString> name = _linkState.bestName();
        if (_linkState.reauthorizationRequired())
            _state.update(
                {.status = Status::error, .accountName = name, .clearAccountName = !name, .lastError = renewalText});
        else
            _state.update(
                {.status = Status::ready, .accountName = name, .clearAccountName = !name, .clearLastError = true});
    }
}

// Closes the live connection, then removes the link on the server, and only then forgets the
// account locally. If the server call throws, _linkState still holds the account.
QCoro::Task<void> TikTokPlatformConnector::unlink()
{
    const LifetimeToken alive = _lifetime.token();
    co_await _live->disconnect();
    if (!alive || _disposed)
        co_return;
    co_await _api->unlink();
    if (!alive || _disposed)
        co_return;
    _linkState = TikTokLinkState();
    clearLiveViewers();
    // A test target does not depend on the account, so the connector stays ready under the test
    // name.
    if (_live->testUsername()) {
        _state.update({.status = Status::ready,
                       .accountName = accountNameShown(),
                       .viewerCount = 0,
                       .viewerCountAvailable = false,
                       .clearLiveSessionId = true,
                       .clearLastError = true});
    } else {
        _state.update({.status = Status::unlinked,
                       .clearAccountName = true,
                       .viewerCount = 0,
                       .viewerCountAvailable = false,
                       .clearLiveSessionId = true,
                       .clearLastError = true});
    }
}

QCoro::Task<void> TikTokPlatformConnector::connectForTesting(QString username)
{
    const LifetimeToken alive = _lifetime.token();
    const QString cleaned = normalizeTikTokUsername(username);
    if (cleaned.isEmpty())
        throw StateError(QStringLiteral("Enter a TikTok username to test."));
    // Stored before connecting, so initialize() can restore the target later. If the write throws,
    // no connection is attempted.
    co_await _testTargets.write(cleaned);
    if (!alive || _disposed)
        co_return;
    clearLiveViewers();
    co_await _live->connectForTesting(cleaned);
}

QCoro::Task<void> TikTokPlatformConnector::clearTestTarget()
{
    const LifetimeToken alive = _lifetime.token();
    if (!_live->testUsername())
        co_return;
    if (isActive()) {
        co_await _live->disconnect();
        if (!alive || _disposed)
            co_return;
    }
    // The stored target goes before the one in memory: if clearing the store throws, the live
    // controller keeps its target as well.
    co_await _testTargets.clear();
    if (!alive || _disposed)
        co_return;
    _live->forgetTestTarget();
    clearLiveViewers();
    // These changes apply whatever the link state is; the branches below add the status and the
    // name.
    TikTokConnectionStateController::Update changes{
        .viewerCount = 0, .viewerCountAvailable = false, .clearLiveSessionId = true, .clearLastError = true};
    if (!_linkState.linked()) {
        changes.status = Status::unlinked;
        changes.clearAccountName = true;
    } else {
        changes.accountName = _linkState.bestName();
        changes.clearAccountName = !changes.accountName.has_value();
        if (_linkState.reauthorizationRequired()) {
            changes.status = Status::error;
            changes.lastError = renewalText;
            // The starting value asks for the error to be cleared, which would contradict the
            // renewal text just set.
            changes.clearLastError = false;
        } else {
            changes.status = Status::ready;
        }
    }
    _state.update(changes);
}

void TikTokPlatformConnector::handlePlatformEvent(const Json &event)
{
    if (_disposed)
        return;
    try {
        const QString type = tiktok_json::anyText(tiktok_json::at(event, "type")).value_or(QString());
        // The end of the stream empties the viewer list, but the event itself still goes on to be
        // normalized below.
        if (type == u"streamEnd") {
            clearLiveViewers();
        } else {
            const Json &payload = tiktok_json::mapAt(event, "payload");
            // No result leaves the list as it is, while an empty list is a real value that can
            // clear it.
            if (std::optional<QList<PlatformUser>> viewers = _normalizers->liveViewers.resolve(type, payload)) {
                const Json &path = tiktok_json::at(event, "transportPath");
                const bool fromFallback = path.is_string() && path.get_ref<const std::string &>() == "decodedFallback";
                // An empty list from the fallback path does not wipe known viewers. With three
                // viewers shown, an empty "decodedFallback" list is ignored, a fallback list of
                // two replaces them, and an empty list from any other path clears them.
                if (!(fromFallback && viewers->isEmpty() && !_liveViewers.isEmpty()))
                    replaceLiveViewers(*viewers);
            }
        }
        const std::optional<NormalizedPlatformEvent> normalized =
            _normalizers->events.normalize(event, connection().liveSessionId(), fallbackUser());
        if (!normalized)
            return;
        switch (normalized->type()) {
        case UnifiedEventType::chatMessage:
            if (!_replayFilter.accept(*normalized, event))
                return;
            break;
        case UnifiedEventType::likeBatch:
            // Likes are not emitted here. The aggregator publishes its batches through the
            // callback given in the constructor, which ends in emitEvent().
            _likes.add(*normalized);
            return;
        case UnifiedEventType::follow:
            if (isDuplicateFollow(*normalized))
                return;
            break;
        default:
            break;
        }
        emitEvent(*normalized);
    } catch (...) {
        emit eventStreamFailed(std::current_exception());
    }
}

// Remembers follows under session and user, such as "s1:42". A follow at 0 s passes, and one at 4
// s is a repeat that renews the entry, so one at 8 s is dropped too. One at 14 s passes, because 6
// s have gone by since the last.
bool TikTokPlatformConnector::isDuplicateFollow(const NormalizedPlatformEvent &event)
{
    const UtcTime now = _clock.now();
    // Expired entries go first, so any key still found is recent and the table holds no follows
    // older than the window. A gap of exactly 5 s still counts as a repeat.
    for (auto it = _recentFollows.begin(); it != _recentFollows.end();) {
        if (now - it.value() > followRepeatWindow)
            it = _recentFollows.erase(it);
        else
            ++it;
    }
    const QString key = event.platformLiveSessionId().value_or(QStringLiteral("unknown")) + QLatin1Char(':')
                        + event.user().platformUserId();
    const bool repeats = _recentFollows.contains(key);
    _recentFollows.insert(key, now);
    return repeats;
}

void TikTokPlatformConnector::handleConnectionForReplay(const PlatformConnection &connection)
{
    const Status status = connection.status();
    // The state also changes for reasons other than status, so the last status is compared to act
    // on transitions only. Connected, reconnecting, reconnecting, connected begins one replay and
    // finishes it once. Any status other than these two cancels it, so a later connected finishes
    // nothing.
    if (status == Status::reconnecting && _replayLastStatus != Status::reconnecting)
        _replayFilter.beginReconnect(connection.liveSessionId());
    else if (status == Status::connected && _replayLastStatus == Status::reconnecting)
        _replayFilter.finishReconnect();
    else if (status != Status::connected && status != Status::reconnecting)
        _replayFilter.cancelReplay();
    _replayLastStatus = status;
}

void TikTokPlatformConnector::replaceLiveViewers(const QList<PlatformUser> &viewers)
{
    // An unchanged snapshot sends no signal, which spares listeners needless updates.
    if (sameViewerSnapshot(_liveViewers, viewers))
        return;
    _liveViewers = viewers;
    if (!_streamsClosed)
        emit liveViewersChanged(_liveViewers);
}

void TikTokPlatformConnector::clearLiveViewers()
{
    // Callers may clear at any time: an empty list stays silent.
    if (_liveViewers.isEmpty())
        return;
    _liveViewers.clear();
    if (!_streamsClosed)
        emit liveViewersChanged(_liveViewers);
}

void TikTokPlatformConnector::emitEvent(const NormalizedPlatformEvent &event)
{
    // Tests _streamsClosed and not _disposed, so the likes flushed during dispose() still get out.
    if (!_streamsClosed)
        publishEvent(event);
}

QCoro::Task<void> TikTokPlatformConnector::dispose()
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        co_return;
    // Set before the first await, so a second dispose() returns at once, new live events are
    // ignored and suspended coroutines stop when they resume.
    _disposed = true;
    _link.cancel();
    _link.dispose();
    // Must run while the streams are still open, or the last gathered likes would be lost.
    _likes.flush();
    // Only the replay filter is detached. Status changes made while the live controller closes
    // still reach setConnection.
    QObject::disconnect(_replayConnectionSubscription);
    co_await _live->dispose();
    // Only the lifetime is tested here, since _disposed is already true by this call's own doing.
    if (!alive)
        co_return;
    _api->dispose();
    _streamsClosed = true;
    _state.dispose();
}
