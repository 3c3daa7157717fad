/*
 * Takes a whole DesktopCoreController through creation, use, shutdown and restart against fake
 * services, a real database file and a clock the test moves by hand. A typical test seeds the
 * database or the account's files first, lets the fixture build the core, acts on it through its
 * facade or its runtime, and awaits shutdown() at the end. Routes, the failing step and the widget
 * port are fixture state that creation or the background services read, so they are set before
 * create(). Tests of what is kept build a second core on the same files once the first has shut
 * down and read the values back from it. The lifecycle tests also count database handles,
 * listening ports and pending timers, which must all be back to nothing afterwards.
 */
#include "desktop_core_fixture.h"
#include "support/test_file.h"

#include "app/runtime/desktop_core_moderation_target.h"
#include "app/runtime/revision_notifier.h"
#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/domain/widget_runtime_status.h"
#include "app/runtime/kick_runtime_controller.h"
#include "app/runtime/workspace_recovery_snapshot.h"
#include "app/runtime/workspace_recovery_store.h"
#include "core/common/lumora_exception.h"
#include "features/hotkeys/domain/global_hotkey_backend.h"
#include "core/events/application/event_processor.h"
#include "core/platform/application/platform_connection_manager.h"
#include "core/platform/domain/platform_connector.h"
#include "core/runtime/lumora_core_runtime.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"
#include "core/platform/domain/platform_connection.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/data/lumora_notes_store.h"
#include "support/fake_kick_api.h"
#include "support/fake_moderation_relay.h"
#include "support/fake_music_link_service.h"
#include "support/fake_youtube_api.h"
#include "support/test_events.h"
#include <QWebSocket>

#include <QUrlQuery>

namespace {

// Gives googletest a name for each creation step. Test names have to be unique and made of
// letters, digits and underscores, so toName() has to return such text for every step.
std::string stepName(DesktopCoreCreationStep step) { return toName(step).toStdString(); }

} // namespace

// The plain case the failure tests below vary: every step runs, the services start, and one
// shutdown gives everything back.
TEST_F(DesktopCoreTest, CreatesEveryStepInOrderAndShutsEverythingDown)
{
    std::unique_ptr<DesktopCoreController> core = create();
    ASSERT_NE(core, nullptr);
    // The expected list comes from the enum itself and not from a list kept here, so a step that
    // creation skips, repeats or reports in another order than enumValues() fails the comparison.
    const auto all = enumValues<DesktopCoreCreationStep>();
    EXPECT_EQ(steps, QList<DesktopCoreCreationStep>(all.begin(), all.end()));
    EXPECT_FALSE(core->statusMessage().has_value()) << core->statusMessage().value_or(QString()).toStdString();
    // Shows that the handle count sees the open database. Without this, the zero expected after
    // shutdown would prove nothing.
    EXPECT_GT(openDatabaseHandles(), 0);

    core->startBackgroundServices();
    // The host starts listening some time after startBackgroundServices() has returned, hence the
    // wait. Shutting down before it listens would leave the port check below with nothing to find.
    ASSERT_TRUE(waitUntil([&] { return widgetHostListens(*core); })) << "the loopback widget host is listening";

    int notifications = 0;
    QObject::connect(core.get(), &DesktopCoreFacade::changed, [&] { ++notifications; });
    awaitTask(core->shutdown());
    settle();
    EXPECT_TRUE(core->isShutDown());
    EXPECT_EQ(openDatabaseHandles(), 0) << "the database is closed";
    EXPECT_TRUE(portsOpenedInTheTest().isEmpty()) << "the loopback port is released: " << portsOpenedInTheTestText();
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no timer is left running";
    // Shutdown itself may notify, so the count is taken only once it has ended and settled. From
    // here on it must not move.
    const int before = notifications;
    awaitTask(core->shutdown());
    // Plays code that still holds the notifier and bumps it late: the value stays 0 and `changed`
    // is not emitted.
    core->ttsQueueRevision().bump();
    EXPECT_EQ(notifications, before) << "a second shutdown does nothing, and nothing notifies afterwards";
    EXPECT_EQ(core->ttsQueueRevision().value(), 0);
}

namespace {

// Whether the streamer copies a browser-source address during the run in which
// another program holds the first port of the widget range.
class DesktopCoreWidgetPortTest : public DesktopCoreTest, public testing::WithParamInterface<bool> {};

} // namespace

// The first run finds the first port taken and serves on the next one; the
// second finds it free. The addresses in the browser sources carry the
// first port, unless one was copied during the first run: the second run
// takes the port they carry.
TEST_P(DesktopCoreWidgetPortTest, TheNextStartTakesTheWidgetPortTheCopiedAddressesCarry)
{
    // Decides only whether the first run copies an address. Both rows push that run off the first
    // port, so any difference in the second run comes from the copy.
    const bool copied = GetParam();
    // Another program holds the first port of the range during the first run
    // only. (When a program on the machine took it since the fixture let it
    // go, that program plays the holder: the port is held either way.)
    auto holder = std::make_unique<QTcpServer>();
    holder->listen(QHostAddress::LocalHost, widgetPort);
    ASSERT_FALSE(portIsFree(widgetPort));
    // Held by this test until the host is to take it.
    auto next = std::make_unique<QTcpServer>();
    // The first run has to fall back to exactly this port. If it is busy the test can say nothing
    // about the core, so it is skipped and not failed.
    if (!next->listen(QHostAddress::LocalHost, widgetPort + 1))
        GTEST_SKIP() << "the port after the first one is in use";
    // One complete start and shutdown on the same account files. What the second run knows about
    // ports can therefore only come from what the first one stored.
    const auto runOnce = [this](bool copyAnAddress) {
        std::unique_ptr<DesktopCoreController> core = create();
        core->startBackgroundServices();
        EXPECT_TRUE(waitUntil([&] { return core->widgetRuntimeStatus().running; }));
        // Taken before an address is copied, so savedAddressPort is what this run found at its
        // start. The copy below clears that value in the live status, and a snapshot taken later
        // would lose it.
        const WidgetRuntimeStatus status = core->widgetRuntimeStatus();
        if (copyAnAddress) {
            WidgetManagementController &widgets = core->widgetManagement();
            // Created in the copying run only, so this address is the only one there is and no
            // other widget can keep the old port remembered.
            const WidgetInstance chat = awaitTask(widgets.create(QStringLiteral("Chat"), QStringLiteral("chat")));
            const QUrl address = awaitTask(widgets.browserSourceUrl(chat.id()));
            EXPECT_TRUE(address.toString().contains(QString::number(status.port))) << address.toString().toStdString();
            // The only widget's address now carries this run's port; the host
            // moves its remembered port once it has read which widgets exist.
            EXPECT_TRUE(waitUntil([&] { return !core->widgetRuntimeStatus().savedAddressPort.has_value(); }));
        }
        // The next run needs both the database and this run's port, so the shutdown has to be
        // complete before the lambda returns.
        awaitTask(core->shutdown());
        settle();
        return status;
    };
    // Let go at the last moment, which keeps the time short in which another program could take
    // the port.
    next.reset();
    const WidgetRuntimeStatus first = runOnce(copied);
    // Tells bad luck from a failure. If the host went elsewhere and the port is occupied, another
    // program has it and the test is skipped; if the host went elsewhere although the port is
    // free, the assertion below fails.
    if (first.port != widgetPort + 1 && !portIsFree(widgetPort + 1))
        GTEST_SKIP() << "another program took the port after the first one meanwhile";
    ASSERT_EQ(first.port, widgetPort + 1);
    EXPECT_EQ(first.savedAddressPort, widgetPort) << "the addresses saved before carry the first port";
    // With both ports free, the second run's choice shows which one it prefers and not merely
    // which one it could get.
    holder.reset();
    const WidgetRuntimeStatus second = runOnce(false);
    // If the first port were 5000, the first run would serve on 5001. With an address copied there
    // the second run has to return to 5001; with none copied it goes back to 5000, the port the
    // saved addresses still carry.
    const quint16 expected = copied ? widgetPort + 1 : widgetPort;
    if (second.port != expected && !portIsFree(expected))
        GTEST_SKIP() << "another program took port " << expected << " meanwhile";
    EXPECT_EQ(second.port, expected) << "the browser-source addresses reach the host";
    // Empty in both rows, because the host now serves on the very port the addresses carry.
    EXPECT_EQ(second.savedAddressPort, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Rows, DesktopCoreWidgetPortTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &portRow) {
                             return portRow.param ? "AnAddressCopiedOnTheNextPort" : "NoAddressCopied";
                         });

namespace {

// What the desktop told one browser-source page that said hello with a
// copied address: its first frame's type and error code, and the close.
struct WidgetPageAnswer {
    // Stays empty when the socket closes before any frame arrives, which is how a test recognises
    // a refusal without an error message.
    QString firstType;
    QString errorCode;
    // Stays 0 as long as no close has been seen, so a welcomed page returns 0 here.
    int closeCode = 0;
};

// A browser source's page coming back: a new runtime socket and its hello
// with the instance and key its pasted address carries.
WidgetPageAnswer sayHelloAsAPage(quint16 port, const QUrl &pasted)
{
    // The address carries `instance` and `key` after its '#', so the fragment is parsed as if it
    // were a query string. The port in the address is not used; the caller names the port to
    // connect to.
    const QUrlQuery fragment(pasted.fragment());
    QWebSocket socket;
    WidgetPageAnswer answer;
    bool closed = false;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString &text) {
        // Only the first frame counts. A later one would otherwise replace the welcome or the
        // error the caller asks about.
        if (!answer.firstType.isEmpty())
            return;
        const Json frame = parseJson(text.toUtf8());
        // The defaults let a frame without `type` or `code` pass as empty text. A frame without a
        // type also leaves firstType empty, so the next frame is then taken as the first.
        answer.firstType = QString::fromStdString(frame.value("type", std::string()));
        answer.errorCode = QString::fromStdString(frame.value("code", std::string()));
    });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [&] {
        closed = true;
        answer.closeCode = socket.closeCode();
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/widget-runtime").arg(port)));
    // Ends on a connection, on a close or on the timeout. Without an open connection no hello can
    // be sent, so the answer goes back as it stands.
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState || closed; }) || closed)
        return answer;
    // The values are percent-encoded in the address but plain text in the JSON, hence
    // FullyDecoded: an encoded character left in the key would make it a different key.
    socket.sendTextMessage(QString::fromUtf8(dumpJsonBytes(
        Json{{"type", "hello"},
             {"protocolVersion", 1},
             {"instanceId", toJsonString(fragment.queryItemValue(QStringLiteral("instance"), QUrl::FullyDecoded))},
             {"accessKey", toJsonString(fragment.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded))}})));
    // Waits on after an error frame, because the close that may follow it carries the code the
    // caller checks. The result is not needed: after a timeout the answer simply lacks the welcome
    // or the close code, and the caller's expectations fail.
    waitUntil([&] { return answer.firstType == QStringLiteral("welcome") || closed; });
    return answer;
}

} // namespace

// A widget deleted while its browser source was away (the scene hidden, the
// program closed): when the page comes back at a later start, it is refused
// for good, as a page connected at the deletion is, and is never told to
// come back for a key. The other widget's page is welcomed.
TEST_F(DesktopCoreTest, APageOfAWidgetDeletedWhileItWasAwayIsRefusedForGoodAtALaterStart)
{
    // Both addresses are declared outside the block because they must outlive the first core,
    // which is destroyed before the second one opens the same files.
    QUrl deletedAddress;
    QUrl keptAddress;
    {
        std::unique_ptr<DesktopCoreController> core = create();
        core->startBackgroundServices();
        ASSERT_TRUE(waitUntil([&] { return widgetHostListens(*core); }));
        WidgetManagementController &widgets = core->widgetManagement();
        // A listening host does not mean that the widgets are ready, so the test waits for both
        // before it creates any.
        ASSERT_TRUE(waitUntil([&] { return widgets.isInitialized(); }));
        const WidgetInstance chat = awaitTask(widgets.create(QStringLiteral("Chat"), QStringLiteral("chat")));
        const WidgetInstance alerts = awaitTask(widgets.create(QStringLiteral("Alerts"), QStringLiteral("alerts")));
        deletedAddress = awaitTask(widgets.browserSourceUrl(chat.id()));
        keptAddress = awaitTask(widgets.browserSourceUrl(alerts.id()));
        const quint16 port = static_cast<quint16>(core->widgetRuntimeStatus().port);
        // Shows that the address worked before the deletion, so the refusal later can only come
        // from the deletion. The socket is local to the helper, so the page is gone again when the
        // call returns.
        EXPECT_EQ(sayHelloAsAPage(port, deletedAddress).firstType, QStringLiteral("welcome"));
        // The page has gone away; then the widget is deleted.
        awaitTask(widgets.remove(chat.id()));
        awaitTask(core->shutdown());
    }
    settle();

    std::unique_ptr<DesktopCoreController> core = create();
    core->startBackgroundServices();
    ASSERT_TRUE(waitUntil([&] { return widgetHostListens(*core); }));
    // Read again, since this start may have chosen another port than the first. The helper
    // connects to this one whatever port the pasted address names.
    const quint16 port = static_cast<quint16>(core->widgetRuntimeStatus().port);
    // The expected answer is an empty type together with close code 4404: the host closes without
    // sending a frame first. An error frame would have put its type into firstType.
    const WidgetPageAnswer refused = sayHelloAsAPage(port, deletedAddress);
    EXPECT_TRUE(refused.firstType.isEmpty()) << "no key error: the widget is gone";
    EXPECT_EQ(refused.closeCode, 4404) << "final: the page stops trying";
    // An address from the earlier run still works for the widget that was kept, so the refusal
    // concerns the deleted widget and not old keys in general.
    EXPECT_EQ(sayHelloAsAPage(port, keptAddress).firstType, QStringLiteral("welcome"));
    awaitTask(core->shutdown());
}

namespace {

// A hotkey backend whose release fails: one failing step of the shutdown.
class StuckHotkeyBackend final : public GlobalHotkeyBackend {
public:
    // This and the next three calls succeed, so creation and normal use are unaffected and
    // dispose() is the one call that fails.
    QCoro::Task<void> initialize() override { co_return; }
    QCoro::Task<void> registerHotkey(LumoraHotkeyAction, LumoraHotkeyBinding, PressCallback) override { co_return; }
    QCoro::Task<void> unregisterHotkey(LumoraHotkeyAction) override { co_return; }
    QCoro::Task<void> resetRegistrations() override { co_return; }
    QCoro::Task<void> dispose() override
    {
        throw StateError(QStringLiteral("hotkeys are stuck"));
        // Never reached, yet it is what makes the function a coroutine. The exception is therefore
        // stored in the task and comes out where the task is awaited; without this line it would
        // leave the call itself.
        co_return;
    }
};

} // namespace

// Covers a shutdown in which one step throws: the caller gets that error, and the steps after it
// still release the database, the port and the timers.
TEST_F(DesktopCoreTest, AFailingShutdownStepIsReportedAndTheRestStillRuns)
{
    DesktopCoreEnvironment env = environment();
    // The environment is built and passed to create() by hand here, because the fixture's own
    // create() offers no way to put in this backend.
    env.hotkeyBackend = [] { return std::make_shared<StuckHotkeyBackend>(); };
    std::unique_ptr<DesktopCoreController> core =
        awaitTask(DesktopCoreController::create(std::move(env), auth, QStringLiteral("en")));
    core->startBackgroundServices();
    ASSERT_TRUE(waitUntil([&] { return widgetHostListens(*core); }));
    // Leaves a settings write in the queue when the shutdown begins. The second core below reads
    // the width back to prove that the failing step did not cost the write.
    core->setStreamNotesWidth(400);

    try {
        // The exception travels through the awaited task. FAIL() is reached only if shutdown()
        // swallows it, and an exception of another type would escape the catch and fail the test
        // as well.
        awaitTask(core->shutdown());
        FAIL() << "the failing step is not reported";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("hotkeys are stuck"));
    }
    settle();
    EXPECT_EQ(openDatabaseHandles(), 0) << "the database is closed after the failing step";
    EXPECT_TRUE(portsOpenedInTheTest().isEmpty()) << "the loopback port is released after the failing step: " << portsOpenedInTheTestText();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // It does not throw the first call's error again either; an exception here would end the test.
    awaitTask(core->shutdown()); // a second call does nothing

    // Built by the fixture without the stuck backend, so its shutdown has to succeed. That it
    // opens at all also shows that the failed shutdown left the account's files usable.
    std::unique_ptr<DesktopCoreController> reopened = create();
    EXPECT_DOUBLE_EQ(reopened->streamNotesWidth(), 400) << "the queued settings write was drained";
    awaitTask(reopened->shutdown());
}

namespace {

// The product service of a streamer who is live on YouTube: the channel is
// linked, its broadcast is live and the chat stream stays open; the
// moderation relay answers its long polls after 25 s on the clock.
void serveALiveYouTubeStream(FakeHttpServer &server, FakeModerationRelay &relay, const Clock &clock)
{
    // One hour before the clock's present time, and used in both broadcast answers below. Together
    // with the shared ids `b1` and `chat-1` it makes them describe one and the same live
    // broadcast.
    const QString started = (clock.now() - std::chrono::hours(1)).toIso8601();
    server.route("GET", FakeYouTubeApi::path(QStringLiteral("status")),
                 FakeResponse::json(200, Json{{"linked", true},
                                              {"youtubeChannelId", "UCstreamer"},
                                              {"displayName", "Streamer"},
                                              {"scopes", Json::array({"youtube.readonly"})},
                                              {"linkedAt", "2023-11-01T10:00:00Z"}}));
    server.route("GET", FakeYouTubeApi::path(QStringLiteral("broadcasts")),
                 FakeResponse::json(200, Json::array({FakeYouTubeApi::liveBroadcast("b1", "chat-1", started)})));
    server.route("GET", FakeYouTubeApi::path(QStringLiteral("broadcast-state")),
                 FakeResponse::json(200, Json{{"id", "b1"},
                                              {"lifeCycleStatus", "live"},
                                              {"liveChatId", "chat-1"},
                                              {"actualStartTime", started},
                                              {"viewerCount", 40},
                                              {"viewerCountAvailable", true}}));
    server.route("GET", FakeYouTubeApi::path(QStringLiteral("subscribers/recent")), FakeResponse::json(200, Json::array()));
    // The response stays open with no events in it, so the chat request is still in flight when
    // the account signs out.
    server.route("GET", FakeYouTubeApi::chatPath, FakeResponse::eventStream());
    // Whatever no route above matches goes to the relay, so one server plays both services. The
    // lambda keeps a reference, so `relay` has to live as long as the core can send requests.
    server.setFallback([&relay](const RecordedRequest &request) { return relay.answer(request); });
}

} // namespace

// Signing out takes the signed-in screen down at once, and with it the
// core, while YouTube is live, the relay polls and the chat stream is open:
// the core goes only once its shutdown has ended, and that shutdown still
// drains, closes and releases everything.
TEST_F(DesktopCoreTest, SigningOutWhileLiveDeletesTheCoreOnlyOnceItsShutdownHasEnded)
{
    FakeModerationRelay relay(&clock);
    // The relay's server opened its port after the fixture had noted which ports were listening.
    // Without this entry the port check at the end would blame the core for it.
    listeningAtStart.insert(relay.server().port()); // the relay's fake service, not the core's
    serveALiveYouTubeStream(server, relay, clock);
    const auto relayRequests = [this](const QByteArray &method, const char *path) {
        return server.requestsTo(method, FakeModerationRelay::relayPath(QString::fromLatin1(path)));
    };
    server.route("POST", QStringLiteral("/api/v1/auth/logout"), FakeResponse::empty(204));
    // Held as the facade, because release() takes the facade and the screen owns its core in the
    // same way.
    std::unique_ptr<DesktopCoreFacade> core = create();
    // Becomes null when the object is destroyed. After release() has taken the core this is the
    // only safe way to ask about it; `controller` must not be used from then on.
    const QPointer<DesktopCoreFacade> watched(core.get());
    auto &controller = static_cast<DesktopCoreController &>(*core);
    controller.startBackgroundServices();
    ASSERT_TRUE(waitUntil([&] { return widgetHostListens(controller); }));
    awaitTask(controller.connectPlatform(StreamPlatform::youtube));
    // This wait and the next make sure that both long-lived requests are open. If the account
    // signed out earlier, the shutdown would have no stream and no poll to end and the test would
    // prove little.
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo("GET", FakeYouTubeApi::chatPath).isEmpty(); }))
        << controller.statusMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !relayRequests("GET", "commands").isEmpty(); }))
        << "the relay's long poll is in flight";
    const std::optional<PlatformConnection> youtube = controller.connectionFor(StreamPlatform::youtube);
    ASSERT_TRUE(youtube && youtube->status() == PlatformConnectionStatus::connected);

    // The signed-in screen lets its core go as soon as the account is gone.
    QObject::connect(&auth, &AuthController::changed, &auth, [&] {
        // `changed` can be emitted more than once while signing out. The check on `core` lets the
        // first emission hand it over and makes later ones do nothing.
        if (auth.status() != AuthStatus::signedIn && core)
            DesktopCoreFacade::release(std::move(core));
    });
    awaitTask(auth.logout());
    // Only the ownership has moved at this point. The object may live on until its shutdown has
    // ended, which `watched` shows below.
    ASSERT_EQ(core, nullptr) << "the sign-out did not reach the screen";

    ASSERT_TRUE(waitUntil([&] { return watched.isNull(); })) << "the core was never deleted";
    // The database and the ports are checked before settle(), so they must already be released at
    // the moment the core is deleted. Checked after it, a core deleted too early could still pass.
    EXPECT_EQ(openDatabaseHandles(), 0) << "the database is closed";
    EXPECT_TRUE(portsOpenedInTheTest().isEmpty()) << "the loopback port is released: " << portsOpenedInTheTestText();
    settle();
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no timer is left running";
}

// Each case makes creation fail at one step, the parameter, so together they cover the unwinding
// from every point creation can reach.
class DesktopCoreUnwindTest : public DesktopCoreTest, public ::testing::WithParamInterface<DesktopCoreCreationStep> {};

// Another program takes the loopback port the fixture chose as soon as it is
// free again; what the core left listening is told by this process's own
// sockets, never by that port.
TEST_P(DesktopCoreUnwindTest, AFailureAtAnyStepReleasesEverythingBuiltBeforeIt)
{
    // On a busy machine another program may take the chosen port before the
    // holder does: then another port is chosen.
    std::optional<PortHeldByAnotherProcess> otherProgram;
    // Tries the fixture's port first and a fresh one on each of up to four further attempts. The
    // new port goes into widgetPort, so the core built below is given the same port that the other
    // process holds.
    for (int attempt = 0; attempt < 5 && !(otherProgram && otherProgram->isHolding()); ++attempt) {
        if (attempt > 0)
            widgetPort = freeLoopbackPort();
        otherProgram.emplace(widgetPort);
    }
    ASSERT_TRUE(otherProgram->isHolding());
    // From here on creation throws "injected failure" when it comes to this step. The setting
    // stays until it is reset further down.
    failAt = GetParam();
    try {
        std::unique_ptr<DesktopCoreController> core = create();
        FAIL() << "creation went through a failing step";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("injected failure"));
    }
    settle();
    // The last step recorded is the one that failed, so creation did not go on to a later one.
    EXPECT_EQ(steps.last(), GetParam());
    EXPECT_EQ(openDatabaseHandles(), 0) << "the database is closed";
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no timer is left running";
    // The held port does not appear here, because only sockets of this process are counted.
    EXPECT_TRUE(portsOpenedInTheTest().isEmpty()) << "no socket is left listening: " << portsOpenedInTheTestText();

    // The account can be built again on the same files.
    failAt.reset();
    // The other process still holds the widget port, so creation must not depend on getting it. A
    // lock or handle left over from the failed attempt would show up here as a second failure.
    std::unique_ptr<DesktopCoreController> again = create();
    awaitTask(again->shutdown());
}

// The cases come from the enum, so a new creation step gets its unwind test without a change here.
INSTANTIATE_TEST_SUITE_P(Steps, DesktopCoreUnwindTest, ::testing::ValuesIn(enumValues<DesktopCoreCreationStep>()),
                         [](const ::testing::TestParamInfo<DesktopCoreCreationStep> &row) {
                             return stepName(row.param);
                         });

TEST_F(DesktopCoreTest, AStoredBlacklistWordThatNoLongerParsesIsSkippedAndReported)
{
    {
        std::unique_ptr<LumoraDatabase> database = awaitTask(LumoraDatabase::openAt(databasePath()));
        // Plain SQL puts both rows in just as they are. When the core loads the list, `spoiler`
        // parses and `***` does not.
        awaitTask(database->execute(QStringLiteral("INSERT INTO blacklist_words (word, updated_at_us) "
                                                   "VALUES ('spoiler', 0), ('***', 0)")));
        awaitTask(database->close());
    }
    std::unique_ptr<DesktopCoreController> core = create();
    // One bad word costs neither the good word nor the start. The bad one appears in the status
    // message, so the streamer can tell which it was.
    EXPECT_EQ(core->blacklistWords(), QStringList{QStringLiteral("spoiler")});
    ASSERT_TRUE(core->statusMessage().has_value());
    EXPECT_TRUE(core->statusMessage()->contains(QStringLiteral("***"))) << core->statusMessage()->toStdString();
    awaitTask(core->shutdown());
}

TEST_F(DesktopCoreTest, ThePlatformRuntimeControllersReportFailuresOnTheStatusLine)
{
    std::unique_ptr<DesktopCoreController> core = create();
    // No Kick route is set up in this test, so the connection cannot come about. The failure has
    // to end up as a status message: an exception out of awaitTask() would fail the test here.
    awaitTask(core->kickRuntime().connect());
    ASSERT_TRUE(core->statusMessage().has_value());
    // A failed attempt must clear the busy flag as a successful one does, or the controller would
    // look as if it were still connecting.
    EXPECT_FALSE(core->kickRuntime().busy());
    core->clearStatusMessage();
    EXPECT_FALSE(core->statusMessage().has_value());
    awaitTask(core->shutdown());
}

// A viewer's chat link that the service refuses never reaches the queue; the
// streamer reads why on the status line instead of the request vanishing.
TEST_F(DesktopCoreTest, AChatLinkTheResolverRefusesIsToldOnTheStatusLine)
{
    // The service's text has spaces at both ends on purpose. The expected status line shows that
    // they are trimmed before the text is joined to the core's own sentence.
    server.route("POST", QString::fromLatin1(FakeMusicLinkService::path), [](const RecordedRequest &) {
        return FakeResponse::json(422, Json{{"message", "  This VK track cannot be played.  "}});
    });
    std::unique_ptr<DesktopCoreController> core = create();
    PlatformConnector &twitch = core->runtime().connectionManager().connectorFor(StreamPlatform::twitch);
    // Emitting the connector's own signal sends the message into the runtime as if the platform
    // had delivered it, so no Twitch connection is needed.
    Q_EMIT twitch.eventEmitted(test_events::chat(StreamPlatform::twitch, QStringLiteral("m1"),
                                                 QStringLiteral("!play https://vk.com/audio-2001_5001"), std::nullopt,
                                                 QStringLiteral("ann"), clock.now()));
    // The link is resolved by a request that ends later, hence the wait. Its result is ignored
    // because the comparison below fails anyway if no message came.
    waitUntil([&core] { return core->statusMessage().has_value(); });
    EXPECT_EQ(core->statusMessage(), QStringLiteral("A song request link could not be added: This VK track cannot be played."));
    EXPECT_TRUE(core->musicLinkRequestController()->requests().isEmpty());
    awaitTask(core->shutdown());
}

TEST_F(DesktopCoreTest, TheLiveListKeepsTheNewest300AdmittedEvents)
{
    std::unique_ptr<DesktopCoreController> core = create();
    EventProcessor &processor = core->runtime().eventProcessor();
    // With 305 events and room for 300, the first five drop out: `debug-0` to `debug-4` are gone,
    // and the list runs from `debug-5` to `debug-304`.
    for (int i = 0; i < 305; ++i) {
        const NormalizedPlatformEvent chat = test_events::chat(StreamPlatform::twitch, QStringLiteral("debug-%1").arg(i),
                                                               QStringLiteral("hello %1").arg(i));
        // The event is rebuilt field by field only to add the `lumoraDebug` mark as its raw data;
        // everything else is taken over from the chat event.
        const NormalizedPlatformEvent debug(chat.type(), chat.platform(), chat.platformEventId(),
                                            chat.platformLiveSessionId(), chat.occurredAt(), chat.user(), chat.payload(),
                                            SharedJson(Json{{"lumoraDebug", true}}));
        // Ephemeral processing puts the event into the live list without storing it, which is why
        // the request for older events below finds nothing.
        awaitTask(processor.processEphemeral(debug));
    }
    const QList<UnifiedEvent> events = core->events();
    ASSERT_EQ(events.size(), 300);
    EXPECT_EQ(events.last().platformEventId(), QStringLiteral("debug-304"));
    // The list runs from oldest to newest, so trimming takes events from the front and the order
    // by sequence has to survive it.
    EXPECT_TRUE(std::is_sorted(events.begin(), events.end(), [](const UnifiedEvent &a, const UnifiedEvent &b) {
        return a.sequence() < b.sequence();
    }));
    EXPECT_TRUE(awaitTask(core->olderLiveEvents(events.first().sequence())).isEmpty())
        << "nothing is projected, so nothing is paged";
    awaitTask(core->shutdown());
}

// Plays an earlier run by writing its session and its recovery snapshot straight into the
// database, then lets a new core find them.
TEST_F(DesktopCoreTest, TheWorkspaceComesBackAfterARestartAndItsPlatformsReconnect)
{
    const QString sessionId = QStringLiteral("session-1");
    {
        std::unique_ptr<LumoraDatabase> database = awaitTask(LumoraDatabase::openAt(databasePath()));
        SqliteSessionRepository sessions(*database, clock);
        awaitTask(sessions.upsert(LumoraSession(sessionId, clock.now(), clock.now())));
        WorkspaceRecoveryStore recovery(*database, clock);
        // The snapshot refers to the session only by its id, so it has to be the id of the row
        // written just before.
        awaitTask(recovery.write(WorkspaceRecoverySnapshot(sessionId, {StreamPlatform::kick}, true)));
        awaitTask(database->close());
    }
    // Kick is linked; connecting it opens its event feed.
    server.route("GET", QStringLiteral("/api/v1/platforms/kick/status"),
                 FakeResponse::json(200, FakeKickApi::linkedStatus()));
    std::unique_ptr<DesktopCoreController> core = create();
    // Checked straight after create() and without a wait: restoring the session is part of
    // creation, while reconnecting its platforms is only expected once the background services
    // have been started.
    ASSERT_TRUE(core->workspaceSession().has_value());
    EXPECT_EQ(core->workspaceSession()->sessionId(), sessionId);
    EXPECT_TRUE(core->canClearWorkspace());

    core->startBackgroundServices();
    // A request to the event feed is proof enough of the reconnection. Nobody asks for Kick to be
    // connected in this test, so it can only come from the restored snapshot.
    ASSERT_TRUE(waitUntil(
        [&] { return server.requestCount("GET", QStringLiteral("/api/v1/platforms/kick/events")) > 0; }))
        << "the restored workspace's Kick opens its event feed again";
    awaitTask(core->shutdown());
}

TEST_F(DesktopCoreTest, HistoryReadsTheSessionsStoredEventsByTypeAndPage)
{
    const QString sessionId = QStringLiteral("session-h");
    {
        std::unique_ptr<LumoraDatabase> database = awaitTask(LumoraDatabase::openAt(databasePath()));
        SqliteSessionRepository sessions(*database, clock);
        awaitTask(sessions.upsert(LumoraSession(sessionId, clock.now(), clock.now())));
        awaitTask(database->close());
    }
    std::unique_ptr<DesktopCoreController> core = create();
    EventRepository &events = core->runtime().eventRepository();
    // Appended straight to the repository, so the test picks the sequence numbers itself: 1 to
    // 130, one for each event. The page limits below can be worked out from that.
    for (int i = 1; i <= 130; ++i) {
        const NormalizedPlatformEvent chat = test_events::chat(StreamPlatform::kick, QStringLiteral("h-%1").arg(i),
                                                               QStringLiteral("line %1").arg(i));
        awaitTask(events.append(UnifiedEvent(QStringLiteral("event-h-%1").arg(i), 1, chat.type(), chat.platform(),
                                             chat.platformEventId(), std::nullopt, sessionId, chat.occurredAt(),
                                             chat.occurredAt(), i, chat.user(), chat.payload(), EventPolicyDecision())));
    }
    // Without a starting point the newest page is read: 100 of the 130 events, so it begins at 130
    // - 100 + 1 = 31. Within the page the order is oldest first.
    const QList<UnifiedEvent> newest = awaitTask(core->historyEvents(sessionId, {UnifiedEventType::chatMessage}));
    ASSERT_EQ(newest.size(), 100);
    EXPECT_EQ(newest.first().sequence(), 31);
    EXPECT_EQ(newest.last().sequence(), 130);
    // The given sequence is an exclusive upper limit. Everything before 31 leaves 1 to 30, which
    // makes 30 events; if 31 were read again there would be 31.
    const QList<UnifiedEvent> older =
        awaitTask(core->historyEvents(sessionId, {UnifiedEventType::chatMessage}, newest.first().sequence()));
    EXPECT_EQ(older.size(), 30);
    // The session has chat messages only, so asking for follows gives an empty list and not an
    // error.
    EXPECT_TRUE(awaitTask(core->historyEvents(sessionId, {UnifiedEventType::follow})).isEmpty());
    EXPECT_EQ(awaitTask(core->historyEvents(sessionId, {})).size(), 100) << "no type restriction reads every type";
    awaitTask(core->shutdown());
}

TEST_F(DesktopCoreTest, LayoutMembersClampStoreAndMovePanels)
{
    std::unique_ptr<DesktopCoreController> core = create();
    RevisionNotifier &revision = core->workspaceSettingsRevisionNotifier();
    struct WidthRow {
        // One width report: the width passed in, the width expected afterwards, and by how much
        // the revision goes up.
        double report;
        double stored;
        int revisions;
    };
    core->setStreamRankingsWidth(300);
    // Taken after the width is set to 300, so the rows start from a known width and the revision
    // spent on setting it is not counted.
    const int start = revision.value();
    int expected = start;
    // The rows build on one another. From 300, a report of 300.05 is too small a change and is
    // dropped; 300.1 is then measured against the stored 300, not against the last report, and is
    // kept. 1000 is limited to 720 and 10 to 248. NaN leaves the width at 248, so nothing is
    // stored and no revision is spent.
    for (const WidthRow &row : {WidthRow{300.05, 300, 0}, WidthRow{300.1, 300.1, 1}, WidthRow{1000, 720, 1},
                                WidthRow{10, 248, 1}, WidthRow{std::nan(""), 248, 0}}) {
        SCOPED_TRACE(row.report);
        core->setStreamRankingsWidth(row.report);
        expected += row.revisions;
        EXPECT_DOUBLE_EQ(core->streamRankingsWidth(), row.stored);
        EXPECT_EQ(revision.value(), expected);
    }

    core->setStreamLeftColumnTopHeight(80);
    EXPECT_EQ(core->streamLeftColumnTopHeight(), std::optional<double>(80)) << "the first height is always stored";

    EXPECT_FALSE(core->canConfigureTikTokPanels());
    // The choice can be set while no TikTok is there, but the panel still does not appear: what is
    // shown depends on the platform as well as on the setting.
    core->setShowTopLikersPanel(true);
    EXPECT_FALSE(core->shouldShowTopLikersPanel()) << "TikTok panels need TikTok";
    core->setShowTopLikersPanel(false);
    // The settings remember that the streamer has made a choice, even though the panel was off the
    // whole time and ends up off again.
    EXPECT_TRUE(core->chatBehaviorSettings().tiktokPanelVisibilityConfigured());

    using P = StreamWorkspacePanel;
    // `above` puts the moved panel directly before the target, so events comes to stand just ahead
    // of topLikers.
    core->moveStreamWorkspacePanel(P::events, P::topLikers, StreamPanelDropZone::above);
    EXPECT_EQ(core->streamWorkspacePanelOrder(), (StreamPanelOrder{P::events, P::topLikers, P::liveViewers, P::topDonators}));
    // `swap` exchanges the two panels and leaves the others in place: topLikers and liveViewers
    // change positions two and three, while events stays first and topDonators last.
    core->moveStreamWorkspacePanel(P::topLikers, P::liveViewers, StreamPanelDropZone::swap);
    EXPECT_EQ(core->streamWorkspacePanelOrder(), (StreamPanelOrder{P::events, P::liveViewers, P::topLikers, P::topDonators}));
    awaitTask(core->shutdown());

    // Everything queued was written before the database closed.
    std::unique_ptr<DesktopCoreController> reopened = create();
    EXPECT_EQ(reopened->streamWorkspacePanelOrder(),
              (StreamPanelOrder{P::events, P::liveViewers, P::topLikers, P::topDonators}));
    // 248 is what the last rows above left behind, so it was the final width that reached the
    // database and not one of those in between.
    EXPECT_DOUBLE_EQ(reopened->streamRankingsWidth(), 248);
    awaitTask(reopened->shutdown());
}

TEST_F(DesktopCoreTest, DemoDataReplacesTheLiveViewUntilCleared)
{
    std::unique_ptr<DesktopCoreController> core = create();
    // The later checks are relative to this value: loading adds exactly one revision and clearing
    // one more.
    const int revision = core->demoDataRevision().value();
    awaitTask(core->loadDemoData());
    ASSERT_NE(core->demoData(), nullptr);
    EXPECT_EQ(core->events().size(), 25);
    EXPECT_EQ(core->connections().size(), 3);
    EXPECT_EQ(core->tiktokLiveViewers().size(), 5);
    EXPECT_EQ(core->importantMessagesForWorkspace().size(), 2);
    // While demo data is shown there is no session behind it, so nothing may offer to clear a
    // workspace. Speech and summaries read as off for the same time.
    EXPECT_FALSE(core->workspaceSession().has_value());
    EXPECT_FALSE(core->canClearWorkspace());
    EXPECT_FALSE(core->ttsSnapshot().enabled);
    EXPECT_FALSE(core->summaryEnabled());
    EXPECT_EQ(core->demoDataRevision().value(), revision + 1);

    core->clearDemoData();
    EXPECT_EQ(core->demoData(), nullptr);
    // This core never received a live event, so an empty list shows that the 25 demo events stood
    // in for the live ones and were not added to them.
    EXPECT_TRUE(core->events().isEmpty());
    EXPECT_EQ(core->demoDataRevision().value(), revision + 2);
    awaitTask(core->shutdown());
}

// What a moderator's command is decided on: who made a marker (only a
// moderator's marker names one) and what a message is now.
TEST_F(DesktopCoreTest, TheRelayTargetTellsAMarkersModeratorAndAMessagesDisposition)
{
    // Markers are tied to a session, so one is stored before the core is created, and both markers
    // below name it.
    const QString sessionId = QStringLiteral("session-1");
    {
        std::unique_ptr<LumoraDatabase> database = awaitTask(LumoraDatabase::openAt(databasePath()));
        SqliteSessionRepository sessions(*database, clock);
        awaitTask(sessions.upsert(LumoraSession(sessionId, clock.now(), clock.now())));
        awaitTask(database->close());
    }
    std::unique_ptr<DesktopCoreController> controller = create();
    DesktopCoreModerationTarget target(*controller);
    // No author is passed, which makes it the streamer's own marker. The one after it differs only
    // in its author, the moderator `mod-7`.
    const StreamMarker streamers =
        awaitTask(controller->createStreamMarker(std::chrono::seconds(0), clock.now(), std::nullopt, sessionId));
    const StreamMarker moderators = awaitTask(controller->createStreamMarker(
        std::chrono::seconds(0), clock.now(), std::nullopt, sessionId,
        StreamMarkerAuthor(StreamMarkerAuthorRole::moderator, QStringLiteral("Zoe"), QStringLiteral("mod-7"))));

    const std::optional<ModerationCommandMarker> byStreamer = awaitTask(target.findStreamMarker(streamers.markerId()));
    ASSERT_TRUE(byStreamer);
    // The missing id is what marks the streamer's marker: the relay target has no other field here
    // that tells the two kinds apart.
    EXPECT_FALSE(byStreamer->createdByModeratorUserId);
    const std::optional<ModerationCommandMarker> byModerator =
        awaitTask(target.findStreamMarker(moderators.markerId()));
    ASSERT_TRUE(byModerator);
    EXPECT_EQ(byModerator->createdByModeratorUserId, std::optional<QString>(QStringLiteral("mod-7")));
    // An id that was never moderated, even one no event has, counts as visible and is not an
    // error.
    EXPECT_EQ(target.messageDispositionFor(QStringLiteral("never-moderated")), MessageModerationDisposition::visible);

    // Unlike an ephemeral event this one comes back with the id the core gave it. Moderation works
    // with that id and not with the platform's `m-1`.
    const UnifiedEvent stored = awaitTask(controller->runtime().eventProcessor().process(
        test_events::chat(StreamPlatform::twitch, QStringLiteral("m-1"), QStringLiteral("hi"))));
    const QString eventId = stored.eventId();
    awaitTask(controller->hideMessage(eventId));
    EXPECT_EQ(target.messageDispositionFor(eventId), MessageModerationDisposition::hidden);
    // A message has one disposition at a time. Marking it as a spoiler replaces `hidden`, so the
    // last command decides.
    awaitTask(controller->markMessageAsSpoiler(eventId));
    EXPECT_EQ(target.messageDispositionFor(eventId), MessageModerationDisposition::spoiler);
    awaitTask(controller->shutdown());
}

// Revealing a spoiler redraws the screens at once (their row shows the
// text); a reveal that changes nothing redraws nothing.
TEST_F(DesktopCoreTest, RevealingASpoilerTellsTheScreensOnce)
{
    std::unique_ptr<DesktopCoreController> controller = create();
    const UnifiedEvent stored = awaitTask(controller->runtime().eventProcessor().process(
        test_events::chat(StreamPlatform::twitch, QStringLiteral("m-1"), QStringLiteral("the boss dies"))));
    const QString eventId = stored.eventId();
    int notified = 0;
    QObject::connect(controller.get(), &DesktopCoreController::changed, [&notified] { ++notified; });

    // Revealing applies to spoilers only. On a visible message the call is accepted but changes
    // nothing, so it must not notify.
    controller->revealSpoilerForStreamer(eventId);
    EXPECT_EQ(notified, 0) << "a visible message has nothing to reveal";
    awaitTask(controller->markMessageAsSpoiler(eventId));
    // Marking the message may notify by itself, so the count starts again and sees the reveal
    // alone.
    notified = 0;
    controller->revealSpoilerForStreamer(eventId);
    EXPECT_EQ(notified, 1);
    // `stored` is the copy from before the message was marked. It still gives the right answer, so
    // the reveal is kept in the core under the event's id and not in the event.
    EXPECT_TRUE(controller->isSpoilerRevealedForStreamer(stored));
    controller->revealSpoilerForStreamer(eventId);
    EXPECT_EQ(notified, 1) << "revealed already";
    awaitTask(controller->shutdown());
}

TEST_F(DesktopCoreTest, TheShellReachesNotesAndMarkersThroughTheFacade)
{
    const QString sessionId = QStringLiteral("session-1");
    {
        std::unique_ptr<LumoraDatabase> database = awaitTask(LumoraDatabase::openAt(databasePath()));
        SqliteSessionRepository sessions(*database, clock);
        awaitTask(sessions.upsert(LumoraSession(sessionId, clock.now(), clock.now())));
        awaitTask(database->close());
    }
    std::unique_ptr<DesktopCoreController> controller = create();
    // The calls below go through the facade type, as the shell makes them. The controller itself
    // is used only for what the facade is compared with and for the hotkey and the shutdown.
    DesktopCoreFacade &core = *controller;
    EXPECT_EQ(core.notesController(), &controller->notes());

    // Without a live session the hotkey only reports it.
    controller->requestQuickStreamMarker();
    EXPECT_FALSE(core.quickStreamMarkerRequest().has_value());
    EXPECT_EQ(controller->statusMessage(),
              std::optional<QString>(QStringLiteral("Start or connect to a live stream before adding a marker.")));

    const UtcTime captured = clock.now();
    // The offset counts from the moment of capture: -4 s puts the mark four seconds before
    // `captured`. The spaces around " Goal " are trimmed before it is stored.
    const StreamMarker made =
        awaitTask(core.createStreamMarker(std::chrono::seconds(-4), captured, QStringLiteral(" Goal "), sessionId));
    EXPECT_EQ(made.markedAt(), captured - std::chrono::seconds(4));
    EXPECT_EQ(made.description(), std::optional<QString>(QStringLiteral("Goal")));
    // The new offset also counts from the moment of capture and not from the old mark. From -4 s,
    // an offset of 6 s gives `captured` + 6 s; counted from the old mark it would be + 2 s.
    const StreamMarker moved = awaitTask(core.updateStreamMarker(std::chrono::seconds(6), std::nullopt, made));
    EXPECT_EQ(moved.capturedAt(), captured);
    // Read back from storage to show that the update changed the existing marker and did not add a
    // second one.
    QList<StreamMarker> stored = awaitTask(core.streamMarkersForSession(sessionId));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].markedAt(), captured + std::chrono::seconds(6));
    awaitTask(core.deleteStreamMarker(stored[0]));
    EXPECT_TRUE(awaitTask(core.streamMarkersForSession(sessionId)).isEmpty());
    awaitTask(controller->shutdown());
}

namespace {

struct NotesAtStartCase {
    const char *name;
    const char *notes;  // the notes file's text, nullptr: no file
    const char *backup; // the ".bak" file's text, nullptr: no file
    const char *told;   // the status message's key, nullptr: none
    qsizetype loaded;
};

// googletest finds this by argument-dependent lookup and prints the case's name. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const NotesAtStartCase &c, std::ostream *out) { *out << c.name; }

class DesktopCoreNotesAtStartTest : public DesktopCoreTest, public ::testing::WithParamInterface<NotesAtStartCase> {};

constexpr const char *oneStoredNote =
    R"([{"id":"1-0","title":"kept","body":"","createdAt":"2025-03-04T21:05:09.123","updatedAt":"2025-03-04T21:05:09.123"}])";

} // namespace

// The account's runtime starts whatever its notes files hold; an unreadable
// one is moved aside and the streamer is told.
TEST_P(DesktopCoreNotesAtStartTest, TheAccountStartsAndTheStreamerIsToldAboutAnUnreadableNotesFile)
{
    const NotesAtStartCase &c = GetParam();
    // Built only to ask for the two paths, so the files land where the core's own store for
    // account `u1` looks for them. No note is read or written through it.
    const LumoraNotesStore notesStore(QStringLiteral("u1"), data.path());
    for (const auto &[path, text] : {std::pair{notesStore.filePath(), c.notes}, std::pair{notesStore.backupPath(), c.backup}}) {
        // A null text means that the file does not exist, which is not the same case as an empty
        // file.
        if (!text)
            continue;
        // Closed by its destructor at the end of each round, so the contents are on disk before
        // the core reads them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    std::unique_ptr<DesktopCoreController> controller = create();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->notes().notes().size(), c.loaded);
    // Cases without a message expect an empty optional, so a start that says anything about good
    // or absent files fails too.
    EXPECT_EQ(controller->statusMessage(),
              c.told ? std::optional<QString>(QString::fromLatin1(c.told)) : std::optional<QString>());
    awaitTask(controller->shutdown());
}

// A missing file alone is normal and is not mentioned. The backup is used only when the notes file
// cannot be read, as with "{}", which is no list: one note comes back and the streamer is told
// that the copy is older. If neither gives notes, the account starts with none and the message
// says that a file was set aside.
INSTANTIATE_TEST_SUITE_P(
    Files, DesktopCoreNotesAtStartTest,
    ::testing::Values(NotesAtStartCase{"none", nullptr, nullptr, nullptr, 0},
                      NotesAtStartCase{"readable", oneStoredNote, nullptr, nullptr, 1},
                      NotesAtStartCase{"missing_with_unreadable_backup", nullptr, "[broken", "ui.notesFileSetAside", 0},
                      NotesAtStartCase{"unreadable_with_readable_backup", "{}", oneStoredNote,
                                       "ui.notesOlderCopyLoaded", 1},
                      NotesAtStartCase{"both_unreadable", "[1]", "\xff\xfe", "ui.notesFileSetAside", 0}),
    [](const ::testing::TestParamInfo<NotesAtStartCase> &testCase) { return std::string(testCase.param.name); });

namespace {

// The settings message with the names it was given.
class SettingsNamesTranslator final : public Translator {
public:
    // Adds the `{files}` placeholder to this one message, so the file names become part of the
    // text the test can take apart. Every other key comes back unchanged.
    QString text(const QString &key) const override
    {
        return key == QStringLiteral("ui.settingsFilesSetAside") ? key + QStringLiteral(": {files}") : key;
    }
};

struct DamagedSettingsCase {
    const char *name;
    QStringList files; // the account's settings files written damaged
    QByteArray bytes;
    QStringList fromProcess; // set aside by the process before the account started
};

void PrintTo(const DamagedSettingsCase &c, std::ostream *out) { *out << c.name; }

class DesktopCoreDamagedSettingsTest : public DesktopCoreTest,
                                       public ::testing::WithParamInterface<DamagedSettingsCase> {};

} // namespace

// A damaged settings file never keeps the account from starting: it starts
// on that file's defaults, the damaged file is kept under a name of its own,
// and the streamer is told once which files were kept where.
TEST_P(DesktopCoreDamagedSettingsTest, TheAccountStartsOnDefaultsAndTheStreamerIsToldWhereTheFilesWereKept)
{
    // The damaged files are written before the core is created, because the settings are read
    // while it is being built.
    const DamagedSettingsCase &c = GetParam();
    const QDir folder(data.path());
    for (const QString &file : c.files)
        writeTestFile(folder.filePath(file), c.bytes);
    SettingsNamesTranslator names;
    DesktopCoreEnvironment env = environment();
    // The environment takes a plain pointer and does not own the translator. `names` is declared
    // before the controller and so outlives it.
    env.translator = &names;
    // These are only names handed on by the process, with no file behind them here. The core has
    // to put them into the same message as the files it sets aside itself.
    env.settingsSetAside = c.fromProcess;
    std::unique_ptr<DesktopCoreController> controller =
        awaitTask(DesktopCoreController::create(std::move(env), auth, QStringLiteral("en")));
    ASSERT_NE(controller, nullptr);

    QStringList expected = c.fromProcess;
    for (const QString &file : c.files) {
        // The ending after `.unreadable-` is not known in advance, so the copy is found by
        // pattern. There must be exactly one, with its bytes unchanged, so that nothing the
        // streamer might want back is lost.
        const QStringList kept = folder.entryList({file + QStringLiteral(".unreadable-*")});
        ASSERT_EQ(kept.size(), 1) << file.toStdString();
        EXPECT_EQ(readTestFile(folder.filePath(kept.first())), c.bytes);
        expected << kept.first();
    }
    ASSERT_TRUE(controller->statusMessage());
    const QString told = *controller->statusMessage();
    EXPECT_TRUE(told.startsWith(QStringLiteral("ui.settingsFilesSetAside: "))) << told.toStdString();
    // Takes what follows the first ": " and splits it, so "ui.settingsFilesSetAside: a, b" gives a
    // and b. Both lists are sorted because the order in which the files are named is not part of
    // the promise.
    QStringList named = told.section(QStringLiteral(": "), 1).split(QStringLiteral(", "));
    named.sort();
    expected.sort();
    EXPECT_EQ(named, expected);
    awaitTask(controller->shutdown());

    // Told once: the next start finds the files it wrote since, or none.
    std::unique_ptr<DesktopCoreController> again = create();
    EXPECT_FALSE(again->statusMessage()) << again->statusMessage().value_or(QString()).toStdString();
    awaitTask(again->shutdown());
}

// The rows damage files in different ways: JSON cut off in the middle, valid JSON of the wrong
// shape, and bytes that are no text. The last needs its length of 3 spelled out, because a
// QByteArray made from the bare literal would stop before the zero byte. The final row damages
// nothing and only passes on a name from the process.
INSTANTIATE_TEST_SUITE_P(
    Files, DesktopCoreDamagedSettingsTest,
    ::testing::Values(
        DamagedSettingsCase{"speechProvider", {QStringLiteral("tts_provider_preferences.json")}, "{\"provider\":", {}},
        DamagedSettingsCase{"musicRequests", {QStringLiteral("music_request_settings.json")}, "[1,2,3]", {}},
        DamagedSettingsCase{"songRequestQueues",
                            {QStringLiteral("spotify_song_requests.json"), QStringLiteral("music_link_requests.json")},
                            "{\"requests\": [", {}},
        DamagedSettingsCase{"both", {QStringLiteral("tts_provider_preferences.json"), QStringLiteral("music_request_settings.json")},
                            QByteArray("\xff\xfe\x00", 3), {}},
        DamagedSettingsCase{"windowFromTheProcess", {}, {},
                            {QStringLiteral("desktop_window_preferences.json.unreadable-20261218-050000")}}),
    [](const ::testing::TestParamInfo<DamagedSettingsCase> &testCase) { return std::string(testCase.param.name); });

// A failure that repeats with every chat message (a full disk) is told, and
// logged, once a minute on the clock, not once a message.
TEST_F(DesktopCoreTest, ARepeatingCoreErrorIsToldOnceAMinute)
{
    std::unique_ptr<DesktopCoreController> core = create();
    // The same error is reported each time, with equal source, platform and text, so every later
    // report is a repeat of the first.
    const CoreRuntimeError full(CoreRuntimeErrorSource::eventProcessing, StreamPlatform::youtube,
                                std::make_exception_ptr(StateError(QStringLiteral("database or disk is full"))));
    DesktopCoreController::reportCoreError(*core, full);
    EXPECT_EQ(core->statusMessage(), std::optional<QString>(QStringLiteral("YouTube: database or disk is full")));
    // With the line cleared, any message found later must come from a new report and cannot be the
    // first one still standing.
    core->clearStatusMessage();
    // 200 reports at steps of 100 ms bring the clock to 20 s after the first report, and none of
    // them may be shown.
    for (int i = 0; i < 200; ++i) {
        clock.advance(std::chrono::milliseconds(100));
        DesktopCoreController::reportCoreError(*core, full);
    }
    EXPECT_FALSE(core->statusMessage()) << "told once, not once a message";
    // 20 s and 39.9 s make 59.9 s since the error was told, just short of the minute.
    clock.advance(std::chrono::seconds(39) + std::chrono::milliseconds(900));
    DesktopCoreController::reportCoreError(*core, full);
    EXPECT_FALSE(core->statusMessage()) << "still within the minute";
    // Now it is exactly 60 s, and the limit itself already counts as over. The reports held back
    // in between have not started the minute anew, or the one at 59.9 s would keep this one quiet.
    clock.advance(std::chrono::milliseconds(100));
    DesktopCoreController::reportCoreError(*core, full);
    EXPECT_TRUE(core->statusMessage()) << "a minute after it was last told";
    awaitTask(core->shutdown());
}
