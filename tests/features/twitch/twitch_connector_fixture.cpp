/*
 * Sets up a real Twitch connector with SQLite storage against fake servers and a virtual clock,
 * and records what it emits. A test calls start(), then linkAndConnect(), drives the fakes and the
 * clock, and calls settle() before it reads stored events or sessions. The core runtime is
 * optional; without it only the connector's own signals are recorded.
 */
#include "twitch_connector_fixture.h"

#include <QPointer>

namespace {

// The number is fixed before the sleep, so requests made meanwhile cannot change this token. Only
// forced refreshes are delayed, and only when a clock and a positive delay are set.
QCoro::Task<QString> issueToken(std::shared_ptr<TokenSource> source, bool forceRefresh)
{
    ++source->requests;
    source->forced.append(forceRefresh);
    const int number = source->requests;
    if (forceRefresh && source->clock && source->refreshDelay > Clock::Duration{0})
        co_await source->clock->sleep(source->refreshDelay);
    co_return QStringLiteral("token-%1").arg(number);
}

} // namespace

// The database is opened first because the three repositories are built on it.
TwitchConnectorFixture::TwitchConnectorFixture()
{
    database = awaitTask(LumoraDatabase::openAt(directory.filePath(QStringLiteral("lumora.sqlite"))));
    events = std::make_unique<SqliteEventRepository>(*database);
    sessions = std::make_unique<SqliteSessionRepository>(*database, clock);
    overrides = std::make_unique<SqliteUserOverrideRepository>(*database, clock);
}

// The connector and runtime are stopped before the database closes, as they may still use the
// repositories.
TwitchConnectorFixture::~TwitchConnectorFixture()
{
    stop();
    awaitTask(database->close());
}

std::unique_ptr<TwitchApi> TwitchConnectorFixture::makeApi()
{
    // The local copy lets the callback share the token source without capturing the fixture.
    const std::shared_ptr<TokenSource> source = tokens;
    return std::make_unique<TwitchApi>(api.baseUrl(), [source](bool force) { return issueToken(source, force); });
}

void TwitchConnectorFixture::start(bool withRuntime)
{
    connector = new TwitchPlatformConnector(makeApi(), TwitchEventNormalizer(clock), clock, browser, eventSub.url());
    // The signals are connected before the runtime exists, so changes during its creation are
    // recorded too.
    QObject::connect(connector, &PlatformConnector::connectionChanged, connector,
                     [this](const PlatformConnection &connection) { connections.append(connection); });
    QObject::connect(connector, &PlatformConnector::eventEmitted, connector,
                     [this](const NormalizedPlatformEvent &event) { emitted.append(event); });
    if (!withRuntime)
        return;
    runtime = awaitTask(LumoraCoreRuntime::create(
        clock, {connector}, *events, [this](const CoreRuntimeError &error) { errors.append(error); }, *sessions,
        *overrides));
    runtime->eventBus().subscribe(connector, [this](const UnifiedEvent &event) { published.append(event); });
}

void TwitchConnectorFixture::stop()
{
    if (runtime) {
        awaitTask(runtime->dispose(), 60000);
        runtime.reset();
    } else if (connector) {
        awaitTask(connector->dispose());
    }
    if (connector) {
        // deleteLater() needs the event loop, so the guarded pointer is watched until the object
        // is really gone. Clearing the member makes a second stop() harmless.
        const QPointer<TwitchPlatformConnector> deleted = connector;
        connector->deleteLater();
        connector = nullptr;
        waitUntil([&] { return deleted.isNull(); });
    }
}

void TwitchConnectorFixture::linkAndConnect()
{
    api.link(QStringLiteral("1000"), QStringLiteral("streamer"), QStringLiteral("Streamer"));
    awaitTask(connector->connect());
    // The first stream-state poll runs behind the ready connection.
    ASSERT_TRUE(waitUntil([&] { return connector->connection().viewerCountAvailable(); }));
}

// The processor is drained first, so session writes started during its work are covered by the
// second wait.
void TwitchConnectorFixture::settle()
{
    if (!runtime)
        return;
    awaitTask(runtime->eventProcessor().idle(), 60000);
    awaitTask(runtime->sessionManager().pendingWrites());
}

QList<UnifiedEvent> TwitchConnectorFixture::storedEvents()
{
    const SqliteRows rows =
        awaitTask(database->select(QStringLiteral("SELECT event_id FROM unified_events ORDER BY sequence")));
    QStringList ids;
    for (const auto &row : rows)
        ids.append(row.text(u"event_id"));
    return awaitTask(events->findByIds(ids));
}

QList<LumoraSession> TwitchConnectorFixture::storedSessions()
{
    // The page arrives newest first and is reversed, so tests read at most 100 sessions, oldest
    // first.
    auto newestFirst = awaitTask(sessions->page(100));
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

QList<PlatformConnectionStatus> TwitchConnectorFixture::statuses() const
{
    QList<PlatformConnectionStatus> list;
    for (const PlatformConnection &connection : connections)
        list.append(connection.status());
    return list;
}

// Looks only at the current status, so a short-lived one can be missed; statuses() keeps the whole
// sequence.
bool TwitchConnectorFixture::waitForStatus(PlatformConnectionStatus status, int timeoutMs)
{
    return waitUntil([&] { return connector->connection().status() == status; }, timeoutMs);
}

void TwitchConnectorFixture::advance(Clock::Duration by)
{
    clock.advance(by);
}
