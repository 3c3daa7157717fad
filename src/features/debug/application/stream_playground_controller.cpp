/*
 * Runs a whole core on fake platform connectors and lets a debug screen drive it. create() refuses
 * while account platforms are active, then opens the database, builds the core, loads recent
 * events and subscribes, and it closes what it has opened if a later step fails. From then on
 * events from the bus, connection lists and session changes are copied into members, each followed
 * by changed(). shutdown() cuts these subscriptions, disposes the runtime and closes the database
 * last. Coroutines check after a wait whether the controller still exists before they touch its
 * members.
 */
#include "features/debug/application/stream_playground_controller.h"

#include "core/common/clock.h"
#include "core/common/core_runtime_error.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/platform/application/platform_connection_manager.h"
#include "core/policy/application/identity_resolver.h"
#include "core/policy/application/policy_engine.h"
#include "core/policy/data/sqlite_user_override_repository.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"
#include "features/debug/data/fake_platform_connector.h"
#include "ui/localization/translator.h"

#include <QPointer>
#include <QUuid>

// Everything the playground's core is made of, shared with a shutdown that
// may outlive the controller (the screen deletes it right after starting
// the shutdown).
struct StreamPlaygroundController::Core {
    // The order of the members matters: they are destroyed in reverse, so the runtime goes first,
    // then the repositories it was given, and last the database those refer to.
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<SqliteEventRepository> eventRepository;
    std::unique_ptr<SqliteSessionRepository> sessionRepository;
    std::unique_ptr<SqliteUserOverrideRepository> overrideRepository;
    // In the platform order youtube, twitch, tiktok, kick; deleted once the
    // runtime has disposed them.
    std::map<StreamPlatform, FakePlatformConnector *> connectors;
    std::unique_ptr<LumoraCoreRuntime> runtime;
    // Set as soon as the teardown begins. The getters then answer with empty values and leave the
    // runtime alone while it is being disposed.
    bool closing = false;

    // This body runs before the members are destroyed. Deferred deletion keeps the connectors in
    // existence while the runtime, which was given pointers to them, goes away.
    ~Core()
    {
        for (const auto &[platform, connector] : connectors)
            connector->deleteLater();
    }
};

namespace {

// Where the core's errors go: kept while the controller is being built,
// then handed to it.
struct PlaygroundErrorSink {
    QList<CoreRuntimeError> reported;
    std::function<void(const CoreRuntimeError &)> forward;
};

// The handler and create() share the sink, so a target can be set long after the runtime has
// received the handler. Until then errors are only collected.
CoreRuntimeErrorHandler playgroundErrorHandler(std::shared_ptr<PlaygroundErrorSink> sink)
{
    return [sink](const CoreRuntimeError &error) {
        sink->reported.append(error);
        if (sink->forward)
            sink->forward(error);
    };
}

QString playgroundRefusalText(const QList<StreamPlatform> &platforms)
{
    QStringList labels;
    for (StreamPlatform platform : platforms)
        labels.append(displayLabel(platform));
    return QStringLiteral("Disconnect %1 of the signed-in account before opening the playground: starting it ends "
                          "every open session in the database, the live one included.")
        .arg(labels.join(QStringLiteral(", ")));
}

// Without a translator the key itself is shown and the arguments are dropped.
QString playgroundText(const Translator *translator, const char *key, const QHash<QString, QString> &arguments)
{
    const QString name = QString::fromLatin1(key);
    if (!translator)
        return name;
    return translator->text(name, arguments);
}

const QStringList &playgroundBurstTexts()
{
    static const QStringList texts{QStringLiteral("Hello from the unified event pipeline!"),
                                   QStringLiteral("The live order is based on Core receive sequence."),
                                   QStringLiteral("This event will survive an app restart in SQLite.")};
    return texts;
}

// Eight random hex digits: ids of one run never meet those of another
// stored in the same file.
QString newPlaygroundRunTag()
{
    // The Id128 form is 32 hex digits without braces or dashes, so the first eight characters are
    // all digits of the id.
    return QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// Keeps the end of the list, which holds the newest events as long as the input runs from old to
// new. With a limit of 100, say, 120 events lose their first 20, and a shorter list passes
// unchanged.
QList<UnifiedEvent> newestPlaygroundEvents(QList<UnifiedEvent> events)
{
    if (events.size() > StreamPlaygroundController::loadedEventLimit)
        events = events.mid(events.size() - StreamPlaygroundController::loadedEventLimit);
    return events;
}

} // namespace

StreamPlaygroundRefusal::StreamPlaygroundRefusal(QList<StreamPlatform> platforms)
    : StateError(playgroundRefusalText(platforms)), _platforms(std::move(platforms))
{
}

QCoro::Task<std::unique_ptr<StreamPlaygroundController>> StreamPlaygroundController::create(
    StreamPlaygroundEnvironment environment)
{
    // Both are required; the translator and the check for active platforms may be absent.
    if (!environment.clock || !environment.openDatabase)
        throw StateError(QStringLiteral("The playground has no clock or database."));
    // Asked before the database is opened, so a refusal changes nothing and leaves nothing to
    // close.
    if (environment.accountActivePlatforms) {
        const QList<StreamPlatform> active = environment.accountActivePlatforms();
        if (!active.isEmpty())
            throw StreamPlaygroundRefusal(active);
    }
    Clock &clock = *environment.clock;
    auto core = std::make_shared<Core>();
    // A failure here goes straight to the caller, as nothing else has been built yet.
    core->database = co_await environment.openDatabase();

    auto sink = std::make_shared<PlaygroundErrorSink>();
    std::unique_ptr<StreamPlaygroundController> controller;
    // C++ does not allow co_await inside a catch block. The exception is therefore kept, and the
    // closing steps that have to wait run after the try statement.
    std::exception_ptr failure;
    try {
        QList<PlatformConnector *> connectors;
        const QString runTag = newPlaygroundRunTag();
        for (StreamPlatform platform : enumValues<StreamPlatform>()) {
            // One connector per platform value, entered in the core's map for its deletion and in
            // the list for the runtime.
            auto *connector = new FakePlatformConnector(platform, clock, runTag);
            core->connectors.emplace(platform, connector);
            connectors.append(connector);
        }
        core->eventRepository = std::make_unique<SqliteEventRepository>(*core->database);
        core->sessionRepository = std::make_unique<SqliteSessionRepository>(*core->database, clock);
        core->overrideRepository = std::make_unique<SqliteUserOverrideRepository>(*core->database, clock);
        // The runtime gets references to the repositories, so they are stored in the core before
        // it is created and must stay there until it is gone.
        core->runtime = co_await LumoraCoreRuntime::create(clock, connectors, *core->eventRepository,
                                                           playgroundErrorHandler(sink), *core->sessionRepository,
                                                           *core->overrideRepository);
        // The word lives in memory only: the playground must not change
        // what the account's own core filters.
        core->runtime->policyEngine().addBlacklistWord(blacklistWord);
        controller.reset(new StreamPlaygroundController(core, clock, environment.translator));
        StreamPlaygroundController *built = controller.get();
        co_await built->initialize();
        // An error reported during the build replaces the "ready" text that initialize() has set;
        // with several, the last one is shown.
        if (!sink->reported.isEmpty())
            built->_statusMessage = sink->reported.last().toString();
        // The sink lives as long as the runtime's handler and may outlast the controller, so the
        // target is held weakly.
        QPointer<StreamPlaygroundController> target(built);
        sink->forward = [target](const CoreRuntimeError &error) {
            if (target)
                target->handleCoreError(error);
        };
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The core is closed here, not by the controller's destructor.
        if (controller)
            controller->_shutDown = true;
        controller.reset();
        // The runtime is missing when the failure came before or during its creation; then only
        // the database needs closing.
        if (core->runtime) {
            core->closing = true;
            try {
                co_await core->runtime->dispose();
            } catch (...) {
                // The creation failure is what the caller needs to see.
            }
            // Destroyed before the database closes, because the repositories it uses work on that
            // database.
            core->runtime.reset();
        }
        if (core->database)
            co_await core->database->close();
        std::rethrow_exception(failure);
    }
    co_return controller;
}

StreamPlaygroundController::StreamPlaygroundController(std::shared_ptr<Core> core, Clock &clock,
                                                       const Translator *translator)
    : _core(std::move(core)), _clock(clock), _translator(translator)
{
}

// Keys pass through here so that every status text has the same fallback when there is no
// translator.
QString StreamPlaygroundController::text(const char *key, const QHash<QString, QString> &arguments) const
{
    return playgroundText(_translator, key, arguments);
}

StreamPlaygroundController::~StreamPlaygroundController()
{
    // A controller dropped without shutdown still closes its core.
    if (!_shutDown)
        shutdown();
}

// Copies the current state, loads the stored events and only then subscribes. There is no wait
// between replacing the list and subscribing, so no event can be delivered on this thread in
// between and then be overwritten.
QCoro::Task<> StreamPlaygroundController::initialize()
{
    LumoraCoreRuntime &runtime = *_core->runtime;
    _connections = runtime.connectionManager().connections();
    _activeSession = runtime.sessionManager().activeSession();
    // The controller can be deleted while the database is read; the members are off limits after
    // that.
    const QPointer<StreamPlaygroundController> alive(this);
    QList<UnifiedEvent> loaded = co_await _core->eventRepository->latest();
    if (!alive)
        co_return;
    replaceEvents(newestPlaygroundEvents(std::move(loaded)));
    // The connection handles are kept so that shutdown() can cut them before the core starts to
    // close, and no late signal reaches the controller.
    _subscriptions.append(connect(&runtime.connectionManager(), &PlatformConnectionManager::connectionsChanged, this,
                                  [this](const QList<PlatformConnection> &connections) {
                                      _connections = connections;
                                      emit changed();
                                  }));
    _subscriptions.append(connect(&runtime.sessionManager(), &SessionManager::activeSessionChanged, this,
                                  [this](const std::optional<LumoraSession> &session) {
                                      _activeSession = session;
                                      emit changed();
                                  }));
    _subscriptions.append(runtime.eventBus().subscribe(this, [this](const UnifiedEvent &event) {
        appendEvent(event);
        emit changed();
    }));
    // No changed() is needed: create() has not handed the controller out yet, so nobody is
    // listening. The event count is the one after trimming.
    _statusMessage = text("ui.sqliteReadyLoadedRecentEvents_5af553",
                          {{QStringLiteral("events"), QString::number(_events.size())},
                           {QStringLiteral("sessions"), QString::number(sessions().size())},
                           {QStringLiteral("overrides"), QString::number(storedOverrideCount())}});
}

// Empty once the core is closing, so the screen can still ask while it is being torn down.
QList<LumoraSession> StreamPlaygroundController::sessions() const
{
    return _core->runtime && !_core->closing ? _core->runtime->sessionManager().sessions() : QList<LumoraSession>();
}

QSet<QString> StreamPlaygroundController::blacklist() const
{
    if (!_core->runtime || _core->closing)
        return {};
    const QStringList entries = _core->runtime->policyEngine().blacklist();
    return QSet<QString>(entries.begin(), entries.end());
}

int StreamPlaygroundController::storedOverrideCount() const
{
    if (!_core->runtime || _core->closing)
        return 0;
    return static_cast<int>(_core->runtime->identityResolver().overrides().size());
}

// Offline platforms are left out even if their entry still holds a number: 120 viewers on a
// connected platform and 30 on a disconnected one give 120.
qint64 StreamPlaygroundController::totalViewers() const
{
    qint64 total = 0;
    for (const PlatformConnection &connection : _connections) {
        if (connection.isConnected())
            total += connection.viewerCount();
    }
    return total;
}

// Does not depend on the closing flag, because the database object stays in the core after it has
// been closed.
QString StreamPlaygroundController::databasePath() const
{
    return _core->database ? _core->database->path() : QString();
}

ResolvedPlatformUser StreamPlaygroundController::resolveUser(const PlatformUser &user) const
{
    // Without a running core there are no overrides to look up, so the user's own display name
    // fills both name arguments.
    if (!_core->runtime || _core->closing)
        return ResolvedPlatformUser(user.platform(), user.platformUserId(), user.displayName(), user.displayName(),
                                    user.avatarUrl(), user.roles(), user.badges());
    return _core->runtime->identityResolver().resolve(user);
}

FakePlatformConnector &StreamPlaygroundController::connectorFor(StreamPlatform platform) const
{
    // The lookup throws for a platform that is not in the map; create() adds one connector for
    // each enum value, so any valid platform is found.
    return *_core->connectors.at(platform);
}

void StreamPlaygroundController::replaceEvents(QList<UnifiedEvent> events) { _events = std::move(events); }

void StreamPlaygroundController::appendEvent(const UnifiedEvent &event)
{
    _events.append(event);
    // Drops the oldest entries from the front. At the limit, each new event pushes out exactly
    // one.
    if (_events.size() > liveEventLimit)
        _events.remove(0, _events.size() - liveEventLimit);
}

// An empty message clears the status. Callers that change more state afterwards pass false and
// emit changed() themselves at the end.
void StreamPlaygroundController::setStatus(std::optional<QString> message, bool notify)
{
    _statusMessage = std::move(message);
    if (notify)
        emit changed();
}

void StreamPlaygroundController::handleCoreError(const CoreRuntimeError &error)
{
    setStatus(error.toString(), true);
}

// The common path of the single-event buttons: refuse while offline, run the action, and show the
// text of an exception. On success the old message is cleared without a changed() of its own.
void StreamPlaygroundController::runFakeAction(StreamPlatform platform,
                                               const std::function<void(FakePlatformConnector &)> &action)
{
    FakePlatformConnector &connector = connectorFor(platform);
    // The connector refuses an emit while offline; said here in the
    // streamer's language.
    if (!connector.connection().isConnected()) {
        setStatus(text("ui.platformIsNotConnected_89bb57", {{QStringLiteral("platform"), displayLabel(platform)}}),
                  true);
        return;
    }
    try {
        action(connector);
        _statusMessage.reset();
    } catch (const std::exception &error) {
        setStatus(exceptionText(error), true);
    }
}

QCoro::Task<> StreamPlaygroundController::connectAll()
{
    const QPointer<StreamPlaygroundController> alive(this);
    // The outcome is kept in a local, because the handler may run after the controller has been
    // deleted; the members are touched only after the check below.
    std::optional<QString> failure;
    try {
        co_await _core->runtime->connectionManager().connectAll();
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive)
        co_return;
    if (failure)
        setStatus(failure, true);
    else
        _statusMessage.reset();
}

// Failures are not turned into a status text here, they reach whoever awaits the task.
QCoro::Task<> StreamPlaygroundController::disconnectAll()
{
    co_await _core->runtime->connectionManager().disconnectAll();
}

QCoro::Task<> StreamPlaygroundController::togglePlatform(StreamPlatform platform)
{
    const QPointer<StreamPlaygroundController> alive(this);
    // A platform that is still connecting counts as active, so a second press breaks off the
    // attempt and does not start another. A platform without an entry counts as inactive and is
    // connected.
    bool active = false;
    for (const PlatformConnection &connection : std::as_const(_connections)) {
        if (connection.platform() == platform)
            active = connection.isConnected() || connection.status() == PlatformConnectionStatus::connecting;
    }
    std::optional<QString> failure;
    try {
        PlatformConnectionManager &manager = _core->runtime->connectionManager();
        if (active)
            co_await manager.disconnect(platform);
        else
            co_await manager.connect(platform);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive)
        co_return;
    if (failure)
        setStatus(failure, true);
    else
        _statusMessage.reset();
}

// Disconnects every platform, not just the given one, and only then changes the id, so the new one
// takes effect with the next connection. Nothing is connected again here.
QCoro::Task<> StreamPlaygroundController::rotateLiveId(StreamPlatform platform)
{
    const QPointer<StreamPlaygroundController> alive(this);
    // Holds the core through the wait, during which the controller and its own reference may go.
    std::shared_ptr<Core> core = _core;
    co_await core->runtime->connectionManager().disconnectAll();
    if (!alive)
        co_return;
    connectorFor(platform).rotateLiveSessionId();
    setStatus(text("ui.endedTheSessionAndRotatedLiveId_5d9dff", {{QStringLiteral("platform"), displayLabel(platform)}}),
              true);
}

// Disconnects every platform, pauses, and connects only the given one again, with its live id left
// as it was.
QCoro::Task<> StreamPlaygroundController::simulateReconnectSameLive(StreamPlatform platform)
{
    const QPointer<StreamPlaygroundController> alive(this);
    std::shared_ptr<Core> core = _core;
    co_await core->runtime->connectionManager().disconnectAll();
    if (!alive)
        co_return;
    co_await _clock.sleep(std::chrono::duration_cast<Clock::Duration>(reconnectPause));
    // A shutdown during the pause has begun to dispose the runtime even if the controller still
    // exists, so connecting must not go on.
    if (!alive || _shutDown)
        co_return;
    co_await core->runtime->connectionManager().connect(platform);
    if (!alive)
        co_return;
    // YouTube and TikTok get the text about the same stable live id, the other platforms the one
    // saying that the session ended.
    const bool stableLiveId = platform == StreamPlatform::youtube || platform == StreamPlatform::tiktok;
    setStatus(stableLiveId ? text("ui.reconnectedToTheSameStableLiveId_5df02c")
                           : text("ui.reconnectedAfterEndingTheSession_bb834c"),
              true);
}

// Replaces the list in memory with what the database holds, which also brings back stored events
// after clearLiveView(). The number in the status is the size after trimming, so it never exceeds
// the load limit.
QCoro::Task<> StreamPlaygroundController::reloadRecentFromDatabase()
{
    const QPointer<StreamPlaygroundController> alive(this);
    std::shared_ptr<Core> core = _core;
    QList<UnifiedEvent> loaded = co_await core->eventRepository->latest();
    if (!alive)
        co_return;
    replaceEvents(newestPlaygroundEvents(std::move(loaded)));
    setStatus(text("ui.reloadedRecentEventsFromSQLite_4e98de", {{QStringLiteral("count"), QString::number(_events.size())}}),
              true);
}

QCoro::Task<> StreamPlaygroundController::shutdown()
{
    // Makes repeated calls harmless. A second call returns at once and does not wait for the first
    // one to finish closing.
    if (_shutDown)
        co_return;
    _shutDown = true;
    for (const QMetaObject::Connection &subscription : std::as_const(_subscriptions))
        disconnect(subscription);
    _subscriptions.clear();
    // From here on nothing of `this` is touched: the screen deletes the
    // controller while the core closes.
    std::shared_ptr<Core> core = _core;
    // Set before the first wait, so the getters stop using the runtime from this moment, even
    // while its disposal is still under way.
    core->closing = true;
    if (core->runtime)
        co_await core->runtime->dispose();
    // The database closes after the runtime, whose repositories still need it during the disposal.
    if (core->database)
        co_await core->database->close();
}

void StreamPlaygroundController::renameDemoUser(StreamPlatform platform)
{
    // The id is computed by the connector class itself, so the override is stored for the same
    // user the fake connector writes as.
    const QString userId =
        FakePlatformConnector::demoUserId(platform, FakePlatformConnector::demoUserBaseName(platform));
    _core->runtime->identityResolver().upsertOverride(UserOverride(platform, userId, demoOverrideName));
    // The screen is told once, at the end of the method, after the chat line has been sent.
    setStatus(text("ui.overrideQueuedForSQLite_777569", {{QStringLiteral("name"), demoOverrideName}}), false);
    FakePlatformConnector &connector = connectorFor(platform);
    // The override is stored in either case; only the chat line that shows the new name needs a
    // connection.
    if (connector.connection().isConnected())
        connector.emitChat(QStringLiteral("My display name was resolved by IdentityResolver."));
    emit changed();
}

void StreamPlaygroundController::emitChat(StreamPlatform platform, const QString &text)
{
    runFakeAction(platform, [&](FakePlatformConnector &connector) { connector.emitChat(text); });
}

// The text has to contain the word that create() puts on the blacklist in order to be held back,
// so the two must be changed together.
void StreamPlaygroundController::emitBlockedChat(StreamPlatform platform)
{
    runFakeAction(platform, [](FakePlatformConnector &connector) {
        connector.emitChat(QStringLiteral("This message contains a spoiler and must stay private."));
    });
}

void StreamPlaygroundController::emitBan(StreamPlatform platform)
{
    runFakeAction(platform, [](FakePlatformConnector &connector) { connector.emitBan(); });
}

void StreamPlaygroundController::emitLikes(StreamPlatform platform)
{
    runFakeAction(platform, [](FakePlatformConnector &connector) { connector.emitLikes(); });
}

void StreamPlaygroundController::emitSubscription(StreamPlatform platform)
{
    runFakeAction(platform, [](FakePlatformConnector &connector) { connector.emitSubscription(); });
}

void StreamPlaygroundController::emitFollow(StreamPlatform platform)
{
    runFakeAction(platform, [](FakePlatformConnector &connector) { connector.emitFollow(); });
}

void StreamPlaygroundController::emitGift(StreamPlatform platform)
{
    runFakeAction(platform, [](FakePlatformConnector &connector) { connector.emitGift(); });
}

// Sends each connected platform one chat line and one more event, a follow at even positions and a
// subscription at odd ones. With four connected, the three texts are used in the order 0, 1, 2, 0,
// and the extra events are follow, subscription, follow, subscription.
void StreamPlaygroundController::emitBurst()
{
    // Collected before anything is sent, because a signal during the sending could replace
    // _connections while it is being walked.
    QList<StreamPlatform> connected;
    for (const PlatformConnection &connection : std::as_const(_connections)) {
        if (connection.isConnected())
            connected.append(connection.platform());
    }
    if (connected.isEmpty()) {
        setStatus(text("ui.connectAtLeastOneFakePlatformFirst_a282ed"), true);
        return;
    }
    const QStringList &texts = playgroundBurstTexts();
    for (qsizetype i = 0; i < connected.size(); ++i) {
        FakePlatformConnector &connector = connectorFor(connected[i]);
        connector.emitChat(texts[i % texts.size()]);
        if (i % 2 == 0)
            connector.emitFollow();
        else
            connector.emitSubscription();
    }
    // Clears an older message and redraws once more, also when the events themselves have already
    // signalled a change.
    setStatus(std::nullopt, true);
}

// Empties only the list in memory; the stored events stay in the database, and
// reloadRecentFromDatabase() can bring the recent ones back.
void StreamPlaygroundController::clearLiveView()
{
    _events.clear();
    setStatus(text("ui.liveWidgetListClearedOnly_8ea81e"), true);
}

#include "moc_stream_playground_controller.cpp"
