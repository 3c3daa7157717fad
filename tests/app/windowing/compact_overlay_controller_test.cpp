#include "app/windowing/compact_overlay_controller.h"

#include "app/windowing/compact_overlay_launch_protocol.h"
#include "app/windowing/compact_overlay_line_reader.h"
#include "app/windowing/compact_overlay_snapshot.h"
#include "app/windowing/secondary_window_service.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "fake_desktop_platform.h"
#include "core/common/async_write_queue.h"
#include "core/common/file_saves.h"
#include "core/common/json_preference_file.h"
#include "support/await_task.h"
#include "support/fake_stream_workspace_facade.h"
#include "support/virtual_clock.h"
#include "support/without_permission_override.h"
#include "ui/localization/lumora_localization.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Opens fake windows and remembers the arguments each was started with.
class FakeSecondaryWindows final : public SecondaryWindowService {
public:
    QCoro::Task<ManagedWindow *> createWindow(QStringList arguments) override
    {
        // Recorded before the refusal check, so a refused launch counts too: one refused and two
        // opened windows give three launches.
        launches.append(arguments);
        if (refuse)
            co_return nullptr;
        // The fake owns its windows and hands out raw pointers. They stay valid when the vector
        // grows and after the controller is done with a window, which lets tests read closedState
        // afterwards.
        windows.push_back(std::make_unique<FakeManagedWindow>());
        co_return windows.back().get();
    }
    QString lastToken() const
    {
        // Needs at least one recorded launch, because last() on an empty list is invalid. An
        // argument that does not decode gives a default Decoded, so the caller's check fails
        // rather than the decoding.
        return CompactOverlayLaunchProtocol::decode(launches.last().value(0)).value_or(CompactOverlayLaunchProtocol::Decoded()).token;
    }
    int lastPort() const { return CompactOverlayLaunchProtocol::decode(launches.last().value(0)).value_or(CompactOverlayLaunchProtocol::Decoded()).port; }

    // While true, createWindow() yields nullptr, which the controller must treat as having no
    // window to open.
    bool refuse = false;
    QList<QStringList> launches;
    std::vector<std::unique_ptr<FakeManagedWindow>> windows;
};

// The overlay window's end of the link, scripted.
class ScriptedOverlay {
public:
    // Connects and sends the hello before returning. The controller's replies arrive later through
    // the event loop, so callers wait for them.
    ScriptedOverlay(int port, const QString &token)
    {
        // Hooked up before connecting so that no early line is missed. One read may hold several
        // lines or part of one; the reader turns what has arrived into whole lines, and their
        // order is kept in received. The lambda holds this, so the object must stay where it was
        // built.
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] {
            for (const QString &line : reader.feed(socket.readAll()))
                received.append(parseJson(line));
        });
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 30'000));
        send(Json{{"type", "hello"}, {"token", token}});
    }
    void send(const Json &message)
    {
        socket.write(compactOverlayLine(message));
        // Hands the bytes to the system now instead of leaving them until the event loop next
        // runs.
        socket.flush();
    }
    QStringList types() const
    {
        QStringList list;
        for (const Json &message : received)
            list.append(jsonStringValue(message["type"]));
        return list;
    }
    // Picks the snapshots out of the mixed messages, so an index here is not an index into
    // received: in the usual opening of snapshot, show, show, snapshot, the second snapshot is
    // received[3].
    QList<CompactOverlaySnapshot> snapshots() const
    {
        QList<CompactOverlaySnapshot> list;
        for (const Json &message : received)
            if (jsonStringValue(message["type"]) == QStringLiteral("snapshot"))
                list.append(CompactOverlaySnapshot::fromJson(message["snapshot"]));
        return list;
    }
    // Counts all messages since connecting, not new ones, and accepts more than asked for. To wait
    // for something new, a test notes received.size() first and adds to it.
    bool waitForCount(qsizetype count) { return waitUntil([&] { return received.size() >= count; }, 30'000); }

    QTcpSocket socket;
    CompactOverlayLineReader reader{1 << 22};
    QList<Json> received;
};

// Member order matters: directory comes before localization, which takes its path, and the
// controller comes after the clock, core and windows it is given, so it is destroyed before them.
class CompactOverlayControllerTest : public ::testing::Test {
protected:
    CompactOverlayControllerTest()
    {
        localization.initialize();
        // One chat message is enough to show that core state reaches a snapshot; the first test
        // looks for its text.
        core.liveEvents = {UnifiedEvent(QStringLiteral("event-1"), 1, UnifiedEventType::chatMessage,
                                        StreamPlatform::kick, std::nullopt, std::nullopt, QStringLiteral("s1"),
                                        clock.now(), clock.now(), 1,
                                        PlatformUser(StreamPlatform::kick, QStringLiteral("k1"), QStringLiteral("Kai")),
                                        std::make_shared<ChatMessagePayload>(QStringLiteral("hello overlay")),
                                        EventPolicyDecision{}, SharedJson(Json::object()))};
    }

    // Separate from the constructor so that a test can first put preferences on disk or set up a
    // FileSaves. The changed signal is connected after creation, so changes counts only what
    // follows.
    void make(FileSaves *saves = nullptr)
    {
        overlay = awaitTask(CompactOverlayController::create(core, localization, clock, directory.path(), &windows, saves));
        QObject::connect(overlay.get(), &CompactOverlayController::changed, [this] { ++changes; });
    }

    // show() with the overlay's hello arriving while the controller waits for it.
    void showConnected()
    {
        // The task runs until its first real wait. The fake window service never suspends, so the
        // launch is already recorded when this call returns, and show() is left waiting for the
        // hello.
        QCoro::Task<void> showing = overlay->show();
        ASSERT_FALSE(windows.launches.isEmpty());
        peer = std::make_unique<ScriptedOverlay>(windows.lastPort(), windows.lastToken());
        ASSERT_TRUE(waitUntil([&] { return overlay->isConnected(); }, 30'000));
        // show() looks at the connection at intervals of the virtual clock, so the connected peer
        // goes unnoticed until one poll interval has passed. Without this step the await below
        // would not finish.
        clock.advance(CompactOverlayController::helloPoll);
        awaitTask(std::move(showing));
    }

    CompactOverlayPreferences storedPreferences()
    {
        // A new store reads the directory afresh, so this gives what was really written and not
        // what the controller holds.
        return awaitTask(CompactOverlayPreferencesStore(directory.path()).read());
    }

    QTemporaryDir directory;
    LumoraLocalization localization{directory.path(), QStringLiteral("en")};
    VirtualClock clock;
    FakeStreamWorkspaceFacade core;
    FakeSecondaryWindows windows;
    std::unique_ptr<CompactOverlayController> overlay;
    std::unique_ptr<ScriptedOverlay> peer;
    int changes = 0;
};

} // namespace

TEST_F(CompactOverlayControllerTest, ShowOpensAWindowWithAOneTimeTokenAndStartsInEditMode)
{
    // Written before make() because the controller loads its preferences while it is created.
    // Starting from locked makes the later unlock visible as a change.
    awaitTask(CompactOverlayPreferencesStore(directory.path()).write(CompactOverlayPreferences().copyWith({.locked = true})));
    make();
    ASSERT_TRUE(overlay->preferences().locked);
    showConnected();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->hasWindow());
    EXPECT_FALSE(overlay->lastError());
    EXPECT_FALSE(storedPreferences().locked) << "a new overlay opens unlocked";
    ASSERT_EQ(windows.launches.size(), 1);
    ASSERT_EQ(windows.launches[0].size(), 1);
    EXPECT_TRUE(windows.launches[0][0].startsWith(QStringLiteral("lumora_compact_overlay|")));
    EXPECT_EQ(windows.lastToken().size(), 22);

    // On the hello: a snapshot, then what the overlay should be; then show's own.
    ASSERT_TRUE(peer->waitForCount(4));
    EXPECT_EQ(peer->types().mid(0, 4), (QStringList{"snapshot", "show", "show", "snapshot"}));
    const QList<CompactOverlaySnapshot> snapshots = peer->snapshots();
    // Generations rise by one per snapshot on this link: 1 for the reply to the hello, 2 for the
    // one show() sends itself.
    EXPECT_EQ(snapshots[0].generation, 1);
    EXPECT_EQ(snapshots[1].generation, 2);
    ASSERT_EQ(snapshots[0].messages.size(), 1);
    EXPECT_EQ(snapshots[0].messages[0].text, QStringLiteral("hello overlay"));
    // Already unlocked in the very first snapshot, so show() changes the preference before the
    // overlay connects and the overlay never sees the old value.
    EXPECT_FALSE(snapshots[0].preferences.locked);

    // Hide and show again use the same window.
    awaitTask(overlay->hide());
    awaitTask(overlay->show());
    // Four opening messages plus hide, show and snapshot make seven. Nothing is polled here, since
    // the overlay is still connected and show() has no hello to wait for.
    ASSERT_TRUE(peer->waitForCount(7));
    EXPECT_EQ(peer->types().mid(4, 3), (QStringList{"hide", "show", "snapshot"}));
    EXPECT_EQ(windows.launches.size(), 1);
}

// Checks that pushes are delayed until the core has been quiet for pushDelay, with each further
// change starting that delay again.
TEST_F(CompactOverlayControllerTest, ABurstOfCoreChangesGivesOneSnapshotAfterTheLast)
{
    make();
    showConnected();
    ASSERT_TRUE(peer->waitForCount(4));
    const qsizetype before = peer->snapshots().size();
    // The changes span 1000 ms of virtual time at 10 ms steps. The step has to stay below
    // pushDelay, or a snapshot would rightly go out between two changes.
    for (int i = 0; i < 100; ++i) {
        core.notify();
        clock.advance(10ms);
    }
    // The loop ended 10 ms after the last change, so this brings the quiet time to pushDelay minus
    // 1 ms: 10 + (pushDelay - 10 - 1). The single millisecond further down then reaches the delay
    // exactly.
    clock.advance(CompactOverlayController::pushDelay - 10ms - 1ms);
    // The result is ignored on purpose: this gives an unwanted snapshot time to cross the socket,
    // so that the check after it means something.
    waitUntil([&] { return peer->snapshots().size() > before; }, 200);
    EXPECT_EQ(peer->snapshots().size(), before) << "nothing while the core keeps changing";
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return peer->snapshots().size() == before + 1; }, 30'000));
    // Ample time for a second delayed push, had one of the hundred changes left its own timer
    // behind.
    clock.advance(1s);
    waitUntil([&] { return peer->snapshots().size() > before + 1; }, 200);
    EXPECT_EQ(peer->snapshots().size(), before + 1);
}

TEST_F(CompactOverlayControllerTest, SettersClampStoreNotifyAndPush)
{
    make();
    showConnected();
    ASSERT_TRUE(peer->waitForCount(4));
    const int changesBefore = changes;
    // 50 lies above the upper bound and is stored as 30. Memory, disk, the signal and the peer
    // must agree on the clamped value, and the signal fires once for the call.
    awaitTask(overlay->setMaxMessages(50));
    EXPECT_EQ(overlay->preferences().maxMessages, 30);
    EXPECT_EQ(storedPreferences().maxMessages, 30);
    EXPECT_EQ(changes, changesBefore + 1);
    ASSERT_TRUE(peer->waitForCount(5));
    EXPECT_EQ(peer->snapshots().last().preferences.maxMessages, 30);

    // Each row pairs a call with the value expected after clamping: 0 event rows become 1, a
    // content opacity of 0.1 becomes 0.25, a font scale of 0.5 becomes 0.75, while a background
    // opacity of 0.5 is in range and stays. These fractions are exact in binary, so comparing with
    // == holds after the trip through JSON.
    const struct {
        const char *name;
        std::function<QCoro::Task<void>()> set;
        std::function<bool(const CompactOverlayPreferences &)> stored;
    } setters[] = {
        {"chat", [&] { return overlay->setShowChat(false); }, [](const auto &p) { return !p.showChat; }},
        {"counters", [&] { return overlay->setShowCounters(false); }, [](const auto &p) { return !p.showCounters; }},
        {"events", [&] { return overlay->setShowEvents(false); }, [](const auto &p) { return !p.showEvents; }},
        {"events rows", [&] { return overlay->setMaxEvents(0); }, [](const auto &p) { return p.maxEvents == 1; }},
        {"content", [&] { return overlay->setContentOpacity(0.1); }, [](const auto &p) { return p.contentOpacity == 0.25; }},
        {"background", [&] { return overlay->setBackgroundOpacity(0.5); }, [](const auto &p) { return p.backgroundOpacity == 0.5; }},
        {"font", [&] { return overlay->setFontScale(0.5); }, [](const auto &p) { return p.fontScale == 0.75; }},
    };
    for (const auto &setter : setters) {
        SCOPED_TRACE(setter.name);
        // Taken before the call so that the wait below is for this row's snapshot and not one left
        // from the row before.
        const qsizetype sent = peer->received.size();
        awaitTask(setter.set());
        EXPECT_TRUE(setter.stored(overlay->preferences()));
        EXPECT_TRUE(setter.stored(storedPreferences()));
        ASSERT_TRUE(peer->waitForCount(sent + 1));
        EXPECT_TRUE(setter.stored(peer->snapshots().last().preferences));
    }

    // Locking: the snapshot with the new value first, then the message.
    qsizetype sent = peer->received.size();
    awaitTask(overlay->setLocked(true));
    ASSERT_TRUE(peer->waitForCount(sent + 2));
    EXPECT_TRUE(peer->snapshots().last().preferences.locked);
    EXPECT_EQ(peer->received.last(), (Json{{"type", "setLocked"}, {"locked", true}}));
    // The same value again: nothing written, nothing sent.
    QFile::remove(CompactOverlayPreferencesStore(directory.path()).filePath());
    // With the file just removed, any write would bring it back, so its absence at the end shows
    // that nothing was stored.
    sent = peer->received.size();
    awaitTask(overlay->setLocked(true));
    waitUntil([&] { return peer->received.size() > sent; }, 200);
    EXPECT_EQ(peer->received.size(), sent);
    EXPECT_FALSE(QFile::exists(CompactOverlayPreferencesStore(directory.path()).filePath()));
}

TEST_F(CompactOverlayControllerTest, CarriesOutTheOverlaysRequests)
{
    make();
    showConnected();
    ASSERT_TRUE(peer->waitForCount(4));
    // The first request carries a string where a boolean belongs. The link has to survive it,
    // because the valid request follows on the same connection.
    peer->send(Json{{"type", "requestLocked"}, {"locked", "yes"}});
    peer->send(Json{{"type", "requestLocked"}, {"locked", true}});
    ASSERT_TRUE(waitUntil([&] { return overlay->preferences().locked; }, 30'000));
    peer->send(Json{{"type", "requestHide"}});
    ASSERT_TRUE(waitUntil([&] { return !overlay->isVisible(); }, 30'000));
    ASSERT_TRUE(waitUntil([&] { return peer->types().contains(QStringLiteral("hide")); }, 30'000));
    // Counted only after "hide" has arrived, so the next message can only be the answer to
    // "ready". A hidden overlay still gets its snapshot.
    const qsizetype sent = peer->received.size();
    peer->send(Json{{"type", "ready"}});
    ASSERT_TRUE(peer->waitForCount(sent + 1));
    EXPECT_EQ(peer->types().last(), QStringLiteral("snapshot"));
    EXPECT_TRUE(overlay->hasWindow()) << "hiding keeps the window open and connected";
    EXPECT_TRUE(overlay->isConnected());
}

// Covers show() giving up: the window is closed, the error is kept, and a hello that comes
// afterwards is still accepted with the same token.
TEST_F(CompactOverlayControllerTest, AWindowWhoseSurfaceNeverConnectsIsClosedAndALateHelloStillCounts)
{
    make();
    QCoro::Task<void> showing = overlay->show();
    // The last look at the connection comes after the wait that passes the deadline.
    clock.advance(CompactOverlayController::helloTimeout - 1ms);
    EXPECT_TRUE(overlay->hasWindow());
    clock.advance(CompactOverlayController::helloPoll);
    awaitTask(std::move(showing));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->hasWindow());
    ASSERT_TRUE(overlay->lastError());
    EXPECT_TRUE(overlay->lastError()->startsWith(QStringLiteral("Could not open Compact Overlay: ")));
    EXPECT_TRUE(overlay->lastError()->contains(QStringLiteral("did not connect")));
    ASSERT_EQ(windows.windows.size(), 1u);
    EXPECT_TRUE(windows.windows[0]->closedState);
    // The controller must have lifted the close protection as well, otherwise a real window could
    // refuse the close.
    EXPECT_FALSE(windows.windows[0]->preventClose);

    // The token stays valid until the next window: the late overlay is told to hide.
    peer = std::make_unique<ScriptedOverlay>(windows.lastPort(), windows.lastToken());
    ASSERT_TRUE(peer->waitForCount(2));
    EXPECT_EQ(peer->types(), (QStringList{"snapshot", "hide"}));
    EXPECT_TRUE(overlay->isConnected());
    // A successful hello clears the error left by the timeout, although the overlay stays hidden.
    EXPECT_FALSE(overlay->lastError());
}

TEST_F(CompactOverlayControllerTest, ReportsAMissingWindowServiceAndAnUnexpectedDisconnect)
{
    make();
    windows.refuse = true;
    // Can be awaited directly without moving the clock: with no window there is no hello to wait
    // for.
    awaitTask(overlay->show());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(overlay->lastError(), QStringLiteral("Could not open Compact Overlay: ") +
                                        QString::fromLatin1(CompactOverlayController::noWindowsText));

    windows.refuse = false;
    showConnected();
    EXPECT_FALSE(overlay->lastError());
    // Drops the connection at once, with no message beforehand, which is how an overlay process
    // that dies looks to the controller.
    peer->socket.abort();
    ASSERT_TRUE(waitUntil([&] { return !overlay->isConnected(); }, 30'000));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->hasWindow());
    EXPECT_EQ(overlay->lastError(), QStringLiteral("Compact Overlay disconnected unexpectedly."));

    // The next show starts a fresh window with a new token on the same port.
    const QString firstToken = windows.lastToken();
    const int port = windows.lastPort();
    showConnected();
    // Three launches: the refused one, the one cut off and this one. The port is unchanged because
    // the listener outlives a lost connection; only the token is renewed.
    EXPECT_EQ(windows.launches.size(), 3);
    EXPECT_NE(windows.lastToken(), firstToken);
    EXPECT_EQ(windows.lastPort(), port);
}

TEST_F(CompactOverlayControllerTest, ResettingThePlacementOpensTheOverlayFirst)
{
    make();
    // Does by hand what showConnected() does, because here the call left waiting for the hello is
    // the reset itself. The reset message can go out only once that inner show has a connection.
    QCoro::Task<void> resetting = overlay->resetWindowPlacement();
    peer = std::make_unique<ScriptedOverlay>(windows.lastPort(), windows.lastToken());
    ASSERT_TRUE(waitUntil([&] { return overlay->isConnected(); }, 30'000));
    clock.advance(CompactOverlayController::helloPoll);
    awaitTask(std::move(resetting));
    ASSERT_TRUE(waitUntil([&] { return peer->types().contains(QStringLiteral("resetPlacement")); }, 30'000));
    EXPECT_TRUE(overlay->isVisible());
}

TEST_F(CompactOverlayControllerTest, ShutdownRunsOnceAndEndsEverything)
{
    make();
    showConnected();
    ASSERT_TRUE(peer->waitForCount(4));
    QCoro::Task<void> first = overlay->shutdown();
    QCoro::Task<void> second = overlay->shutdown();
    // The second call is awaited first, while the clock stands still, so it must return without
    // sitting through the grace period. The first call is the one that carries out the shutdown.
    awaitTask(std::move(second));
    ASSERT_TRUE(waitUntil([&] { return peer->types().contains(QStringLiteral("shutdown")); }, 30'000));
    EXPECT_FALSE(windows.windows[0]->closedState) << "the overlay gets a moment to save and close itself";
    // Ends the grace period. Only now does the controller close the window and the socket, even
    // though the overlay did not close itself.
    clock.advance(CompactOverlayController::shutdownGrace);
    awaitTask(std::move(first));
    EXPECT_TRUE(windows.windows[0]->closedState);
    EXPECT_FALSE(overlay->isConnected());
    EXPECT_FALSE(overlay->hasWindow());
    ASSERT_TRUE(waitUntil([&] { return peer->socket.state() == QAbstractSocket::UnconnectedState; }, 30'000));
    EXPECT_EQ(peer->types().count(QStringLiteral("shutdown")), 1);

    // Taken after the shutdown so that its own signals do not count. What follows must have no
    // effect: no window, no signal, no changed preference.
    const int changesBefore = changes;
    awaitTask(overlay->show());
    awaitTask(overlay->hide());
    awaitTask(overlay->setShowChat(false));
    core.notify();
    clock.advance(1s);
    EXPECT_EQ(changes, changesBefore);
    EXPECT_EQ(windows.launches.size(), 1);
    EXPECT_TRUE(overlay->preferences().showChat);
}

// The overlay hears the interface language before its first state, and
// every change at once with a snapshot worded in it; the same code twice
// sends nothing.
TEST_F(CompactOverlayControllerTest, NamesTheInterfaceLanguageOnConnectingAndOnEveryChange)
{
    make();
    // Set with no overlay connected, so the controller has to keep the code and send it when the
    // hello arrives. That is why five opening messages are awaited here instead of four.
    overlay->setInterfaceLanguage(QStringLiteral("ru"));
    EXPECT_EQ(overlay->interfaceLanguage(), QStringLiteral("ru"));
    showConnected();
    ASSERT_TRUE(peer->waitForCount(5));
    EXPECT_EQ(peer->types().mid(0, 2), (QStringList{"setLanguage", "snapshot"}));
    EXPECT_EQ(peer->received[0], (Json{{"type", "setLanguage"}, {"languageCode", "ru"}}));

    const qsizetype before = peer->received.size();
    // Of these three calls only the last sends anything. The clock is not moved, so the snapshot
    // that goes with the new language cannot be waiting for pushDelay.
    overlay->setInterfaceLanguage(QStringLiteral("ru"));
    overlay->setInterfaceLanguage(QString());
    overlay->setInterfaceLanguage(QStringLiteral("ja"));
    ASSERT_TRUE(peer->waitForCount(before + 2));
    waitUntil([&] { return peer->received.size() > before + 2; }, 200);
    EXPECT_EQ(peer->received.size(), before + 2) << "one change, one message and its snapshot";
    EXPECT_EQ(peer->received[before], (Json{{"type", "setLanguage"}, {"languageCode", "ja"}}));
    EXPECT_EQ(jsonStringValue(peer->received[before + 1]["type"]), QStringLiteral("snapshot"));
}

// Whether the main window shows one of its dialogs reaches the overlay at
// once, and a new overlay hears it before it is told to show; the same word
// twice sends nothing.
TEST_F(CompactOverlayControllerTest, NamesADialogOfTheMainWindowBeforeTheOverlayShows)
{
    make();
    overlay->setDialogShown(true);
    showConnected();
    ASSERT_TRUE(peer->waitForCount(3));
    EXPECT_EQ(peer->types().mid(0, 3), (QStringList{"setDialogShown", "snapshot", "show"}));
    EXPECT_EQ(peer->received[0], (Json{{"type", "setDialogShown"}, {"shown", true}}));

    ASSERT_TRUE(peer->waitForCount(5)); // show's own "show" and snapshot
    const qsizetype before = peer->received.size();
    // true repeats the current state, the first false is a change and the second repeats it, which
    // leaves one message. Unlike a language change, it brings no snapshot.
    overlay->setDialogShown(true);
    overlay->setDialogShown(false);
    overlay->setDialogShown(false);
    ASSERT_TRUE(peer->waitForCount(before + 1));
    waitUntil([&] { return peer->received.size() > before + 1; }, 200);
    ASSERT_EQ(peer->received.size(), before + 1);
    EXPECT_EQ(peer->received[before], (Json{{"type", "setDialogShown"}, {"shown", false}}));
    EXPECT_TRUE(overlay->isVisible()) << "the overlay is still wanted";
}

// The main window put anew in the stacking ("Always on top" switched): a
// shown overlay is told to raise itself; a hidden one or none is not.
TEST_F(CompactOverlayControllerTest, TellsAShownOverlayToRaiseItselfAboveTheMainWindow)
{
    make();
    overlay->keepAboveMainWindow(); // no overlay yet
    showConnected();
    ASSERT_TRUE(peer->waitForCount(4)); // the hello's snapshot and "show", show's own
    ASSERT_TRUE(waitUntil([&] { return peer->types().count(QStringLiteral("show")) == 2; }, 30'000));
    qsizetype before = peer->received.size();
    // The opening messages must have arrived before the count is taken, or one of them would be
    // mistaken for the raise.
    overlay->keepAboveMainWindow();
    ASSERT_TRUE(peer->waitForCount(before + 1));
    EXPECT_EQ(peer->received[before], (Json{{"type", "raise"}}));

    awaitTask(overlay->hide());
    overlay->keepAboveMainWindow();
    // The snapshot from this call serves as a marker. Messages arrive in the order sent, so once
    // it is here, a raise sent for the hidden overlay would be here too.
    awaitTask(overlay->setShowChat(true)); // a state after it
    before = peer->received.size();
    ASSERT_TRUE(waitUntil([&] { return peer->types().endsWith(QStringLiteral("snapshot")); }, 30'000));
    EXPECT_EQ(peer->types().mid(peer->types().lastIndexOf(QStringLiteral("raise")) + 1),
              (QStringList{"hide", "snapshot"}))
        << "a hidden overlay is not told";
    // One in total also shows that the call made before any overlay existed was not kept and sent
    // on later.
    EXPECT_EQ(peer->types().count(QStringLiteral("raise")), 1);
}

// The overlay window's own refused save (its placement) is told where the
// main window tells its own, once per word of the overlay; anything else
// the overlay sends under that name tells nothing.
TEST_F(CompactOverlayControllerTest, ASaveTheOverlayWindowSaysWasRefusedIsToldAsTheMainWindowsOwn)
{
    FileSaves saves(clock);
    QStringList told;
    saves.setTell([&told](const QString &text) { told << text; });
    make(&saves);
    showConnected();
    const std::string refused = "Could not write compact_overlay_window_placement.json: No space left on device";
    // A number and a missing text come first. Since the first text told must be the real refusal,
    // these two have told nothing.
    peer->send(Json{{"type", "saveRefused"}, {"text", 42}});
    peer->send(Json{{"type", "saveRefused"}});
    peer->send(Json{{"type", "saveRefused"}, {"text", refused}});
    peer->send(Json{{"type", "saveRefused"}, {"text", std::string(5000, 'x')}});
    ASSERT_TRUE(waitUntil([&] { return told.size() == 2; }, 30'000)) << told.join(u" | ").toStdString();
    EXPECT_EQ(told.first(), QString::fromStdString(refused));
    EXPECT_EQ(told.last().size(), CompactOverlayController::maxToldSaveFailureLength) << "a long text is cut";
    // The callback refers to told, which is destroyed before saves, so it is removed while the
    // list still exists.
    saves.setTell({});
}

// The overlay ends with files its disk still refuses: they wait with the
// main window's own, for its warning at exit; a name that is a path or no
// name at all adds nothing.
TEST_F(CompactOverlayControllerTest, FilesTheOverlayEndsWithStillRefusedWaitWithTheMainWindowsOwn)
{
    FileSaves saves(clock);
    make(&saves);
    showConnected();
    peer->send(Json{{"type", "savesNotKept"}, {"files", "compact_overlay_window_placement.json"}});
    // Only the last of the six entries is a plain file name. The others are a parent path, a
    // number, an empty name, an absolute path and a name with a leading dot, and none of them may
    // reach the waiting list.
    peer->send(Json{{"type", "savesNotKept"},
                    {"files", Json::array({"../ui_preferences.json", 7, "", "/tmp/x.json", ".hidden",
                                           "compact_overlay_window_placement.json"})}});
    ASSERT_TRUE(waitUntil([&] { return !saves.waiting().isEmpty(); }, 30'000));
    EXPECT_EQ(saves.waiting(), QStringList{QStringLiteral("compact_overlay_window_placement.json")});
}

// The overlay's files are kept apart from the main window's: a name its
// list drops is the overlay's file written, never a main-window file of the
// same name. That file stays waiting (named at exit), and its refused state,
// held after its owner went, is still tried and gets onto disk once there is
// room. Why the overlay's disk refused each file comes with the list.
TEST_F(CompactOverlayControllerTest, ANameTheOverlayDropsLeavesTheMainWindowsFileOfThatNameWaiting)
{
    // The refusal below comes from directory permissions. Where the account may write in spite of
    // them, as root can, it would never happen, so the check is handed to the helper.
    if (overridesFilePermissions())
        return expectThisTestPassesWithoutPermissionOverride();
    FileSaves saves(clock);
    QTemporaryDir folder;
    const QString data = folder.path();
    const QString name = QStringLiteral("ui_preferences.json");
    // Read and enter but not write: no file can be created in the folder, so the write is refused
    // as notPermitted.
    ASSERT_TRUE(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));
    {
        // The owner goes with its change refused: the saves hold its writer.
        JsonPreferenceFile appearance([data] { return data; }, name, &saves);
        QCoro::Task<void> writing = appearance.write(Json{{"themeMode", "dark"}});
        ASSERT_TRUE(waitUntil([&] { return saves.waiting().contains(name); }, 30'000));
        Q_UNUSED(writing);
    }
    make(&saves);
    showConnected();
    peer->send(Json{{"type", "savesNotKept"},
                    {"files", Json::array({"ui_preferences.json", "compact_overlay_window_placement.json"})},
                    {"refusals", Json{{"compact_overlay_window_placement.json", "noSpace"}}}});
    // The overlay names two files and the main window already waits with one of them. The shared
    // name is listed once, so the total is two and not three.
    ASSERT_TRUE(waitUntil([&] { return saves.waiting().size() == 2; }, 30'000));
    const QList<FileSaves::NotKept> both = saves.notKept();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].fileName, QStringLiteral("compact_overlay_window_placement.json"));
    EXPECT_EQ(both[0].refusal, FileSaveRefusal::noSpace);
    EXPECT_EQ(both[1].refusal, FileSaveRefusal::notPermitted) << "the main window's own refusal";

    // An empty list withdraws both of the overlay's names. Only the main window's own claim on
    // ui_preferences.json is left.
    peer->send(Json{{"type", "savesNotKept"}, {"files", Json::array()}});
    ASSERT_TRUE(waitUntil([&] { return saves.waiting().size() < 2; }, 30'000));
    EXPECT_EQ(saves.waiting(), QStringList{name});

    ASSERT_TRUE(QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The held writer tries again on the virtual clock, so making the folder writable is not
    // enough until the retry interval has passed.
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    EXPECT_TRUE(waitUntil([&] { return saves.waiting().isEmpty(); }, 30'000)) << "the held writer still tries";
    QFile written(QDir(data).filePath(name));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(parseJson(written.readAll()).value("themeMode", ""), "dark");
}

// Each list the overlay sends replaces the one held: an overlay that ended
// with its placement refused, then a new overlay (after a sign-out and
// sign-in) that wrote it, leaves nothing named at exit; the main window's
// own waiting files stay.
TEST_F(CompactOverlayControllerTest, ALaterOverlaysListReplacesTheFilesAnEarlierOneEndedWith)
{
    FileSaves saves(clock);
    // Marks a main-window file as waiting without a real failed write, which is all this test
    // needs to see that the overlay's lists leave it alone.
    saves.refused(QStringLiteral("ui_preferences.json"));
    make(&saves);
    showConnected();
    peer->send(Json{{"type", "savesNotKept"}, {"files", Json::array({"compact_overlay_window_placement.json"})}});
    ASSERT_TRUE(waitUntil([&] { return saves.waiting().size() == 2; }, 30'000));
    peer->socket.abort();
    ASSERT_TRUE(waitUntil([&] { return !overlay->isConnected(); }, 30'000));

    showConnected();
    // The new overlay reports nothing refused. This has to replace the list of the overlay that
    // was cut off, taking the count from two back to one.
    peer->send(Json{{"type", "savesNotKept"}, {"files", Json::array()}});
    EXPECT_TRUE(waitUntil([&] { return saves.waiting().size() == 1; }, 30'000));
    EXPECT_EQ(saves.waiting(), QStringList{QStringLiteral("ui_preferences.json")});
}
