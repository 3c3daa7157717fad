/*
 * Assembles a complete widget engine for a test: a database in a temporary folder, scripted
 * platform connectors, the core runtime, the widget services and a local host that renderers reach
 * over a WebSocket. An event emitted through a connector passes the runtime's processor and bus,
 * from which the widget parts take it, and RendererClient records the frames a renderer would get.
 * SetUp builds each part after the ones it needs; TearDown first disposes and then destroys them,
 * from the host inwards. After emitting events, a test calls settle before it checks results.
 */
#include "widget_engine_fixture.h"

#include "core/events/application/event_processor.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/sessions/application/session_manager.h"

#include "support/test_events.h"

// Writes the call down as text, such as "play ding 0.5", and reports success at once without
// making a sound. Stop and dispose add to the same list, so a test can check the order of all
// three.
QCoro::Task<bool> RecordingAlertAudioOutput::play(QString assetId, double volume)
{
    calls.append(QStringLiteral("play %1 %2").arg(assetId).arg(volume));
    co_return true;
}

QCoro::Task<void> RecordingAlertAudioOutput::stop()
{
    calls.append(QStringLiteral("stop"));
    co_return;
}

QCoro::Task<void> RecordingAlertAudioOutput::dispose()
{
    calls.append(QStringLiteral("dispose"));
    co_return;
}

// The handlers are connected before the socket is opened, so no early frame or close is missed.
// Opening does not wait for the connection; waitConnected does.
RendererClient::RendererClient(quint16 port, const QByteArray &origin, const QByteArray &host)
{
    connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        try {
            frames.append(parseJson(text));
        } catch (const std::exception &) {
            // Text that is not valid JSON is kept as a JSON string, so it still counts as a
            // received frame.
            frames.append(Json(text));
        }
    });
    connect(&socket, &QWebSocket::pong, this, [this](quint64, const QByteArray &) { ++pongs; });
    connect(&socket, &QWebSocket::disconnected, this, [this] {
        closed = true;
        closeCode = static_cast<int>(socket.closeCode());
        closeReason = socket.closeReason();
    });
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/widget-runtime").arg(port)));
    // An empty origin or host leaves that header as Qt sets it, so a test overrides just the one
    // it is about.
    if (!origin.isEmpty())
        request.setRawHeader("Origin", origin);
    if (!host.isEmpty())
        request.setRawHeader("Host", host);
    socket.open(request);
}

// A close ends the wait too, so a refused connection gives false without running into the timeout.
bool RendererClient::waitConnected()
{
    return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; }) && !closed;
}

// The version is passed as Json rather than a number, so a test can also send one of the wrong
// type.
void RendererClient::sendHello(const QString &instanceId, const QString &accessKey, const Json &protocolVersion)
{
    Json hello = Json::object();
    hello["type"] = "hello";
    hello["protocolVersion"] = protocolVersion;
    hello["instanceId"] = instanceId;
    hello["accessKey"] = accessKey;
    socket.sendTextMessage(dumpJsonText(hello));
}

// Counts all frames since the connection was made, not just new ones, and returns false on a
// timeout.
bool RendererClient::waitForFrames(int count, int timeoutMs)
{
    return waitUntil([&] { return frames.size() >= count; }, timeoutMs);
}

bool RendererClient::waitClosed(int timeoutMs)
{
    return waitUntil([this] { return closed; }, timeoutMs);
}

// Waits for one more pong than seen so far. Frames the server sent ahead of that pong have arrived
// by then, so a test can check that nothing else came without waiting for a fixed time.
bool RendererClient::roundTrip()
{
    const int wanted = pongs + 1;
    socket.ping();
    return waitUntil([&] { return pongs >= wanted || closed; }) && !closed;
}

// Gives one entry per frame, with "?" for a frame without a type, so positions match those in
// frames.
QStringList RendererClient::types() const
{
    QStringList names;
    for (const Json &frame : frames)
        names.append(frame.is_object() && frame.contains("type") ? jsonStringValue(frame["type"]) : QStringLiteral("?"));
    return names;
}

QList<Json> RendererClient::framesOf(const QString &type) const
{
    QList<Json> found;
    for (const Json &frame : frames) {
        if (frame.is_object() && frame.contains("type") && jsonStringValue(frame["type"]) == type)
            found.append(frame);
    }
    return found;
}

void WidgetEngineFixture::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    database = awaitTask(LumoraDatabase::openAt(folder.filePath(QStringLiteral("lumora.sqlite"))));
    events = std::make_unique<SqliteEventRepository>(*database);
    sessions = std::make_unique<SqliteSessionRepository>(*database, clock);
    overrides = std::make_unique<SqliteUserOverrideRepository>(*database, clock);
    moderation = std::make_unique<SqliteMessageModerationRepository>(*database);
    twitch = std::make_unique<ScriptedPlatformConnector>(StreamPlatform::twitch);
    tiktok = std::make_unique<ScriptedPlatformConnector>(StreamPlatform::tiktok);
    MessageStateRepositories stateRepositories;
    stateRepositories.messageModerationRepository = moderation.get();
    runtime = awaitTask(LumoraCoreRuntime::create(
        clock, {twitch.get(), tiktok.get()}, *events,
        [this](const CoreRuntimeError &error) { coreErrors.append(error); }, *sessions, *overrides, stateRepositories));
    // Collects the events that the core later reads as its history through the liveEvents callback
    // below.
    runtime->eventBus().subscribe(twitch.get(), [this](const UnifiedEvent &event) { liveEvents.append(event); });

    const auto diagnostic = [this](const QString &line) { log.append(line); };
    keyStore = std::make_unique<SecureWidgetAccessKeyStore>(credentials);
    instanceRepository = std::make_unique<SqliteWidgetInstanceRepository>(*database, registry, diagnostic);
    instances = std::make_unique<WidgetInstanceService>(*keyStore, runtime->idGenerator(), registry, *instanceRepository, clock);
    mediaRepository = std::make_unique<SqliteWidgetMediaAssetRepository>(*database);
    mediaLibrary = std::make_unique<WidgetMediaLibraryService>(*mediaRepository, runtime->idGenerator(),
                                                               folder.filePath(QStringLiteral("widget_media")), clock);
    // The lookup passed here finds no media: it answers nullopt for any string it is given.
    alertQueue = std::make_unique<WidgetAlertQueueRuntime>(
        audio, runtime->eventBus(), runtime->identityResolver(), *instances,
        [](QString) -> QCoro::Task<std::optional<QUrl>> { co_return std::nullopt; }, diagnostic, registry, clock);
    stateResets = std::make_unique<SqliteWidgetStateResetRepository>(*database, clock);
    WidgetSessionStateInputs state;
    // A plain pointer that the lambdas copy. They are called after SetUp has returned, when a
    // reference to this local would no longer be valid.
    SessionManager *sessionManager = &runtime->sessionManager();
    state.activeSessionId = [sessionManager] { return sessionManager->activeSessionId(); };
    state.bus = &runtime->eventBus();
    state.events = events.get();
    state.identityResolver = &runtime->identityResolver();
    state.instances = instances.get();
    state.diagnostic = diagnostic;
    state.stateResets = stateResets.get();
    // Passes on just the session's id, or nullopt when no session is active. The connection is
    // tied to the caller's context object and ends with it.
    state.subscribeSessionIds = [sessionManager](QObject *context,
                                                 std::function<void(const std::optional<QString> &)> listener) {
        return QObject::connect(sessionManager, &SessionManager::activeSessionChanged, context,
                                [listener](const std::optional<LumoraSession> &session) {
                                    listener(session ? std::optional<QString>(session->sessionId()) : std::nullopt);
                                });
    };
    sessionState = std::make_unique<WidgetSessionStateRuntime>(std::move(state));
    testData = std::make_unique<WidgetRuntimeTestDataFactory>(
        clock, [](QString) -> QCoro::Task<std::optional<QUrl>> { co_return std::nullopt; });
    // Created before the asset provider, which needs its address.
    site = std::make_unique<FakeWidgetWebSite>();
    assets = std::make_unique<HostedWidgetRendererAssetProvider>(site->bootstrapAddress(), diagnostic, clock);

    WidgetRuntimeCoreCollaborators collaborators;
    collaborators.alertQueue = alertQueue.get();
    collaborators.liveEvents = [this] {
        // The copy is taken before the hook runs. An event that the hook emits reaches liveEvents
        // but not the returned history, which lets a test place an event exactly between the
        // history read and live delivery.
        const QList<UnifiedEvent> current = liveEvents;
        if (onHistoryRead)
            onHistoryRead();
        return current;
    };
    collaborators.bus = &runtime->eventBus();
    collaborators.identityResolver = &runtime->identityResolver();
    collaborators.instances = instances.get();
    collaborators.messageModeration = &runtime->messageModerationController();
    collaborators.diagnostic = diagnostic;
    collaborators.pinnedMessages = &runtime->pinnedMessageController();
    collaborators.registry = &registry;
    collaborators.sessionState = sessionState.get();
    collaborators.testData = testData.get();
    collaborators.clock = &clock;
    core = std::make_unique<WidgetRuntimeCore>(std::move(collaborators));
    host = makeHost(LocalWidgetHostPorts{0, 1});
    awaitTask(host->start());
    ASSERT_TRUE(host->boundPort().has_value());
    // Known only once the host has started; connectRenderer uses it.
    port = *host->boundPort();
}

// Returns a host that is not started yet and shares the core, assets and media library with the
// fixture's own. TearDown stops just the one in the host member, so a test has to stop an extra
// one itself.
std::unique_ptr<LocalWidgetHost> WidgetEngineFixture::makeHost(LocalWidgetHostPorts ports)
{
    return std::make_unique<LocalWidgetHost>(QStringList{QStringLiteral("https://widgets.lumora.example")}, *instances,
                                             *mediaLibrary, [this](const QString &line) { log.append(line); }, *assets,
                                             *core, clock, ports);
}

void WidgetEngineFixture::TearDown()
{
    // GoogleTest runs TearDown even when SetUp stopped at an ASSERT, so each part may still be
    // null.
    if (host)
        awaitTask(host->stop());
    if (core)
        awaitTask(core->dispose());
    if (alertQueue)
        awaitTask(alertQueue->dispose());
    if (sessionState)
        awaitTask(sessionState->dispose());
    if (runtime)
        awaitTask(runtime->dispose());
    // What the disposes cut short ends here, inside this case: a database
    // round trip runs after the reads they left behind.
    if (database)
        awaitTask(database->select(QStringLiteral("SELECT 1")));
    // Nothing is destroyed until every dispose has finished. The order runs from user to used: the
    // host refers to the core, the core to the queue and session state, and those to the runtime.
    host.reset();
    core.reset();
    alertQueue.reset();
    sessionState.reset();
    runtime.reset();
    if (database)
        awaitTask(database->close());
}

// Writes the row directly, past the instance service, so a test can store settings, schema
// versions or themes as it likes. createdAt also serves as the update time. Without withKey the
// widget exists but has no access key from here.
void WidgetEngineFixture::addInstance(const QString &id, const QString &type, const QByteArray &settingsJson,
                                      int schemaVersion, const QByteArray &themeJson, qint64 createdAt, bool withKey)
{
    const QString sql = QStringLiteral(
        "INSERT INTO widget_instances (widget_id, widget_type, name, settings_json, settings_schema_version, "
        "theme_json, created_at_us, updated_at_us) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    awaitTask(database->execute(sql, {id, type, QStringLiteral("Widget ") + id, QString::fromUtf8(settingsJson),
                                      schemaVersion, QString::fromUtf8(themeJson), createdAt, createdAt}));
    if (withKey)
        awaitTask(keyStore->write(id, keyOf(id)));
}

// Pass false for expectWelcome when the hello should be refused; the client is then returned
// without waiting for an answer. A failed expectation is reported, but the client is still
// returned.
std::unique_ptr<RendererClient> WidgetEngineFixture::connectRenderer(const QString &id, bool expectWelcome)
{
    auto client = std::make_unique<RendererClient>(port);
    EXPECT_TRUE(client->waitConnected());
    client->sendHello(id, keyOf(id));
    if (expectWelcome) {
        EXPECT_TRUE(waitUntil([&] { return !client->framesOf(QStringLiteral("welcome")).isEmpty(); }));
    }
    return client;
}

// Waits until the event processor is idle, then lets Qt deliver what is already queued.
void WidgetEngineFixture::settle()
{
    awaitTask(runtime->eventProcessor().idle(), 60000);
    QCoreApplication::processEvents();
}

// Platforms other than TikTok use the Twitch connector; the event itself keeps the platform it was
// given.
ScriptedPlatformConnector &WidgetEngineFixture::connector(StreamPlatform platform)
{
    return platform == StreamPlatform::tiktok ? *tiktok : *twitch;
}

// Puts the event id into the raw data as well. It does not wait for processing, so call settle
// before checking results.
void WidgetEngineFixture::emitChat(StreamPlatform platform, const QString &eventId, const QString &text,
                                   const QString &userId, const QString &displayName)
{
    Json raw = Json::object();
    raw["id"] = eventId;
    connector(platform).emitEvent(NormalizedPlatformEvent(
        UnifiedEventType::chatMessage, platform, eventId, std::nullopt, UtcTime::fromMicros(1),
        PlatformUser(platform, userId, displayName, std::nullopt, {PlatformUserRole::viewer}),
        std::make_shared<ChatMessagePayload>(text), SharedJson(), SharedJson(std::move(raw))));
}

// Going live is processed first, then the session manager's pending writes are awaited, so the
// session is stored when this returns.
void WidgetEngineFixture::startSession(const QString &liveSessionId)
{
    tiktok->goLive(liveSessionId);
    settle();
    awaitTask(runtime->sessionManager().pendingWrites());
}

#include "moc_widget_engine_fixture.cpp"
