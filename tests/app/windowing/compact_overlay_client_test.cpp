/*
 * Runs a real CompactOverlayClient over a loopback TCP link against a scripted main window, with
 * the desktop window, the displays and the clock replaced by fakes. Commands go in as JSON lines,
 * and the tests then look at the fake window's state and at the messages the client sent back.
 * Timers move only when a test advances the virtual clock, while socket traffic is real and has to
 * be waited for. A test therefore starts the client, usually shows it, and only then sends
 * commands or moves the cursor.
 */
#include "app/windowing/compact_overlay_client.h"

#include "app/windowing/compact_overlay_line_reader.h"
#include "app/windowing/compact_overlay_window_placement.h"
#include "core/common/async_write_queue.h"
#include "core/common/file_saves.h"
#include "fake_desktop_platform.h"
#include "support/await_task.h"
#include "support/full_disk.h"
#include "support/loopback_ports.h"
#include "support/virtual_clock.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The main window's end of the link, scripted: it records what the overlay
// says and sends what a test tells it to.
class ScriptedMainWindow {
public:
    // Port 0 lets the system choose a free port, so test programs running side by side do not
    // collide.
    ScriptedMainWindow() { EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0)); }

    int port() const { return server.serverPort(); }
    // Takes the client's connection on first use and returns the same socket afterwards. Recording
    // starts here, so nothing appears in `received` until peer() has been called once. TCP keeps
    // no message borders, so the bytes go through the line reader and one read may add several
    // messages.
    QTcpSocket &peer()
    {
        if (!socket) {
            EXPECT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }, 30'000));
            socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] {
                for (const QString &line : reader.feed(socket->readAll()))
                    received.append(parseJson(line));
            });
        }
        return *socket;
    }
    void send(const Json &message)
    {
        peer().write(compactOverlayLine(message));
        // Flushing hands the bytes to the system now instead of at the next turn of the event
        // loop.
        peer().flush();
    }
    // Sends the bytes without building a message line, so the caller supplies the newline itself.
    // This is the way to send text that is not JSON.
    void sendRaw(const QByteArray &bytes)
    {
        peer().write(bytes);
        peer().flush();
    }
    QStringList types() const
    {
        QStringList list;
        for (const Json &message : received)
            list.append(jsonStringValue(message["type"]));
        return list;
    }
    // Looks through everything received so far, so it returns at once if such a message came
    // earlier. To wait for a second one of the same type, count the messages instead.
    bool waitForType(const char *type)
    {
        return waitUntil([&] { return types().contains(QString::fromLatin1(type)); }, 30'000);
    }

    QTcpServer server;
    // Null until peer() takes the connection. The server owns it as its child, so it is not
    // deleted here.
    QTcpSocket *socket = nullptr;
    CompactOverlayLineReader reader{1 << 20};
    QList<Json> received;
};

// The generation is there for the tests to recognise: deliverSnapshot() waits until the client
// holds exactly this number.
Json snapshotMessage(bool locked, int generation)
{
    CompactOverlaySnapshot snapshot;
    snapshot.generation = generation;
    snapshot.preferences.locked = locked;
    snapshot.messages = {{.hidden = false, .id = "m1", .platform = "twitch", .spoiler = false, .text = "hi", .user = "Ada"}};
    return Json{{"type", "snapshot"}, {"snapshot", snapshot.toJson()}};
}

// Holds the fakes and the client. Members are destroyed from the last to the first, so the client
// goes before the window, the clock, the saves and the main window it was given. Keep it declared
// last.
class CompactOverlayClientTest : public ::testing::Test {
protected:
    CompactOverlayClientTest()
    {
        // A small window that matches neither the default size nor a saved one, so a test can tell
        // that initializeWindow() has changed it.
        window.currentBounds = QRectF(0, 0, 100, 100);
        displays.list = {display("main", {0, 0}, {1920, 1080}, 40)};
        displays.primaryId = QStringLiteral("main");
        displays.cursor = QPointF(5, 5);
    }

    // Connects, takes the connection, waits for the greeting and then sets the window up.
    // connect() can finish before peer() is called, because the system completes the connection
    // for a listening server. A failed ASSERT leaves only this helper, not the test that called
    // it. Without `fileSaves` the client runs with none.
    void start(FileSaves *fileSaves = nullptr)
    {
        client = awaitTask(CompactOverlayClient::connect(
            mainWindow.port(), QStringLiteral("TOKEN"),
            CompactOverlayClient::Services{window, displays, clock, directory.path(), fileSaves}));
        mainWindow.peer();
        ASSERT_TRUE(mainWindow.waitForType("hello"));
        awaitTask(client->initializeWindow());
    }

    // Sends a snapshot and waits until the client holds it.
    void deliverSnapshot(bool locked)
    {
        // Each snapshot gets a new number, so a match proves that this one has arrived and not an
        // earlier one. Tests also use that as a marker: lines sent before it on the same link
        // arrive before it.
        const int generation = ++_generation;
        mainWindow.send(snapshotMessage(locked, generation));
        ASSERT_TRUE(waitUntil([&] { return client->snapshot() && client->snapshot()->generation == generation; },
                              30'000));
    }

    // Both halves are needed for a visible window: the first frame and the main window's "show".
    void shown()
    {
        awaitTask(client->activateAfterFirstFrame());
        mainWindow.send(Json{{"type", "show"}});
        ASSERT_TRUE(waitUntil([&] { return client->isWindowShown(); }, 30'000));
    }

    int _generation = 0;

    QTemporaryDir directory;
    VirtualClock clock;
    // Outlives the client, which lets go of it when it goes.
    FileSaves saves{clock};
    FakeManagedWindow window;
    FakeDisplayService displays;
    ScriptedMainWindow mainWindow;
    std::unique_ptr<CompactOverlayClient> client;
};

} // namespace

TEST_F(CompactOverlayClientTest, SaysHelloSetsTheWindowUpAndShowsAfterTheFirstFrame)
{
    start();
    EXPECT_EQ(mainWindow.received.first(), (Json{{"type", "hello"}, {"token", "TOKEN"}}));
    EXPECT_TRUE(window.preventClose);
    EXPECT_TRUE(window.alwaysOnTop);
    EXPECT_TRUE(window.skipTaskbar);
    EXPECT_TRUE(window.transparent);
    EXPECT_TRUE(window.titleBarHidden);
    EXPECT_FALSE(window.shadow);
    EXPECT_EQ(window.minimum, QSizeF(320, 240));
    EXPECT_EQ(window.currentBounds.size(), QSizeF(540, 680)) << "no saved placement: default size, centred";
    EXPECT_EQ(window.currentBounds.center(), window.centreArea.center());
    EXPECT_TRUE(window.ignoringMouse) << "before any snapshot the overlay behaves as locked";
    EXPECT_FALSE(window.visible);

    // A "show" before the first frame waits for it.
    mainWindow.send(Json{{"type", "show"}});
    // The client notes the wish at once, but the window stays hidden until
    // activateAfterFirstFrame().
    ASSERT_TRUE(waitUntil([&] { return client->wantsVisible(); }, 30'000));
    EXPECT_FALSE(window.visible);
    awaitTask(client->activateAfterFirstFrame());
    EXPECT_TRUE(mainWindow.waitForType("ready"));
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.inactiveShows, 1) << "locked: shown without taking the focus";
    EXPECT_TRUE(client->isHotspotWatchRunning());
}

TEST_F(CompactOverlayClientTest, TheHotspotTakesThePointerOnlyWhileTheCursorIsInIt)
{
    start();
    // Set after start(), because initializeWindow() gives the window its own bounds.
    window.currentBounds = QRectF(100, 100, 540, 680);
    shown();
    EXPECT_TRUE(window.ignoringMouse);
    EXPECT_TRUE(window.forwarding);
    // The window covers x from 100 to 640, so its top right corner is at (640, 100). The points
    // pin down a square of 54 by 54: x from 586 up to but not including 640, and y from 100 up to
    // but not including 154.
    const struct {
        const char *name;
        QPointF cursor;
        bool interactive;
    } path[] = {
        {"inside the top right square", {639, 100}, true},
        {"still inside", {586, 153}, true},
        {"left of it", {585, 120}, false},
        {"below it", {600, 154}, false},
        {"at its right edge (outside)", {640, 110}, false},
        {"back in", {620, 110}, true},
    };
    for (const auto &step : path) {
        SCOPED_TRACE(step.name);
        displays.cursor = step.cursor;
        // The cursor is looked at by a timer, so a new position counts only after one interval has
        // passed.
        clock.advance(CompactOverlayClient::hotspotInterval);
        EXPECT_EQ(client->isHotspotInteractive(), step.interactive);
        EXPECT_EQ(window.ignoringMouse, !step.interactive);
    }
    // Holding the handle keeps the pointer, wherever the cursor goes.
    client->beginLockedHandleInteraction();
    // Well outside the square, and three intervals pass, so the watch has had its chances to give
    // the pointer up. The release below takes effect without another interval.
    displays.cursor = QPointF(300, 500);
    clock.advance(CompactOverlayClient::hotspotInterval * 3);
    EXPECT_FALSE(window.ignoringMouse);
    client->endLockedHandleInteraction();
    EXPECT_TRUE(window.ignoringMouse) << "released away from the hotspot";
}

TEST_F(CompactOverlayClientTest, DraggingTheHandleMovesTheWindowAndSavesThePlacementLater)
{
    start();
    window.currentBounds = QRectF(100, 100, 540, 680);
    shown();
    // Inside the hotspot, since the handle can be reached only while the locked window takes the
    // pointer.
    displays.cursor = QPointF(620, 110);
    clock.advance(CompactOverlayClient::hotspotInterval);
    ASSERT_TRUE(client->isHotspotInteractive());
    awaitTask(client->startDraggingLockedHandle());
    EXPECT_EQ(window.drags, 1);
    window.userMove(QPointF(300, 200));
    CompactOverlayWindowPlacementStore store(directory.path());
    // The save is due exactly one delay after the move: nothing is there 10 ms before, and the
    // last 10 ms start it. The write itself then finishes in real time, hence the wait.
    clock.advance(CompactOverlayClient::placementSaveDelay - 10ms);
    EXPECT_EQ(store.read().bounds, std::nullopt);
    clock.advance(10ms);
    ASSERT_TRUE(waitUntil([&] { return store.read().bounds.has_value(); }));
    EXPECT_EQ(store.read().bounds, QRectF(300, 200, 540, 680));

    // Edit-mode moves and resizes need edit mode.
    awaitTask(client->startDragging());
    awaitTask(client->startResizing(Qt::LeftEdge));
    EXPECT_EQ(window.drags, 1);
    EXPECT_TRUE(window.resizeStarts.isEmpty());
}

// With the overlay program's FileSaves, a placement the full disk refused is
// sent to the main window once, to be told there, and written once there is
// room.
TEST_F(CompactOverlayClientTest, APlacementRefusedByAFullDiskIsSentToTheMainWindowAndWrittenLater)
{
    start(&saves);
    window.currentBounds = QRectF(100, 100, 540, 680);
    shown();
    CompactOverlayWindowPlacementStore store(directory.path());
    // Counts every refusal received, because waitForType() cannot tell one message from two.
    const auto refusals = [&] {
        qsizetype count = 0;
        for (const Json &message : mainWindow.received)
            count += message.value("type", std::string()) == "saveRefused";
        return count;
    };
    {
        // The disk is full only inside this block. Leaving it makes room for the retry that
        // follows.
        const ScopedFullDisk full;
        window.userMove(QPointF(300, 200));
        clock.advance(CompactOverlayClient::placementSaveDelay);
        ASSERT_TRUE(mainWindow.waitForType("saveRefused"));
        const auto refused = std::find_if(mainWindow.received.cbegin(), mainWindow.received.cend(), [](const Json &m) {
            return m.value("type", std::string()) == "saveRefused";
        });
        EXPECT_EQ(refused->value("text", std::string()),
                  "Could not write compact_overlay_window_placement.json: No space left on device");
        // One retry runs while the disk is still full and must not be reported again.
        clock.advance(AsyncWriteQueue::settingsRetryInterval);
        // The condition is never true, so this just lets events run for a short time. A second
        // refusal would arrive here, before the count is checked.
        waitUntil([] { return false; }, 20);
        EXPECT_EQ(refusals(), 1);
        EXPECT_EQ(store.read().bounds, std::nullopt) << "nothing is on disk yet";
    }
    // The next retry finds room. The placement is written without another move of the window, and
    // nothing is left waiting.
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    EXPECT_TRUE(waitUntil([&] {
        return CompactOverlayWindowPlacementStore(directory.path()).read().bounds == QRectF(300, 200, 540, 680);
    }));
    EXPECT_TRUE(saves.waiting().isEmpty());
    EXPECT_EQ(refusals(), 1);
}

// The main window ends the overlay while the disk still refuses its
// placement: the overlay names the file to the main window before its link
// closes, so the main window's warning at exit names it.
TEST_F(CompactOverlayClientTest, APlacementStillRefusedWhenTheOverlayEndsIsNamedToTheMainWindow)
{
    start(&saves);
    window.currentBounds = QRectF(100, 100, 540, 680);
    shown();
    // Stays in force to the end of the test, so the last save at shutdown is refused too.
    const ScopedFullDisk full;
    window.userMove(QPointF(300, 200));
    clock.advance(CompactOverlayClient::placementSaveDelay);
    ASSERT_TRUE(mainWindow.waitForType("saveRefused"));
    mainWindow.send(Json{{"type", "shutdown"}});
    ASSERT_TRUE(mainWindow.waitForType("savesNotKept"));
    const auto notKept = std::find_if(mainWindow.received.cbegin(), mainWindow.received.cend(), [](const Json &m) {
        return m.value("type", std::string()) == "savesNotKept";
    });
    // The list holds the bare file name, without its folder, as the main window is to show it.
    EXPECT_EQ(notKept->value("files", Json()), Json::array({"compact_overlay_window_placement.json"}));
}

// The overlay tells the main window its refused files whenever the list
// changes: the placement refused, then written once there is room, then the
// empty list again when it ends.
TEST_F(CompactOverlayClientTest, TheFilesStillRefusedAreSentWheneverTheyChange)
{
    start(&saves);
    window.currentBounds = QRectF(100, 100, 540, 680);
    shown();
    // Gathers the file lists in the order they came, so the test can compare the whole sequence
    // and not just the last state.
    const auto lists = [&] {
        QList<Json> found;
        for (const Json &message : mainWindow.received)
            if (message.value("type", std::string()) == "savesNotKept")
                found.append(message.value("files", Json()));
        return found;
    };
    {
        const ScopedFullDisk full;
        window.userMove(QPointF(300, 200));
        clock.advance(CompactOverlayClient::placementSaveDelay);
        // Each step waits for its own list before the next one begins, which keeps the three
        // changes apart.
        ASSERT_TRUE(waitUntil([&] { return lists().size() == 1; }));
    }
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    ASSERT_TRUE(waitUntil([&] { return lists().size() == 2; }));
    mainWindow.send(Json{{"type", "shutdown"}});
    // The third list equals the second. It is still sent, because the overlay reports once more as
    // it ends.
    ASSERT_TRUE(waitUntil([&] { return lists().size() == 3; }));
    EXPECT_EQ(lists(), (QList<Json>{Json::array({"compact_overlay_window_placement.json"}), Json::array(),
                                    Json::array()}));
}

TEST_F(CompactOverlayClientTest, LockingWaitsAMomentUnlockingFocusesAtOnce)
{
    start();
    shown();
    deliverSnapshot(false);
    ASSERT_FALSE(client->isLocked());
    ASSERT_TRUE(waitUntil([&] { return !window.ignoringMouse; }));
    clock.advance(1ms);
    EXPECT_FALSE(window.ignoringMouse);
    EXPECT_FALSE(client->isHotspotWatchRunning());
    // Kept for comparison, since the first unlock may already have focused the window.
    const int focusesBefore = window.focuses;

    deliverSnapshot(true);
    // Locking starts a delay instead of taking effect at once. One millisecond before its end the
    // window still takes the mouse, and at the end it lets go and the hotspot watch starts.
    clock.advance(CompactOverlayClient::lockDelay - 1ms);
    EXPECT_FALSE(window.ignoringMouse) << "the click on the lock button ends first";
    clock.advance(1ms);
    EXPECT_TRUE(window.ignoringMouse);
    EXPECT_TRUE(client->isHotspotWatchRunning());

    mainWindow.send(Json{{"type", "setLocked"}, {"locked", false}});
    deliverSnapshot(false);
    ASSERT_TRUE(waitUntil([&] { return !window.ignoringMouse; }));
    EXPECT_GT(window.focuses, focusesBefore);

    // The same two calls do nothing while locked. In edit mode each reaches the window once, and
    // the resize keeps both edges.
    awaitTask(client->startDragging());
    awaitTask(client->startResizing(Qt::TopEdge | Qt::LeftEdge));
    EXPECT_EQ(window.drags, 1);
    EXPECT_EQ(window.resizeStarts, (QList<Qt::Edges>{Qt::TopEdge | Qt::LeftEdge}));
}

TEST_F(CompactOverlayClientTest, AsksTheMainWindowInsteadOfActingOnItsOwn)
{
    start();
    shown();
    client->requestLocked(false);
    client->requestHide();
    ASSERT_TRUE(mainWindow.waitForType("requestHide"));
    // The two requests must arrive in the order they were made, so the lock request is the one
    // just before the last.
    EXPECT_EQ(mainWindow.received[mainWindow.received.size() - 2], (Json{{"type", "requestLocked"}, {"locked", false}}));
    EXPECT_TRUE(client->isLocked()) << "only the main window's answer unlocks";
    EXPECT_TRUE(window.visible);

    // The system's close command hides the window and tells the main window.
    const qsizetype before = mainWindow.received.size();
    // The window is set to prevent closing, so the system's command only hides it and closedState
    // stays false.
    window.userClose();
    ASSERT_TRUE(waitUntil([&] { return mainWindow.received.size() > before; }));
    EXPECT_EQ(mainWindow.types().last(), QStringLiteral("requestHide"));
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(window.closedState);
}

TEST_F(CompactOverlayClientTest, StandsAsideForAModalDialogAndComesBackOnlyWhenStillWanted)
{
    start();
    shown();
    // Standing aside hides the window without touching what the main window wants. The two are
    // kept apart, so the client knows whether to come back.
    client->setStandingAside(CompactOverlayClient::StandAsideReason::modalWindow, true);
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(client->isHotspotWatchRunning());
    EXPECT_TRUE(client->wantsVisible()) << "the main window still wants it";
    // A show asked for meanwhile waits for the dialog.
    mainWindow.send(Json{{"type", "hide"}});
    ASSERT_TRUE(waitUntil([&] { return !client->wantsVisible(); }, 30'000));
    mainWindow.send(Json{{"type", "show"}});
    ASSERT_TRUE(waitUntil([&] { return client->wantsVisible(); }, 30'000));
    EXPECT_FALSE(window.visible);
    client->setStandingAside(CompactOverlayClient::StandAsideReason::modalWindow, false);
    ASSERT_TRUE(waitUntil([&] { return client->isWindowShown(); }, 30'000));
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(client->isHotspotWatchRunning());

    // Hidden by the main window while aside, it stays hidden after.
    client->setStandingAside(CompactOverlayClient::StandAsideReason::modalWindow, true);
    mainWindow.send(Json{{"type", "hide"}});
    ASSERT_TRUE(waitUntil([&] { return !client->wantsVisible(); }, 30'000));
    client->setStandingAside(CompactOverlayClient::StandAsideReason::modalWindow, false);
    // Gives a show that was wrongly queued the chance to run before the window is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(client->isWindowShown());
}

// A dialog the main window draws inside itself it names over the link; a
// modal window blocks the overlay's own. Either keeps the overlay aside,
// and it comes back only when neither holds.
TEST_F(CompactOverlayClientTest, StandsAsideWhileTheMainWindowNamesADialogAndForEitherReason)
{
    start();
    shown();
    // Takes any JSON value and not just a bool, so that the test can also send a wrong type.
    auto dialogShown = [&](Json shown) {
        mainWindow.send(Json{{"type", "setDialogShown"}, {"shown", std::move(shown)}});
        // The state sent after it (still locked) tells when it has been read.
        deliverSnapshot(true);
    };
    dialogShown(true);
    EXPECT_TRUE(client->isStandingAside());
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(client->isHotspotWatchRunning());
    EXPECT_TRUE(client->wantsVisible());

    // A modal window meanwhile; the dialog closes first, the window last.
    client->setStandingAside(CompactOverlayClient::StandAsideReason::modalWindow, true);
    // One of the two reasons is gone and the other remains. They have to be tracked separately: a
    // single flag would bring the overlay back here.
    dialogShown(false);
    EXPECT_FALSE(window.visible) << "the modal window still shows";
    client->setStandingAside(CompactOverlayClient::StandAsideReason::modalWindow, false);
    ASSERT_TRUE(waitUntil([&] { return client->isWindowShown(); }, 30'000));
    EXPECT_TRUE(window.visible);

    // The other way round; and a word that is not a yes or no changes nothing.
    client->setStandingAside(CompactOverlayClient::StandAsideReason::modalWindow, true);
    dialogShown(true);
    client->setStandingAside(CompactOverlayClient::StandAsideReason::modalWindow, false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.visible) << "the dialog still shows";
    // This is the string "false", not the boolean. It must not count as the end of the dialog, so
    // the window stays hidden until the real false below.
    dialogShown("false");
    EXPECT_FALSE(window.visible);
    dialogShown(false);
    ASSERT_TRUE(waitUntil([&] { return client->isWindowShown(); }, 30'000));
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(client->isHotspotWatchRunning());
}

// The main window went above everything of its layer: a shown overlay
// raises itself back above it. Coming back after standing aside is no show
// the streamer asked for: the overlay does not take the focus then, in edit
// mode neither, while a show the main window asks for still does.
TEST_F(CompactOverlayClientTest, RaisesItselfWhenToldAndComesBackFromStandingAsideWithoutTheFocus)
{
    start();
    shown();
    // The snapshot repeats the current lock state, so it changes nothing itself and only marks
    // that the message before it has been read.
    auto tell = [&](Json message) {
        mainWindow.send(message);
        deliverSnapshot(client->isLocked()); // read once the state after it is
    };
    tell(Json{{"type", "raise"}});
    EXPECT_EQ(window.raises, 1);
    EXPECT_EQ(window.focuses, 0) << "raised, not focused";

    tell(Json{{"type", "setDialogShown"}, {"shown", true}});
    tell(Json{{"type", "raise"}});
    // The count stays at 1: a raise is dropped while the overlay stands aside.
    EXPECT_EQ(window.raises, 1) << "standing aside, it stays hidden";
    tell(Json{{"type", "setDialogShown"}, {"shown", false}});
    ASSERT_TRUE(client->isWindowShown());

    // Edit mode takes the focus when the main window unlocks or shows it ...
    deliverSnapshot(false);
    ASSERT_TRUE(waitUntil([&] { return !window.ignoringMouse; }));
    const int focusesUnlocked = window.focuses;
    EXPECT_GT(focusesUnlocked, 0);
    // ... but not when it comes back of its own accord.
    const int inactiveShows = window.inactiveShows;
    tell(Json{{"type", "setDialogShown"}, {"shown", true}});
    EXPECT_FALSE(window.visible);
    tell(Json{{"type", "setDialogShown"}, {"shown", false}});
    ASSERT_TRUE(waitUntil([&] { return client->isWindowShown(); }, 30'000));
    EXPECT_EQ(window.inactiveShows, inactiveShows + 1);
    EXPECT_EQ(window.focuses, focusesUnlocked) << "the focus stays where the streamer is";
    EXPECT_FALSE(window.ignoringMouse) << "still in edit mode";
    // The same window in the same edit mode, but now the main window asks for the show. This time
    // it must take the focus.
    mainWindow.send(Json{{"type", "hide"}});
    ASSERT_TRUE(waitUntil([&] { return !client->isWindowShown(); }, 30'000));
    mainWindow.send(Json{{"type", "show"}});
    ASSERT_TRUE(waitUntil([&] { return client->isWindowShown(); }, 30'000));
    EXPECT_GT(window.focuses, focusesUnlocked);
}

TEST_F(CompactOverlayClientTest, AnInvalidLineIsShownAndTheLinkStays)
{
    start();
    int changes = 0;
    QObject::connect(client.get(), &CompactOverlayClient::changed, [&] { ++changes; });
    // The newline ends the line, so the reader passes on one complete line that is not JSON.
    mainWindow.sendRaw("{not json\n");
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }));
    ASSERT_TRUE(client->errorText().has_value());
    EXPECT_TRUE(client->errorText()->startsWith(QStringLiteral("Overlay IPC message was invalid: ")));
    // A valid snapshot sent afterwards must still be taken, which shows that the bad line neither
    // closed the link nor stopped the reading.
    deliverSnapshot(true);
    EXPECT_TRUE(client->snapshot().has_value());
    EXPECT_FALSE(client->isShutDown());
}

TEST_F(CompactOverlayClientTest, ShutdownSavesThePlacementAndClosesTheWindow)
{
    start();
    window.currentBounds = QRectF(40, 50, 600, 500);
    shown();
    // The clock has not been advanced, so no delayed save can have run. The placement found at the
    // end was written by the shutdown itself.
    mainWindow.send(Json{{"type", "shutdown"}});
    ASSERT_TRUE(waitUntil([&] { return window.closedState; }, 30'000));
    EXPECT_TRUE(client->isShutDown());
    // The guard against closing has to be lifted first, or the client's own close would be held
    // back like the user's.
    EXPECT_FALSE(window.preventClose);
    EXPECT_FALSE(window.ignoringMouse);
    EXPECT_EQ(CompactOverlayWindowPlacementStore(directory.path()).read().bounds, QRectF(40, 50, 600, 500));
}

TEST_F(CompactOverlayClientTest, TheEndOfTheLinkEndsTheOverlayAndSmallOrMinimisedWindowsAreNotSaved)
{
    start();
    // A width of 270 is below the minimum of 320 the window is given, so this placement must leave
    // no file behind.
    window.currentBounds = QRectF(40, 50, 270, 500);
    shown();
    // Drops the connection without a "shutdown" message, as when the main window's process dies.
    mainWindow.socket->abort();
    ASSERT_TRUE(waitUntil([&] { return window.closedState; }, 30'000));
    EXPECT_FALSE(QFile::exists(CompactOverlayWindowPlacementStore(directory.path()).filePath()));
}

TEST_F(CompactOverlayClientTest, RestoresASavedPlacementAndResetsIt)
{
    CompactOverlayWindowPlacementStore store(directory.path());
    // Written before start(), because the placement is read while the window is being set up.
    awaitTask(store.write({QRectF(1700, 900, 300, 200)}));
    start();
    // The saved size 300 x 200 grows to 320 x 240. The display is 1920 x 1080 with 40 taken off
    // the bottom, so the furthest place that still fits is x = 1920 - 320 = 1600 and y = 1040 -
    // 240 = 800.
    EXPECT_EQ(window.currentBounds, QRectF(1600, 800, 320, 240)) << "clamped into the visible area, at least 320 x 240";

    shown();
    mainWindow.send(Json{{"type", "resetPlacement"}});
    ASSERT_TRUE(waitUntil([&] { return window.currentBounds.size() == QSizeF(540, 680); }));
    EXPECT_EQ(window.currentBounds.center(), window.centreArea.center());
    // The reset placement reaches the disk without any advance of the clock, so it does not wait
    // for the delayed save.
    ASSERT_TRUE(waitUntil([&] { return store.read().bounds == window.currentBounds; }));
}

TEST_F(CompactOverlayClientTest, ConnectingFailsWhenTheMainWindowIsNotListening)
{
    const RefusingLoopbackPort closed; // a port let go could be taken by another program
    ASSERT_NE(closed.port(), 0);
    // A refused connection must come out of connect() as a StateError, so the caller never holds a
    // client without a link.
    EXPECT_THROW(awaitTask(CompactOverlayClient::connect(
                     closed.port(), QStringLiteral("TOKEN"),
                     CompactOverlayClient::Services{window, displays, clock, directory.path()})),
                 StateError);
}

// The main window names its interface language; the overlay takes a new
// code once and leaves anything else alone.
TEST_F(CompactOverlayClientTest, TakesTheLanguageTheMainWindowNames)
{
    start();
    QStringList heard;
    QObject::connect(client.get(), &CompactOverlayClient::languageChanged,
                     [&](const QString &code) { heard.append(code); });
    EXPECT_TRUE(client->languageCode().isEmpty()) << "nothing named yet";
    // The first "ru" is new and the second is a repeat. The number, the missing code and the empty
    // code are all to be ignored. "ja" comes last as the marker: once the client has it, every
    // line before it has been handled.
    const Json messages[] = {Json{{"type", "setLanguage"}, {"languageCode", "ru"}},
                             Json{{"type", "setLanguage"}, {"languageCode", "ru"}},
                             Json{{"type", "setLanguage"}, {"languageCode", 7}},
                             Json{{"type", "setLanguage"}},
                             Json{{"type", "setLanguage"}, {"languageCode", ""}},
                             Json{{"type", "setLanguage"}, {"languageCode", "ja"}}};
    for (const Json &message : messages)
        mainWindow.send(message);
    ASSERT_TRUE(waitUntil([&] { return client->languageCode() == QStringLiteral("ja"); }, 30'000));
    // Exactly two signals for six messages. The unusable ones are not reported as errors either,
    // unlike a line that is not JSON.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("ru"), QStringLiteral("ja")}));
    EXPECT_FALSE(client->errorText().has_value());
    EXPECT_FALSE(client->isShutDown());
}
