// The main window controller over the real window, displays and tray icon
// on the session's X display, with the window manager there keeping the
// window's state: what each case checks is what the window manager holds
// (its _NET_WM_STATE, whether the window is shown, where it put it) and what
// the preferences file holds, after every step a streamer takes.

#include "app/windowing/desktop_window_controller.h"
#include "app/windowing/qt_tray_icon_service.h"
#include "app/windowing/qt_window_management.h"
#include "app/windowing/xdg_autostart_registration.h"

#include "support/await_task.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"
#include "support/virtual_clock_task.h"
#include "ui/assets/shell_assets.h"
#include "window_manager_view.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

enum class Act {
    minimize,          // the caption's minimise button
    show,              // a click on the tray icon ("Show Lumora" does the same)
    closeToTray,       // the caption's close button
    toggleMaximized,   // the caption's maximise / restore button
    alwaysOnTopOn,     // the tray menu, the View menu or the settings
    alwaysOnTopOff,
    exitAndStartAgain, // tray -> Exit, then the program is started again
};

const char *nameOf(Act act)
{
    switch (act) {
    case Act::minimize:
        return "minimize";
    case Act::show:
        return "show";
    case Act::closeToTray:
        return "close to the tray";
    case Act::toggleMaximized:
        return "maximize/restore";
    case Act::alwaysOnTopOn:
        return "Always on top on";
    case Act::alwaysOnTopOff:
        return "Always on top off";
    case Act::exitAndStartAgain:
        return "exit and start again";
    }
    return "?";
}

// What the window manager shows after a step. A shown window that is not
// maximised is at the case's restored bounds.
struct Seen {
    bool shown;
    bool maximized;
    bool above;
};

constexpr Seen hidden{false, false, false};
constexpr Seen normal{true, false, false};
constexpr Seen normalOnTop{true, false, true};
constexpr Seen maximized{true, true, false};
constexpr Seen maximizedOnTop{true, true, true};

struct Step {
    Act act;
    Seen seen;
};

struct WindowStateCase {
    const char *name;
    // What the preferences file holds at the first start.
    QRectF savedBounds;
    bool savedMaximized;
    bool alwaysOnTop;
    bool minimizeToTray;
    Seen atStart;
    std::vector<Step> steps;
};

void PrintTo(const WindowStateCase &windowCase, std::ostream *out) { *out << windowCase.name; }

std::string text(const std::optional<QRectF> &bounds)
{
    if (!bounds)
        return "none";
    const QRect whole = bounds->toRect();
    return std::to_string(whole.x()) + "," + std::to_string(whole.y()) + " " + std::to_string(whole.width()) + "x" +
           std::to_string(whole.height());
}

// Where a window of these bounds belongs: inside the work area, as a user
// would have it (no wider or higher than the area).
QRect insideWorkArea(QRect bounds, QRect area)
{
    bounds.setWidth(std::min(bounds.width(), area.width()));
    bounds.setHeight(std::min(bounds.height(), area.height()));
    bounds.moveLeft(std::clamp(bounds.left(), area.left(), area.left() + area.width() - bounds.width()));
    bounds.moveTop(std::clamp(bounds.top(), area.top(), area.top() + area.height() - bounds.height()));
    return bounds;
}

class DesktopWindowUnderWindowManagerTest : public ::testing::TestWithParam<WindowStateCase> {
protected:
    void SetUp() override
    {
        if (const std::optional<std::string> absence = windowManagerOrTrayAbsence(view))
            GTEST_SKIP() << *absence;
        ASSERT_TRUE(view.isOpen());
        const std::optional<QRect> area = view.workArea();
        ASSERT_TRUE(area.has_value()) << "the window manager sets no work area";
        workArea = *area;
        registerShellAssets(); // the tray icon's picture
    }

    void TearDown() override
    {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void start()
    {
        DesktopWindowPlatform platform = DesktopWindowPlatform::forThisDesktop(temp.path());
        platform.startup = std::make_unique<XdgAutostartRegistration>(
            QDir(temp.path()).filePath(QStringLiteral("autostart")), QStringLiteral("/opt/lumora/lumora_desk"));
        controller = std::make_unique<DesktopWindowController>(DesktopWindowPreferencesStore(temp.path()),
                                                               std::move(platform), clock,
                                                               [this](int code) { quitCodes.append(code); });
        awaitTask(controller->initialize());
        ASSERT_TRUE(controller->trayReady()) << controller->lastError().value_or(QString()).toStdString();
        finish(controller->activateAfterFirstFrame());
        windowId = id();
        settle();
    }

    void finish(QCoro::Task<void> task) { ASSERT_TRUE(finishOnVirtualClock(clock, std::move(task))); }

    std::uint32_t id() const { return static_cast<std::uint32_t>(controller->window()->winId()); }

    // Until the window manager and the window have handled every change,
    // and the controller's timers (the placement save, minimise to the
    // tray) have run.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(view.settle(id())) << "the window manager or the window did not answer";
            clock.advance(400ms);
            QCoreApplication::processEvents();
        }
        awaitTask(controller->preferencesWritten());
    }

    void act(Act action)
    {
        DesktopWindowController &c = *controller;
        switch (action) {
        case Act::minimize:
            c.minimizeWindow();
            break;
        case Act::show:
            finish(c.showAndFocus());
            break;
        case Act::closeToTray:
            finish(c.requestClose());
            break;
        case Act::toggleMaximized:
            c.toggleMaximized();
            break;
        case Act::alwaysOnTopOn:
        case Act::alwaysOnTopOff:
            finish(c.setAlwaysOnTop(action == Act::alwaysOnTopOn));
            break;
        case Act::exitAndStartAgain:
            finish(c.exitApplication());
            ASSERT_EQ(quitCodes, QList<int>{0});
            quitCodes.clear();
            awaitTask(c.preferencesWritten());
            controller.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            start();
            return;
        }
        // A new native window is a new window to the window manager: what
        // it kept of the old one is gone (and the old one answers no more).
        ASSERT_EQ(id(), windowId) << "the native window is the one the program started with";
        settle();
    }

    // The window manager's view and the saved placement agree with `seen`.
    void expectSeen(const Seen &seen, const QRect &restored, bool savedMaximized, bool savedAbove,
                    const std::string &when)
    {
        SCOPED_TRACE(when);
        const std::uint32_t window = id();
        EXPECT_EQ(window, windowId) << "the native window is the one the program started with";
        EXPECT_EQ(view.isViewable(window), seen.shown);
        if (seen.shown) {
            EXPECT_EQ(view.isMaximized(window), seen.maximized) << view.netWmState(window).join(u' ').toStdString();
            EXPECT_EQ(view.isAbove(window), seen.above) << view.netWmState(window).join(u' ').toStdString();
            if (!seen.maximized) {
                const QRect placed = view.clientGeometry(window);
                EXPECT_EQ(placed, restored) << text(QRectF(placed)) << " instead of " << text(QRectF(restored));
            }
        }
        const DesktopWindowPreferences saved = DesktopWindowPreferencesStore(temp.path()).read();
        EXPECT_EQ(saved.normalBounds, std::optional<QRectF>(QRectF(restored)))
            << "the restored size is kept: " << text(saved.normalBounds) << " instead of " << text(QRectF(restored));
        EXPECT_EQ(saved.maximized, savedMaximized);
        EXPECT_EQ(saved.alwaysOnTop, savedAbove);
        EXPECT_EQ(controller->isMaximized(), savedMaximized);
    }

    WindowManagerView view;
    QRect workArea;
    QTemporaryDir temp;
    VirtualClock clock;
    std::unique_ptr<DesktopWindowController> controller;
    std::uint32_t windowId = 0;
    QList<int> quitCodes;
};

} // namespace

TEST_P(DesktopWindowUnderWindowManagerTest, TheWindowManagerKeepsTheWindowsStateAndTheSavedPlacementAfterEveryStep)
{
    const WindowStateCase &windowCase = GetParam();
    DesktopWindowPreferences saved;
    saved = saved.copyWith({.closeToTray = true,
                            .minimizeToTray = windowCase.minimizeToTray,
                            .alwaysOnTop = windowCase.alwaysOnTop,
                            .normalBounds = windowCase.savedBounds,
                            .maximized = windowCase.savedMaximized});
    awaitTask(DesktopWindowPreferencesStore(temp.path()).write(saved));
    const QRect restored = insideWorkArea(windowCase.savedBounds.toRect(), workArea);

    start();
    bool lastMaximized = windowCase.atStart.maximized;
    bool lastAbove = windowCase.atStart.above;
    expectSeen(windowCase.atStart, restored, lastMaximized, lastAbove, "at the start");
    for (const Step &step : windowCase.steps) {
        act(step.act);
        if (HasFatalFailure())
            return;
        // Hidden, the window keeps the state it was hidden in.
        if (step.seen.shown) {
            lastMaximized = step.seen.maximized;
            lastAbove = step.seen.above;
        }
        expectSeen(step.seen, restored, lastMaximized, lastAbove, std::string("after ") + nameOf(step.act));
    }
}

// The live workspace lays itself out as the window shows and asks for more
// width than the window was closed with: the window still comes back
// maximised, and keeps its restore size.
TEST_F(DesktopWindowUnderWindowManagerTest, AWindowClosedMaximisedComesBackMaximisedWhenTheWorkspaceAsksForRoom)
{
    const QRectF closedAt(100, 80, 1000, 720);
    DesktopWindowPreferences saved;
    saved = saved.copyWith({.closeToTray = true, .normalBounds = closedAt, .maximized = true});
    awaitTask(DesktopWindowPreferencesStore(temp.path()).write(saved));
    struct AtShow final : QObject {
        std::function<void()> run;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show && run)
                std::exchange(run, nullptr)();
            return false;
        }
    } atShow;
    // As the workspace does: its content (the window less 100 of chrome)
    // needs 200 more than it has.
    atShow.run = [this] {
        QCoro::Task<void> asking = controller->setMinimumContentWidth(900, 1100);
    };
    DesktopWindowPlatform platform = DesktopWindowPlatform::forThisDesktop(temp.path());
    platform.startup = std::make_unique<XdgAutostartRegistration>(
        QDir(temp.path()).filePath(QStringLiteral("autostart")), QStringLiteral("/opt/lumora/lumora_desk"));
    controller = std::make_unique<DesktopWindowController>(DesktopWindowPreferencesStore(temp.path()),
                                                           std::move(platform), clock, [](int) {});
    controller->window()->installEventFilter(&atShow);
    awaitTask(controller->initialize());
    finish(controller->activateAfterFirstFrame());
    windowId = id();
    settle();
    EXPECT_TRUE(view.isMaximized(id())) << view.netWmState(id()).join(u' ').toStdString();
    EXPECT_TRUE(controller->isMaximized());
    EXPECT_EQ(controller->window()->minimumSize(), QSize(1200, 700)) << "the window's own minimum, once maximised";
    EXPECT_TRUE(DesktopWindowPreferencesStore(temp.path()).read().maximized);

    // Restored, it is as wide as the workspace needs, where it was closed.
    act(Act::toggleMaximized);
    EXPECT_FALSE(view.isMaximized(id()));
    EXPECT_EQ(view.clientGeometry(id()), QRect(100, 80, 1200, 720));
}

namespace {

// Inside the work area that the tray at the bottom leaves.
const QRectF besideTheTop(0, 50, 1255, 700);
const QRectF inTheMiddle(100, 80, 1000, 720);

} // namespace

INSTANTIATE_TEST_SUITE_P(
    EveryPath, DesktopWindowUnderWindowManagerTest,
    ::testing::Values(
        WindowStateCase{"StartMaximized", besideTheTop, true, false, false, maximized,
                        {{Act::closeToTray, hidden},
                         {Act::show, maximized},
                         {Act::closeToTray, hidden},
                         {Act::show, maximized},
                         {Act::exitAndStartAgain, maximized},
                         {Act::toggleMaximized, normal}}},
        WindowStateCase{"StartNormal", inTheMiddle, false, false, false, normal,
                        {{Act::toggleMaximized, maximized},
                         {Act::toggleMaximized, normal},
                         {Act::exitAndStartAgain, normal}}},
        WindowStateCase{"StartOffScreen", QRectF(3000, 2000, 1000, 720), false, false, false, normal,
                        {{Act::exitAndStartAgain, normal}}},
        WindowStateCase{"AlwaysOnTopWhileMaximized", besideTheTop, true, false, false, maximized,
                        {{Act::alwaysOnTopOn, maximizedOnTop},
                         {Act::toggleMaximized, normalOnTop},
                         {Act::alwaysOnTopOff, normal},
                         {Act::toggleMaximized, maximized},
                         {Act::exitAndStartAgain, maximized}}},
        WindowStateCase{"AlwaysOnTopWhileNormal", inTheMiddle, false, false, false, normal,
                        {{Act::alwaysOnTopOn, normalOnTop},
                         {Act::alwaysOnTopOff, normal},
                         {Act::alwaysOnTopOn, normalOnTop},
                         {Act::closeToTray, hidden},
                         {Act::show, normalOnTop},
                         {Act::exitAndStartAgain, normalOnTop}}},
        // Twice there and back: a window made anew at a return would be a
        // stranger to the window manager from then on.
        WindowStateCase{"MinimizeToTrayAndBackOnTop", inTheMiddle, false, true, true, normalOnTop,
                        {{Act::minimize, hidden},
                         {Act::show, normalOnTop},
                         {Act::minimize, hidden},
                         {Act::show, normalOnTop}}},
        WindowStateCase{"MinimizeToTrayAndBackMaximizedOnTop", besideTheTop, true, true, true, maximizedOnTop,
                        {{Act::minimize, hidden},
                         {Act::show, maximizedOnTop},
                         {Act::minimize, hidden},
                         {Act::show, maximizedOnTop},
                         {Act::toggleMaximized, normalOnTop}}},
        WindowStateCase{"CloseToTrayAndBackOnTop", inTheMiddle, false, true, false, normalOnTop,
                        {{Act::closeToTray, hidden},
                         {Act::show, normalOnTop},
                         {Act::closeToTray, hidden},
                         {Act::show, normalOnTop},
                         {Act::alwaysOnTopOff, normal},
                         {Act::closeToTray, hidden},
                         {Act::show, normal},
                         {Act::exitAndStartAgain, normal}}}),
    [](const ::testing::TestParamInfo<WindowStateCase> &param) { return std::string(param.param.name); });
