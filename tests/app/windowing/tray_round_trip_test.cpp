// A maximised main window minimised to the tray and brought back by a hand on
// the tray, again and again, on the session's X display with its window
// manager and tray: the real window, the real tray icon and its menu, clicked
// through the X server, and the controller on the real clock, since what is
// tried here is how the window manager's answers fall between the
// controller's own timers.

#include "app/windowing/desktop_window_controller.h"
#include "app/windowing/xdg_autostart_registration.h"

#include "core/common/clock.h"
#include "support/await_task.h"
#include "ui/assets/shell_assets.h"
#include "window_manager_view.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace std::chrono_literals;

namespace {

class TrayRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<std::string> absence = windowManagerOrTrayAbsence(view))
            GTEST_SKIP() << *absence;
        ASSERT_TRUE(view.isOpen());
        registerShellAssets(); // the tray icon's picture
        DesktopWindowPreferences saved;
        saved = saved.copyWith({.minimizeToTray = true, .normalBounds = QRectF(100, 80, 1000, 720), .maximized = true});
        awaitTask(DesktopWindowPreferencesStore(temp.path()).write(saved));
        DesktopWindowPlatform platform = DesktopWindowPlatform::forThisDesktop(temp.path());
        platform.startup = std::make_unique<XdgAutostartRegistration>(
            QDir(temp.path()).filePath(QStringLiteral("autostart")), QStringLiteral("/opt/lumora/lumora_desk"));
        controller = std::make_unique<DesktopWindowController>(DesktopWindowPreferencesStore(temp.path()),
                                                               std::move(platform), clock, [](int) {});
        awaitTask(controller->initialize());
        ASSERT_TRUE(controller->trayReady()) << controller->lastError().value_or(QString()).toStdString();
        awaitTask(controller->activateAfterFirstFrame());
        window = static_cast<std::uint32_t>(controller->window()->winId());
        ManagedWindow &managed = controller->managedWindow();
        for (auto report : {&ManagedWindow::minimized, &ManagedWindow::restored, &ManagedWindow::maximized,
                            &ManagedWindow::unmaximized})
            QObject::connect(&managed, report, controller.get(), [this] { lastReport = clock.monotonicNow(); });
        ASSERT_TRUE(waitUntil([&] { return view.isViewable(window) && view.isMaximized(window); }))
            << "started maximised: " << state();
        quiet();
    }

    void TearDown() override
    {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::string state()
    {
        return std::string(view.isViewable(window) ? "shown" : "not shown") + ", " +
               view.netWmState(window).join(u' ').toStdString();
    }

    // Until the window manager has handled everything and the window has
    // reported no change of state for longer than a minimise to the tray
    // waits: a hide to the tray still waiting would have happened by then.
    void quiet()
    {
        const Clock::Duration calm = 2 * std::chrono::duration_cast<Clock::Duration>(
                                             DesktopWindowController::minimizeToTrayDelay);
        lastReport = clock.monotonicNow();
        const QDeadlineTimer bound(hangLimitMs);
        for (;;) {
            ASSERT_TRUE(view.settle(window)) << "the window manager or the window did not answer";
            if (clock.monotonicNow() - lastReport > calm)
                return;
            ASSERT_FALSE(bound.hasExpired()) << "the window kept changing its state: " << state();
        }
    }

    // Where the tray icon sits on the screen, once the tray has taken it in.
    QPoint trayIconCentre()
    {
        QWidget *icon = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
                icon = widget;
        QRect placed;
        EXPECT_TRUE(waitUntil([&] {
            if (!icon || !icon->isVisible())
                return false;
            placed = view.clientGeometry(static_cast<std::uint32_t>(icon->winId()));
            return !placed.isEmpty();
        })) << "the tray shows the icon";
        return placed.center();
    }

    void click(QPoint at, std::uint8_t button = 1)
    {
        view.movePointer(at);
        view.pressPointer(button);
        view.releasePointer(button);
    }

    // A click on the tray icon, or "Show Lumora" chosen from its menu.
    void showFromTheTray(bool fromTheMenu)
    {
        const QPoint icon = trayIconCentre();
        if (!fromTheMenu) {
            click(icon);
            return;
        }
        click(icon, 3);
        QMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        })) << "a right click on the icon opens its menu";
        QAction *show = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == controller->trayLabels().showWindow)
                show = action;
        ASSERT_NE(show, nullptr);
        click(menu->mapToGlobal(menu->actionGeometry(show).center()));
    }

    WindowManagerView view;
    QTemporaryDir temp;
    SystemClock clock;
    std::unique_ptr<DesktopWindowController> controller;
    std::uint32_t window = 0;
    Clock::Duration lastReport{};
};

} // namespace

TEST_F(TrayRoundTripTest, AMaximisedWindowMinimisedToTheTrayComesBackFromTheIconAndTheMenuMaximisedAndStays)
{
    DesktopWindowController &c = *controller;
    for (int round = 0; round < 20; ++round) {
        const bool fromTheMenu = round % 2 == 1;
        SCOPED_TRACE("round " + std::to_string(round + 1) + (fromTheMenu ? ", Show Lumora" : ", the tray icon"));

        c.minimizeWindow(); // the caption's minimise button
        ASSERT_TRUE(waitUntil([&] { return c.isHidden() && !view.isViewable(window); }))
            << "minimised to the tray: " << state();
        quiet();
        ASSERT_FALSE(view.isViewable(window));

        showFromTheTray(fromTheMenu);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] { return !c.isHidden() && view.isViewable(window); })) << state();
        quiet();
        ASSERT_TRUE(view.isViewable(window)) << "still shown once a hide to the tray would have come";
        ASSERT_FALSE(c.isHidden());
        ASSERT_TRUE(view.isMaximized(window)) << "back maximised: " << state();
        ASSERT_TRUE(c.isMaximized());
        ASSERT_EQ(static_cast<std::uint32_t>(c.window()->winId()), window) << "the same native window";
    }
    awaitTask(c.preferencesWritten());
    const DesktopWindowPreferences saved = DesktopWindowPreferencesStore(temp.path()).read();
    EXPECT_TRUE(saved.maximized);
    EXPECT_EQ(saved.normalBounds, std::optional<QRectF>(QRectF(100, 80, 1000, 720))) << "the restored size is kept";
}
