// The compact overlay and the main window as the session's window manager
// keeps them: both real windows on the X display, the pointer moved and
// pressed through the X server, and what each case checks is the window
// manager's own stacking of the two.

#include "app/presentation/home/home_desktop_menu.h"
#include "app/runtime/demo_workspace_data.h"
#include "app/windowing/compact_overlay_client.h"
#include "app/windowing/compact_overlay_controller.h"
#include "app/windowing/compact_overlay_surface.h"
#include "app/windowing/compact_overlay_window_app.h"
#include "app/windowing/in_process_window_service.h"
#include "compact_overlay_steps.h"
#include "app/windowing/window_dialog_watch.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"
#include "support/virtual_clock_task.h"
#include "../windowing/window_manager_view.h"

#include <QMessageBox>

using namespace std::chrono_literals;

namespace {

// Before the test main makes the application: where the session has a
// display, this binary's windows show on it.
const bool windowManagerPlatformChosen = [] {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}();

class OverlayUnderWindowManagerTest : public ShellTest {
protected:
    void SetUp() override
    {
        if (const std::optional<std::string> absence = windowManagerAbsence(view))
            GTEST_SKIP() << *absence;
        ASSERT_TRUE(view.isOpen());
        demo = DemoWorkspaceData::build(UtcTime::fromMillis(1'760'000'000'000));
        core.liveEvents = demo.events;
        core.translator = &localization;
        awaitTask(window.initialize());
        ASSERT_TRUE(finishOnVirtualClock(clock, window.activateAfterFirstFrame()));
        mainId = std::uint32_t(window.window()->winId());
    }

    void TearDown() override
    {
        shutDownCompactOverlay(overlay, clock);
        settle();
    }

    InProcessWindowService &windows() { return static_cast<InProcessWindowService &>(*window.secondaryWindows()); }
    ManagedWindow *overlayWindow() { return windows().windows().value(0); }
    CompactOverlayApp *app() { return compactOverlayAppIn(windows()); }
    CompactOverlayClient &client() { return app()->client(); }
    std::uint32_t overlayId() { return std::uint32_t(overlayWindow()->widget()->winId()); }

    // The overlay shown and locked (click-through but for its handle).
    void showLockedOverlay()
    {
        overlay = awaitTask(
            CompactOverlayController::create(core, localization, clock, temp.path(), window.secondaryWindows()));
        ASSERT_NE(showCompactOverlay(*overlay, clock, windows()), nullptr);
        awaitTask(overlay->setLocked(true));
        ASSERT_TRUE(waitUntil([&] { return client().snapshot() && client().snapshot()->preferences.locked; }, 30'000));
        clock.advance(CompactOverlayClient::lockDelay);
        ASSERT_TRUE(waitUntil([&] { return client().isHotspotWatchRunning(); }, 30'000));
        overlayStartId = overlayId();
        settleWindows();
    }

    // Until the window manager and both windows have handled every change,
    // and the overlay's cursor watch has looked at the pointer.
    void settleWindows()
    {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(view.settle(mainId));
            if (overlay && overlayWindow()) {
                ASSERT_TRUE(view.settle(overlayId()));
            }
            clock.advance(CompactOverlayClient::hotspotInterval);
            settle();
        }
    }

    void clickAt(QPoint rootPosition)
    {
        view.movePointer(rootPosition);
        settleWindows();
        view.pressPointer();
        settleWindows();
        view.releasePointer();
        settleWindows();
    }

    // The overlay is managed, above the main window, and the window it started as.
    ::testing::AssertionResult overlayAboveTheMainWindow()
    {
        const QList<std::uint32_t> order = view.stacking();
        const qsizetype main = order.indexOf(mainId);
        const qsizetype shown = order.indexOf(overlayId());
        if (overlayId() != overlayStartId)
            return ::testing::AssertionFailure() << "the overlay is a new native window";
        if (main < 0 || shown < 0)
            return ::testing::AssertionFailure() << "not managed: main " << main << ", overlay " << shown;
        if (shown < main)
            return ::testing::AssertionFailure() << "the overlay is below the main window (overlay: "
                                                 << view.netWmState(overlayId()).join(u' ').toStdString() << ")";
        return ::testing::AssertionSuccess();
    }

    WindowManagerView view;
    DemoWorkspaceData demo;
    FakeDesktopCore core;
    std::unique_ptr<CompactOverlayController> overlay;
    std::uint32_t mainId = 0;
    std::uint32_t overlayStartId = 0;
};

} // namespace

TEST_F(OverlayUnderWindowManagerTest, ALockedOverlayStaysAboveTheMainWindowWhateverIsClicked)
{
    showLockedOverlay();
    ASSERT_TRUE(overlayAboveTheMainWindow()) << "as it opens";

    // The handle, the only part of a locked overlay that takes the pointer.
    CompactOverlayUnlockHandle *handle = app()->surface()->unlockHandle();
    ASSERT_NE(handle, nullptr);
    clickAt(handle->mapToGlobal(handle->rect().center()));
    EXPECT_TRUE(overlayAboveTheMainWindow()) << "after a click on its handle";

    // The main window beside the overlay, then the handle again.
    const QRect main = window.window()->geometry();
    clickAt(QPoint(main.left() + 40, main.bottom() - 40));
    EXPECT_TRUE(overlayAboveTheMainWindow()) << "after a click on the main window";
    clickAt(handle->mapToGlobal(handle->rect().center()));
    EXPECT_TRUE(overlayAboveTheMainWindow()) << "after a second click on its handle";

    // Hidden and shown again (the overlay's shortcut twice), then the main window clicked.
    awaitTask(overlay->toggleVisible());
    ASSERT_TRUE(waitUntil([&] { return !client().isWindowShown(); }, 30'000));
    awaitTask(overlay->toggleVisible());
    ASSERT_TRUE(waitUntil([&] { return client().isWindowShown(); }, 30'000));
    settleWindows();
    EXPECT_TRUE(overlayAboveTheMainWindow()) << "shown again";
    clickAt(QPoint(main.left() + 40, main.bottom() - 40));
    EXPECT_TRUE(overlayAboveTheMainWindow()) << "shown again, after a click on the main window";
}

TEST_F(OverlayUnderWindowManagerTest, TheOverlayStandsAsideWhileTheProgramShowsAModalDialog)
{
    showLockedOverlay();
    // A modal dialog of the program, as an export's file dialog or a notice.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Lumora Desk"), QStringLiteral("A notice"),
                    QMessageBox::Ok, window.window());
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    const auto boxId = std::uint32_t(box.winId());
    ASSERT_TRUE(view.settle(boxId));
    settleWindows();
    EXPECT_TRUE(view.isViewable(boxId));
    EXPECT_FALSE(view.isViewable(overlayId())) << "the overlay would cover the dialog's buttons";

    // Shown again meanwhile (the overlay's shortcut twice), it still waits.
    awaitTask(overlay->toggleVisible());
    awaitTask(overlay->toggleVisible());
    settleWindows();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(view.isViewable(overlayId()));

    // The dialog answered: the overlay is back, on top of the main window.
    box.close();
    ASSERT_TRUE(waitUntil([&] { return client().isWindowShown(); }, 30'000));
    settleWindows();
    EXPECT_TRUE(view.isViewable(overlayId()));
    EXPECT_TRUE(overlayAboveTheMainWindow());
}

TEST_F(OverlayUnderWindowManagerTest, TheOverlayStandsAsideWhileTheMainWindowShowsOneOfItsDialogs)
{
    showLockedOverlay();
    // As the home screen has it: the overlay hears of the main window's dialogs.
    WindowDialogWatch dialogs(window.window());
    overlay->followDialogsOf(dialogs);
    settle();
    // The streamer is in Lumora, as after a click on its menu.
    view.activate(mainId);
    ASSERT_TRUE(waitUntil([&] { return window.window()->isActiveWindow(); }, 30'000));

    // The About dialog, drawn inside the main window: no window of its own.
    const AppBuildInfo build{QStringLiteral("1.6.0"), 8, InstallSource::direct, QStringLiteral("x64"),
                             QStringLiteral("linux")};
    QCoro::Task<void> about = HomeAboutDialog::show(window.window(), context, build);
    ASSERT_TRUE(waitUntil([&] { return client().isStandingAside(); }, 30'000)) << "the overlay is not told";
    settleWindows();
    EXPECT_FALSE(view.isViewable(overlayId())) << "the overlay would cover the dialog's buttons";
    EXPECT_TRUE(overlay->isVisible());

    // Its Close pressed through the X server: the overlay is back, on top.
    LumoraButton *close = topDialogButton(*window.window(), localization.text(QStringLiteral("ui.close_bbfa77")));
    ASSERT_NE(close, nullptr);
    clickAt(close->mapToGlobal(close->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return client().isWindowShown(); }, 30'000));
    settleWindows();
    EXPECT_TRUE(LumoraOverlay::openOverlays(window.window()).isEmpty());
    EXPECT_TRUE(view.isViewable(overlayId()));
    EXPECT_TRUE(overlayAboveTheMainWindow());
}

// "Always on top" switched on from the tray, the settings or the View menu
// puts the main window above everything of that layer, the overlay too:
// the overlay goes back above it, every time.
TEST_F(OverlayUnderWindowManagerTest, ALockedOverlayStaysAboveTheMainWindowAfterEveryOnTopChange)
{
    showLockedOverlay();
    // As the home screen has it.
    QObject::connect(&window, &DesktopWindowController::stackingChanged, overlay.get(),
                     &CompactOverlayController::keepAboveMainWindow);
    // The streamer is in Lumora: the window manager raises the active
    // window above everything of the layer it moves to.
    view.activate(mainId);
    ASSERT_TRUE(waitUntil([&] { return window.window()->isActiveWindow(); }, 30'000));
    for (const bool onTop : {false, true, false, true, false, true}) {
        SCOPED_TRACE(onTop ? "on top" : "not on top");
        ASSERT_TRUE(finishOnVirtualClock(clock, window.setAlwaysOnTop(onTop)));
        // A state pushed after it over the link: the overlay has read
        // everything before it once it holds the state.
        awaitTask(overlay->setShowChat(true));
        awaitNewestCompactOverlaySnapshot(*overlay, clock, windows(), &settle);
        settleWindows();
        EXPECT_EQ(view.isAbove(mainId), onTop) << view.netWmState(mainId).join(u' ').toStdString();
        EXPECT_TRUE(overlayAboveTheMainWindow());
    }
}

// The streamer leaves a dialog open in the main window and goes to the
// game: the overlay comes back over the game, and makes way again when the
// streamer is back in the main window.
TEST_F(OverlayUnderWindowManagerTest, TheOverlayComesBackWhileTheStreamerIsInAnotherProgramWithADialogOpen)
{
    showLockedOverlay();
    WindowDialogWatch dialogs(window.window());
    overlay->followDialogsOf(dialogs);
    // Not on top: the game's window, raised by its click, is then above the main window.
    ASSERT_TRUE(finishOnVirtualClock(clock, window.setAlwaysOnTop(false)));
    view.activate(mainId);
    ASSERT_TRUE(waitUntil([&] { return window.window()->isActiveWindow(); }, 30'000)) << "the streamer is in Lumora";

    const AppBuildInfo build{QStringLiteral("1.6.0"), 8, InstallSource::direct, QStringLiteral("x64"),
                             QStringLiteral("linux")};
    QCoro::Task<void> about = HomeAboutDialog::show(window.window(), context, build);
    ASSERT_TRUE(waitUntil([&] { return client().isStandingAside(); }, 30'000));
    settleWindows();
    ASSERT_FALSE(view.isViewable(overlayId()));

    // The game, another program, clicked.
    const std::uint32_t game = view.openWindow(QRect(200, 150, 480, 320), QStringLiteral("The game"));
    ASSERT_TRUE(waitUntil([&] { return view.isViewable(game); }, 30'000));
    settleWindows();
    clickAt(view.clientGeometry(game).center());
    ASSERT_TRUE(waitUntil([&] { return !window.window()->isActiveWindow(); }, 30'000)) << "the game has the focus";
    ASSERT_TRUE(waitUntil([&] { return client().isWindowShown(); }, 30'000)) << "the overlay is back over the game";
    settleWindows();
    EXPECT_TRUE(view.isViewable(overlayId()));
    EXPECT_TRUE(overlayAboveTheMainWindow());
    const QList<std::uint32_t> order = view.stacking();
    EXPECT_GT(order.indexOf(overlayId()), order.indexOf(game)) << "above the game";
    EXPECT_FALSE(overlayWindow()->widget()->isActiveWindow()) << "the game keeps the focus";
    EXPECT_FALSE(LumoraOverlay::openOverlays(window.window()).isEmpty()) << "the dialog is still open";

    // Back in Lumora (its taskbar button): the dialog shows again, the overlay makes way.
    view.activate(mainId);
    ASSERT_TRUE(waitUntil([&] { return window.window()->isActiveWindow(); }, 30'000));
    ASSERT_TRUE(waitUntil([&] { return client().isStandingAside(); }, 30'000));
    settleWindows();
    EXPECT_FALSE(view.isViewable(overlayId()));

    // The dialog answered: the overlay is back, above the main window.
    LumoraButton *close = topDialogButton(*window.window(), localization.text(QStringLiteral("ui.close_bbfa77")));
    ASSERT_NE(close, nullptr);
    clickAt(close->mapToGlobal(close->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return client().isWindowShown(); }, 30'000));
    settleWindows();
    EXPECT_TRUE(overlayAboveTheMainWindow());
}
