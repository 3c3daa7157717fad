/*
 * Holds the latest list of platform connections and reacts to each new one from the manager: it
 * checks whether another platform has just gone live, starts TikTok if the policy agrees, and then
 * signals its own listeners. At start it also initializes the four platform links and reconnects
 * those of a restored workspace. Coroutines here take a lifetime token before their first await
 * and test it afterwards, because the object may be shut down or destroyed while they are
 * suspended. After shutdown no change signal or log line goes out.
 */
#include "app/runtime/platform_connections_coordinator.h"

#include "app/runtime/kick_runtime_controller.h"
#include "app/runtime/tiktok_runtime_controller.h"
#include "app/runtime/twitch_runtime_controller.h"
#include "app/runtime/youtube_runtime_controller.h"
#include "core/common/lumora_exception.h"
#include "core/platform/application/platform_connection_manager.h"
#include "features/kick/application/kick_platform_connector.h"
#include "features/tiktok/data/tiktok_automation_settings_store.h"
#include "features/tiktok/domain/tiktok_link_state.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "features/youtube/data/youtube_platform_connector.h"

#include <QDebug>
#include <QStringList>

#include <utility>

namespace {

QString platformAutoConnectBool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString platformAutoConnectStatusName(const std::optional<PlatformConnection> &connection)
{
    return connection ? toName(connection->status()) : QStringLiteral("missing");
}

// Statuses from which a restored workspace is reconnected at start.
bool platformNeedsRestoredReconnect(PlatformConnectionStatus status)
{
    switch (status) {
    // An unlinked platform has nothing to reconnect, and the other four are already up or on their
    // way.
    case PlatformConnectionStatus::unlinked:
    case PlatformConnectionStatus::connected:
    case PlatformConnectionStatus::waitingForStream:
    case PlatformConnectionStatus::connecting:
    case PlatformConnectionStatus::reconnecting:
        return false;
    // Whatever is not listed above, such as ready, counts as needing a reconnect, and so would a
    // status added later.
    default:
        return true;
    }
}

} // namespace

// The list is seeded from the manager before its signal is connected. Starting empty would make a
// platform that is already live look as if it had just gone live on the first change.
PlatformConnectionsCoordinator::PlatformConnectionsCoordinator(PlatformConnectionManager &manager,
                                                               Runtimes runtimes,
                                                               TikTokAutomationSettings automationSettings,
                                                               const TikTokAutomationSettingsStore &automationStore,
                                                               Clock &clock, Hooks hooks, QObject *parent)
    : QObject(parent), _manager(manager), _runtimes(runtimes), _automationSettings(automationSettings),
      _automationStore(automationStore), _clock(clock), _hooks(std::move(hooks)),
      _latestConnections(manager.connections()),
      _automationWrites([this](const std::exception_ptr &error) { reportStatus(failureMessage(error)); })
{
    connect(&_manager, &PlatformConnectionManager::connectionsChanged, this,
            [this](const QList<PlatformConnection> &next) { handleConnections(next); });
    // A failed write is written again once there is room.
    _automationWrites.retryFailedWrites(_clock);
    // Goes through notify() rather than straight to the signal, so a runtime that changes after
    // shutdown is not passed on.
    const auto relay = [this] { notify(); };
    connect(&_runtimes.twitch, &PlatformRuntimeController::changed, this, relay);
    connect(&_runtimes.youtube, &PlatformRuntimeController::changed, this, relay);
    connect(&_runtimes.tiktok, &PlatformRuntimeController::changed, this, relay);
    connect(&_runtimes.kick, &PlatformRuntimeController::changed, this, relay);
}

PlatformConnectionsCoordinator::~PlatformConnectionsCoordinator() = default;

QList<PlatformConnection> PlatformConnectionsCoordinator::connections() const
{
    // A list from the demo hook, even an empty one, replaces the real one for readers. The live
    // edge check does not use it, since handleConnections passes on the manager's own lists.
    if (_hooks.demoConnections) {
        if (std::optional<QList<PlatformConnection>> demo = _hooks.demoConnections())
            return *demo;
    }
    return _latestConnections;
}

std::optional<PlatformConnection> PlatformConnectionsCoordinator::connectionFor(StreamPlatform platform) const
{
    return connectionFrom(connections(), platform);
}

std::optional<PlatformConnection> PlatformConnectionsCoordinator::connectionFrom(const QList<PlatformConnection> &list,
                                                                                 StreamPlatform platform)
{
    // The first entry for the platform wins; a later duplicate is not looked at.
    for (const PlatformConnection &connection : list) {
        if (connection.platform() == platform)
            return connection;
    }
    return std::nullopt;
}

// Turns a failure into a status message, so whoever awaits connectAll() or connectPlatform() does
// not get the exception. The action has already started when it arrives here, as QCoro tasks run
// at once up to their first suspension.
QCoro::Task<void> PlatformConnectionsCoordinator::runAction(QCoro::Task<void> action)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        co_await std::move(action);
    } catch (const std::exception &error) {
        // Without a living coordinator the failure is dropped, because reportStatus() would touch
        // members that may be gone.
        if (alive)
            reportStatus(failureMessage(error));
    } catch (...) {
        if (alive)
            reportStatus(failureMessage(std::current_exception()));
    }
}

QCoro::Task<void> PlatformConnectionsCoordinator::connectAll() { return runAction(_manager.connectAll()); }

QCoro::Task<void> PlatformConnectionsCoordinator::connectPlatform(StreamPlatform platform)
{
    return runAction(_manager.connect(platform));
}

// Not wrapped in runAction(), so a failure stays in the returned task and reaches the caller that
// awaits it.
QCoro::Task<void> PlatformConnectionsCoordinator::disconnectTikTokLive() { return _runtimes.tiktok.disconnect(); }

void PlatformConnectionsCoordinator::setTikTokAutoConnectWhenAnotherPlatformGoesLive(bool enabled)
{
    // An unchanged value causes neither a write nor a signal. Turning the setting on does not
    // connect by itself either: it counts from the next live edge.
    if (_automationSettings.autoConnectWhenAnotherPlatformGoesLive() == enabled)
        return;
    _automationSettings = _automationSettings.copyWith(enabled);
    // The write stores whatever is current when its turn comes, so quick
    // toggles end with the last choice on disk.
    _automationWrites.add([this]() { return _automationStore.write(_automationSettings); });
    notify();
}

QCoro::Task<void> PlatformConnectionsCoordinator::automationWritesIdle() { return _automationWrites.idle(); }
QCoro::Task<void> PlatformConnectionsCoordinator::flushAutomationWrites() { return _automationWrites.finish(); }

QMetaObject::Connection PlatformConnectionsCoordinator::observeChanges(QObject *context,
                                                                      std::function<void()> listener)
{
    // Qt ends this connection when the context object is destroyed, so the listener may use what
    // that context owns.
    return connect(this, &PlatformConnectionsCoordinator::changed, context, std::move(listener));
}

void PlatformConnectionsCoordinator::shutdown()
{
    // The flag silences signals and log lines from here on, and disposing the lifetime makes
    // suspended coroutines stop at their next token check.
    _shutDown = true;
    _lifetime.dispose();
}

void PlatformConnectionsCoordinator::handleConnections(const QList<PlatformConnection> &next)
{
    if (_shutDown)
        return;
    // The new list is stored before anything reacts to it, so code that calls connections() during
    // the steps below sees the new state, while the old list is kept for the comparison.
    const QList<PlatformConnection> previous = std::exchange(_latestConnections, next);
    maybeAutoConnectTikTok(previous, next);
    emit connectionsChanged(next);
    notify();
}

// Finds a platform that has just gone live: connected with a nonblank live id now, and neither
// connected nor reconnecting before. Twitch going from connecting to connected with an id is an
// edge; going from reconnecting to connected is not, as that is a stream coming back after a drop.
// If two go live in the same change, the order of the list below decides which one is named as the
// source.
std::optional<StreamPlatform> PlatformConnectionsCoordinator::externalPlatformLiveEdge(
    const QList<PlatformConnection> &previous, const QList<PlatformConnection> &next)
{
    for (StreamPlatform platform : {StreamPlatform::youtube, StreamPlatform::twitch, StreamPlatform::kick}) {
        const std::optional<PlatformConnection> now = connectionFrom(next, platform);
        if (!now || now->status() != PlatformConnectionStatus::connected || !now->liveSessionId()
            || now->liveSessionId()->trimmed().isEmpty())
            continue;
        const std::optional<PlatformConnection> before = connectionFrom(previous, platform);
        if (!before
            || (before->status() != PlatformConnectionStatus::connected
                && before->status() != PlatformConnectionStatus::reconnecting))
            return platform;
    }
    return std::nullopt;
}

bool PlatformConnectionsCoordinator::tiktokLinkedAndAuthorized() const
{
    const TikTokLinkState &state = _runtimes.tiktok.linkState();
    return state.linked() && !state.reauthorizationRequired();
}

void PlatformConnectionsCoordinator::maybeAutoConnectTikTok(const QList<PlatformConnection> &previous,
                                                            const QList<PlatformConnection> &next)
{
    // One attempt at a time: an edge that arrives while an attempt is running is dropped, not
    // queued.
    if (_shutDown || _autoConnectRunning)
        return;
    const std::optional<StreamPlatform> source = externalPlatformLiveEdge(previous, next);
    if (!source)
        return;
    // The policy gets everything it needs as plain values, taken at this moment, and the same
    // values go into the log line if it declines.
    TikTokAutoConnectContext context;
    context.settingOn = _automationSettings.autoConnectWhenAnotherPlatformGoesLive();
    context.linkedAndAuthorized = tiktokLinkedAndAuthorized();
    context.actionRunning = _runtimes.tiktok.busy();
    context.testTargetSet = _runtimes.tiktok.testTarget().has_value();
    if (!TikTokAutoConnectPolicy::shouldConnect(previous, next, context)) {
        log(QStringLiteral("[TikTokAutoConnect] skipped source=%1 enabled=%2 linked=%3 busy=%4 testTarget=%5 tiktok=%6")
                .arg(toName(*source), platformAutoConnectBool(context.settingOn),
                     platformAutoConnectBool(context.linkedAndAuthorized),
                     platformAutoConnectBool(context.actionRunning), platformAutoConnectBool(context.testTargetSet),
                     platformAutoConnectStatusName(connectionFrom(next, StreamPlatform::tiktok))));
        return;
    }
    log(QStringLiteral("[TikTokAutoConnect] triggered by %1 LIVE edge").arg(toName(*source)));
    // Set before the coroutine starts, because that runs at once up to its first suspension.
    // Connecting TikTok may publish new connections and lead back here, and an attempt that
    // finishes without suspending clears the flag itself; setting it afterwards would leave it up
    // for good.
    _autoConnectRunning = true;
    notify();
    // The task is dropped and the coroutine carries on alone, which is why it catches everything
    // itself.
    runTikTokAutoConnect(*source);
}

QCoro::Task<void> PlatformConnectionsCoordinator::runTikTokAutoConnect(StreamPlatform source)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        TikTokRuntimeController &tiktok = _runtimes.tiktok;
        // The conditions are read again, since listeners of the notify() just before this call may
        // have changed them. Only a TikTok connection that is ready is connected; otherwise the
        // reason is logged and nothing is started.
        const std::optional<PlatformConnection> before = connectionFor(StreamPlatform::tiktok);
        const bool busy = tiktok.busy();
        const bool testTarget = tiktok.testTarget().has_value();
        if (!_shutDown && before && before->status() == PlatformConnectionStatus::ready && !busy && !testTarget
            && tiktokLinkedAndAuthorized()) {
            co_await tiktok.connect();
            // The first thing after the await, before any member is used: the coordinator may have
            // gone while TikTok was connecting.
            if (!alive)
                co_return;
            log(QStringLiteral("[TikTokAutoConnect] connect finished source=%1 status=%2")
                    .arg(toName(source), platformAutoConnectStatusName(connectionFor(StreamPlatform::tiktok))));
        } else {
            const TikTokLinkState &state = tiktok.linkState();
            log(QStringLiteral("[TikTokAutoConnect] cancelled before connect source=%1 tiktok=%2 busy=%3 "
                               "testTarget=%4 linked=%5 reauth=%6")
                    .arg(toName(source), platformAutoConnectStatusName(before), platformAutoConnectBool(busy),
                         platformAutoConnectBool(testTarget), platformAutoConnectBool(state.linked()),
                         platformAutoConnectBool(state.reauthorizationRequired())));
        }
    } catch (...) {
        // The flag must come down whatever happened, or auto-connect would
        // stay off for the rest of the session.
        if (alive)
            log(QStringLiteral("[TikTokAutoConnect] failed source=%1: %2")
                    .arg(toName(source), exceptionText(std::current_exception())));
    }
    // Needed besides the check in the try block, because a connect that throws after the
    // coordinator has gone also ends up here.
    if (!alive)
        co_return;
    _autoConnectRunning = false;
    notify();
}

QCoro::Task<void> PlatformConnectionsCoordinator::initializePlatformLink(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::tiktok:
        // TikTok is initialized through its runtime controller, the other three through their
        // connectors.
        co_await _runtimes.tiktok.initialize();
        break;
    case StreamPlatform::twitch:
        co_await _runtimes.twitch.connector().initialize();
        break;
    case StreamPlatform::kick:
        co_await _runtimes.kick.connector().initialize();
        break;
    case StreamPlatform::youtube:
        co_await _runtimes.youtube.connector().initialize();
        break;
    }
}

// Takes one platform through its start: initialize the link, then reconnect it if it belongs to
// the restored workspace. The arguments are taken by value so that they live in the coroutine's
// frame across its awaits, and the list of failures is shared with the other three runs.
QCoro::Task<void> PlatformConnectionsCoordinator::initializeOnePlatform(
    StreamPlatform platform, LinkInitialization initialization, std::shared_ptr<QList<StreamPlatform>> failed)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        co_await initializePlatformLink(platform);
    } catch (...) {
        // The platform simply stays in whatever state its connector reports.
    }
    if (!alive)
        co_return;
    // Runs even when the initialization above has failed, so whoever waits for this call is not
    // left hanging.
    if (platform == StreamPlatform::tiktok && initialization.afterTikTokInitialized)
        initialization.afterTikTokInitialized();
    if (_shutDown || !initialization.restoredPlatforms || !initialization.restoredPlatforms->contains(platform))
        co_return;
    // Read after the initialization, which may have changed the status. A restored platform that
    // is now ready gets connected; one that is already connecting or waiting for its stream is
    // left alone.
    const std::optional<PlatformConnection> connection = connectionFor(platform);
    if (!connection || !platformNeedsRestoredReconnect(connection->status()))
        co_return;
    try {
        if (initialization.waitForAudioOutput)
            co_await initialization.waitForAudioOutput();
        // Checked once more, because waiting for the audio output can suspend for long enough that
        // a shutdown comes in between.
        if (!alive || _shutDown)
            co_return;
        co_await _manager.connect(platform);
    } catch (...) {
        // A failed wait or connect puts the platform on the list, but a failed initialization
        // alone does not. The names in the message thus stand in the order in which the attempts
        // failed.
        if (alive)
            failed->append(platform);
    }
}

QCoro::Task<QList<StreamPlatform>> PlatformConnectionsCoordinator::initializePlatformLinks(
    LinkInitialization initialization)
{
    const LifetimeToken alive = _lifetime.token();
    auto failed = std::make_shared<QList<StreamPlatform>>();
    // All four start before any is awaited, so they run interleaved.
    QCoro::Task<void> tiktok = initializeOnePlatform(StreamPlatform::tiktok, initialization, failed);
    QCoro::Task<void> twitch = initializeOnePlatform(StreamPlatform::twitch, initialization, failed);
    QCoro::Task<void> kick = initializeOnePlatform(StreamPlatform::kick, initialization, failed);
    QCoro::Task<void> youtube = initializeOnePlatform(StreamPlatform::youtube, initialization, failed);
    // Awaited one after another, yet the total wait is about that of the slowest platform, since
    // the others go on meanwhile.
    co_await std::move(tiktok);
    co_await std::move(twitch);
    co_await std::move(kick);
    co_await std::move(youtube);
    // The list is held by this frame through the shared pointer, so it can still be returned when
    // the coordinator itself is gone.
    if (!alive || _shutDown)
        co_return QList<StreamPlatform>(*failed);
    if (!failed->isEmpty())
        reportStatus(reconnectFailureMessage(*failed));
    notify();
    co_return QList<StreamPlatform>(*failed);
}

QString PlatformConnectionsCoordinator::reconnectFailureMessage(const QList<StreamPlatform> &failed)
{
    QStringList names;
    for (StreamPlatform platform : failed)
        names << displayLabel(platform);
    return QStringLiteral("Previous workspace restored. Automatic reconnect failed for: %1. You can retry manually.")
        .arg(names.join(QStringLiteral(", ")));
}

void PlatformConnectionsCoordinator::reportStatus(const QString &message)
{
    // The hook is optional; without it the message is dropped.
    if (_hooks.setStatusMessage)
        _hooks.setStatusMessage(message);
}

void PlatformConnectionsCoordinator::notify()
{
    if (!_shutDown)
        emit changed();
}

void PlatformConnectionsCoordinator::log(const QString &line)
{
    if (_shutDown)
        return;
    const UtcTime now = _clock.now();
    // Drops a line that equals the last logged one and comes within the throttle window. The time
    // counts from the last line that got through, so a steady repeat still appears about once per
    // window. Only one line is remembered: the sequence A, B, A is logged in full, while A, A, B
    // loses the second A.
    if (line == _lastLogLine && _lastLogAt && now - *_lastLogAt < logThrottleWindow)
        return;
    _lastLogLine = line;
    _lastLogAt = now;
    if (_hooks.log)
        _hooks.log(line);
    else
        qDebug().noquote() << line;
}

#include "moc_platform_connections_coordinator.cpp"
