/*
 * Connects a set of platform connectors to the event processor, the session manager and Qt
 * listeners, and runs connect or disconnect calls on one or all of them. The constructor keeps one
 * connector per platform and subscribes to it; from then on a state change republishes the whole
 * list, an event goes to the processor, and failures go to the error callback. Connectors are held
 * by QPointer, so one destroyed elsewhere drops out of lists and lookups. dispose() cuts the
 * subscriptions before it disposes the connectors.
 */
#include "core/platform/application/platform_connection_manager.h"

#include "core/common/lumora_exception.h"
#include "core/events/application/event_processor.h"
#include "core/platform/domain/platform_connector.h"
#include "core/sessions/application/session_manager.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Awaits one call and stores its exception instead of throwing, so one failing connector cannot
// end the wait for the others. The slot is shared by all calls of a run: the first to fail in time
// fills it, and later failures are dropped.
QCoro::Task<> recordFailure(QCoro::Task<> call, std::shared_ptr<std::exception_ptr> firstFailure)
{
    try {
        co_await call;
    } catch (...) {
        if (!*firstFailure)
            *firstFailure = std::current_exception();
    }
}

} // namespace

PlatformConnectionManager::PlatformConnectionManager(const QList<PlatformConnector *> &connectors,
                                                     EventProcessor &processor, ErrorCallback onError,
                                                     SessionManager &sessions, QObject *parent)
    : QObject(parent), _processor(processor), _sessions(sessions), _onError(std::move(onError))
{
    for (PlatformConnector *connector : connectors) {
        if (!connector)
            continue;
        // The replacement takes the earlier one's place in the list: twitch A, kick B, twitch C
        // becomes twitch C, kick B.
        auto existing = std::find_if(_connectors.begin(), _connectors.end(),
                                     [&](const Entry &entry) { return entry.platform == connector->platform(); });
        if (existing != _connectors.end())
            existing->connector = connector;
        else
            _connectors.append(Entry{connector->platform(), connector});
    }
    // Subscribing waits until duplicates are settled, so a replaced connector is never listened
    // to.
    for (const Entry &entry : std::as_const(_connectors)) {
        PlatformConnector *connector = entry.connector;
        const StreamPlatform platform = entry.platform;
        _connectionSubscriptions.append(QObject::connect(connector, &PlatformConnector::connectionChanged, this,
                                                         [this] { publishConnections(); }));
        _connectionSubscriptions.append(
            QObject::connect(connector, &PlatformConnector::connectionStreamFailed, this,
                             [this, platform](const std::exception_ptr &error) {
                                 report(CoreRuntimeErrorSource::connectorConnectionStream, platform, error);
                             }));
        _eventSubscriptions.append(QObject::connect(
            connector, &PlatformConnector::eventEmitted, this, [this, platform](const NormalizedPlatformEvent &event) {
                // Started at once; the processor keeps the order. Only failures are of interest here.
                _processor.submit(event, [onError = _onError, platform](const UnifiedEvent *, std::exception_ptr error) {
                    if (error && onError)
                        onError(CoreRuntimeError(CoreRuntimeErrorSource::eventProcessing, platform, error));
                });
            }));
        _eventSubscriptions.append(QObject::connect(connector, &PlatformConnector::eventStreamFailed, this,
                                                    [this, platform](const std::exception_ptr &error) {
                                                        report(CoreRuntimeErrorSource::connectorEventStream, platform,
                                                               error);
                                                    }));
    }
    // No one can have connected to the signal yet, so this first list matters to the session
    // manager, which is called directly.
    publishConnections();
}

PlatformConnectionManager::~PlatformConnectionManager() = default;

QList<PlatformConnection> PlatformConnectionManager::connections() const
{
    QList<PlatformConnection> list;
    // The outer loop over the enum sets the order, whatever the order of registration: kick
    // registered before youtube still comes after it.
    for (StreamPlatform platform : enumValues<StreamPlatform>()) {
        for (const Entry &entry : _connectors) {
            if (entry.platform == platform && entry.connector)
                list.append(entry.connector->connection());
        }
    }
    return list;
}

void PlatformConnectionManager::publishConnections()
{
    // One snapshot serves both receivers, so listeners get the list the session manager was given
    // even if handling it changes a connector.
    const QList<PlatformConnection> list = connections();
    // The session manager settles the active session before anyone else sees the list.
    _sessions.handleConnections(list);
    if (!_closed)
        Q_EMIT connectionsChanged(list);
}

void PlatformConnectionManager::report(CoreRuntimeErrorSource source, StreamPlatform platform,
                                       std::exception_ptr error) const
{
    if (_onError)
        _onError(CoreRuntimeError(source, platform, std::move(error)));
}

PlatformConnector &PlatformConnectionManager::connectorFor(StreamPlatform platform) const
{
    for (const Entry &entry : _connectors) {
        if (entry.platform == platform && entry.connector)
            return *entry.connector;
    }
    throw StateError(QStringLiteral("No connector registered for %1.").arg(toName(platform)));
}

QCoro::Task<> PlatformConnectionManager::connect(StreamPlatform platform)
{
    // This runs inside the coroutine, so the StateError for a missing connector reaches whoever
    // awaits the task and is not thrown by the call itself.
    PlatformConnector &connector = connectorFor(platform);
    co_await connector.connect();
}

QCoro::Task<> PlatformConnectionManager::disconnect(StreamPlatform platform)
{
    PlatformConnector &connector = connectorFor(platform);
    co_await connector.disconnect();
}

// The list is read completely before the first wait, and both callers keep it in their own frame
// until this ends.
QCoro::Task<> PlatformConnectionManager::runAll(const QList<PlatformConnector *> &targets, bool connecting)
{
    auto firstFailure = std::make_shared<std::exception_ptr>();
    std::vector<QCoro::Task<>> calls;
    calls.reserve(static_cast<std::size_t>(targets.size()));
    // Creating the tasks starts them all; the loop after it only collects them, so the total wait
    // is that of the slowest call, not the sum.
    for (PlatformConnector *connector : targets)
        calls.push_back(recordFailure(connecting ? connector->connect() : connector->disconnect(), firstFailure));
    for (auto &call : calls)
        co_await call;
    // With three connectors of which the second fails, the third still runs to its end before the
    // second's error is thrown here. An empty list ends without failure.
    if (*firstFailure)
        std::rethrow_exception(*firstFailure);
}

QCoro::Task<> PlatformConnectionManager::connectAll()
{
    QList<PlatformConnector *> targets;
    for (const Entry &entry : std::as_const(_connectors)) {
        if (!entry.connector)
            continue;
        const auto status = entry.connector->connection().status();
        // Targets are chosen before any call starts, so a status that changes during the run
        // neither adds nor removes a connector.
        if (!isActiveConnectionStatus(status) && status != PlatformConnectionStatus::unlinked)
            targets.append(entry.connector);
    }
    co_await runAll(targets, true);
}

QCoro::Task<> PlatformConnectionManager::disconnectAll()
{
    QList<PlatformConnector *> targets;
    for (const Entry &entry : std::as_const(_connectors)) {
        if (entry.connector && isWorthDisconnecting(entry.connector->connection().status()))
            targets.append(entry.connector);
    }
    co_await runAll(targets, false);
}

QCoro::Task<> PlatformConnectionManager::dispose()
{
    // Cut first, so that state changes and events the connectors emit while being disposed no
    // longer reach the session manager or the processor.
    for (const auto &subscription : std::as_const(_connectionSubscriptions))
        QObject::disconnect(subscription);
    _connectionSubscriptions.clear();
    for (const auto &subscription : std::as_const(_eventSubscriptions))
        QObject::disconnect(subscription);
    _eventSubscriptions.clear();
    // The manager may be destroyed during a wait below. The loop therefore walks a local copy of
    // the entries, and members are touched afterwards only if this pointer is still set.
    QPointer<PlatformConnectionManager> self(this);
    const QList<Entry> connectors = _connectors;
    for (const Entry &entry : connectors) {
        if (entry.connector)
            co_await entry.connector->dispose();
    }
    if (self && !_closed) {
        // Set before the signal, so a listener that calls back finds the manager closed, and a
        // repeated dispose() does not emit closed() again.
        _closed = true;
        Q_EMIT closed();
    }
}

#include "moc_platform_connection_manager.cpp"
