/*
 * Runs DesktopWindowController over the real QtTrayIconService, with the main window and the
 * displays faked. A right press signalled by the tray makes the controller show its menu, a
 * simulated click chooses an item, and the tests wait for the effect on the controller, the fake
 * window or the recorded quit codes. They also watch whether the menu object survives its own
 * mouse release, since a choice can make the controller replace the menu. The fixture finishes the
 * controller's start before a menu is opened.
 */
#include "app/windowing/desktop_window_controller.h"
#include "app/windowing/qt_tray_icon_service.h"

#include "app/windowing/xdg_autostart_registration.h"
#include "fake_desktop_platform.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"
#include "support/virtual_clock_task.h"
#include "ui/assets/shell_assets.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

using namespace std::chrono_literals;

namespace {

// The main window controller over the real tray icon, on a display that has
// a system tray (the binary runs on xcb where it can), with a fake window.
// Items are chosen as the menu gets them from the pointer: a press and a
// release on the item's rectangle of the shown menu.
class TrayMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "the tray needs an X display; this run is on " << QGuiApplication::platformName().toStdString();
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            GTEST_SKIP() << "the X display has no system tray (start trayer on it)";
        registerShellAssets(); // the tray icon's picture
        DesktopWindowPlatform platform;
        auto windowOwned = std::make_unique<FakeManagedWindow>();
        // Taken before ownership moves into the platform and on into the controller, so the tests
        // can still drive the fake and read its state.
        window = windowOwned.get();
        auto displays = std::make_unique<FakeDisplayService>();
        displays->list = {display("main", {0, 0}, {1920, 1080}, 40)};
        displays->primaryId = QStringLiteral("main");
        auto trayOwned = std::make_unique<QtTrayIconService>();
        tray = trayOwned.get();
        platform.window = std::move(windowOwned);
        platform.displays = std::move(displays);
        platform.tray = std::move(trayOwned);
        platform.startup = std::make_unique<XdgAutostartRegistration>(
            QDir(temp.path()).filePath(QStringLiteral("autostart")), QStringLiteral("/opt/lumora/lumora_desk"));
        platform.supportDirectory = temp.path();
        controller = std::make_unique<DesktopWindowController>(DesktopWindowPreferencesStore(temp.path()),
                                                               std::move(platform), clock,
                                                               [this](int code) { quitCodes.append(code); });
        // Takes the place of the program's writers and only counts its runs, so the exit test can
        // tell that it ran exactly once.
        controller->setShutdownHook([this]() -> QCoro::Task<void> {
            ++shutdowns;
            co_return;
        });
        awaitTask(controller->initialize());
        ASSERT_TRUE(controller->trayReady()) << controller->lastError().value_or(QString()).toStdString();
        finish(controller->activateAfterFirstFrame());
    }

    void TearDown() override
    {
        // TearDown also runs after a skip in SetUp, when the controller is still null; reset()
        // then does nothing.
        controller.reset();
        // Deletes what was handed to deleteLater(), so no menu or icon of this controller lives on
        // into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the virtual clock until the task is done.
    void finish(QCoro::Task<void> task) { ASSERT_TRUE(finishOnVirtualClock(clock, std::move(task))); }

    // The tray host reports a right press; the controller opens the menu.
    QMenu *openMenu()
    {
        Q_EMIT tray->rightPressed();
        // Null when no popup is open, and also when the open popup isn't a QMenu, so callers check
        // the result before they use it.
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    // Presses and releases the pointer on the item. The menu is the one that
    // was shown; false when it was destroyed inside its own release.
    bool choose(QMenu *menu, const QString &label)
    {
        QAction *item = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == label)
                item = action;
        // ASSERT macros need a function that returns void, so a missing item is recorded with
        // EXPECT and left by the return below.
        EXPECT_NE(item, nullptr) << label.toStdString();
        if (!item)
            return false;
        const QPoint centre = menu->actionGeometry(item).center();
        // Turns null when the menu is destroyed, so the question can be answered after the click
        // without touching a deleted object.
        const QPointer<QMenu> alive(menu);
        // Press and release are both delivered before this returns, so a menu deleted by its own
        // release handler is already gone on the next line.
        QTest::mouseClick(menu, Qt::LeftButton, {}, centre);
        return !alive.isNull();
    }

    QTemporaryDir temp;
    VirtualClock clock;
    FakeManagedWindow *window = nullptr;
    QtTrayIconService *tray = nullptr;
    std::unique_ptr<DesktopWindowController> controller;
    // A list and not a single value, so a second call of the quit callback would show in the
    // comparison with {0}.
    QList<int> quitCodes;
    int shutdowns = 0;
};

// What each item does, and whether choosing it builds a new menu.
struct TrayItemCase {
    // Used as the test's name suffix as well, so it must be unique among the cases and hold only
    // letters, digits or underscores.
    const char *name;
    // A function and not a text, because the cases are built before there is a controller to ask
    // for its labels.
    QString (*label)(const DesktopWindowController &);
    // Before the menu opens.
    void (*prepare)(TrayMenuTest &, DesktopWindowController &);
    // True once the item took effect.
    bool (*done)(const DesktopWindowController &, const FakeManagedWindow &, const QList<int> &quitCodes);
    // Tells whether the clicked menu must be destroyed once the click has returned, or must still
    // exist when the item has taken effect.
    bool replacesMenu;
};

// gtest finds this by argument-dependent lookup and prints the case's name in place of its raw
// bytes.
void PrintTo(const TrayItemCase &item, std::ostream *out) { *out << item.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from TrayMenuTest.
class TrayMenuItemTest : public TrayMenuTest, public ::testing::WithParamInterface<TrayItemCase> {};

} // namespace

TEST_P(TrayMenuItemTest, TheMenuOutlivesTheClickOnItsItemAndTheItemActsAfterIt)
{
    const TrayItemCase &item = GetParam();
    DesktopWindowController &c = *controller;
    item.prepare(*this, c);
    QMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr) << "the menu is shown";
    const QPointer<QMenu> shown(menu);

    EXPECT_TRUE(choose(menu, item.label(c))) << "the menu is never destroyed inside its own mouse release";
    ASSERT_TRUE(waitUntil([&] { return item.done(c, *window, quitCodes); }));
    if (item.replacesMenu)
        EXPECT_TRUE(waitUntil([&] { return shown.isNull(); })) << "the old menu goes once the click has returned";
    else
        EXPECT_FALSE(shown.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    EveryItem, TrayMenuItemTest,
    ::testing::Values(
        TrayItemCase{"ShowLumora", [](const DesktopWindowController &c) { return c.trayLabels().showWindow; },
                     [](TrayMenuTest &, DesktopWindowController &c) { awaitTask(c.hideToTray()); },
                     [](const DesktopWindowController &c, const FakeManagedWindow &w, const QList<int> &) {
                         // The case hides the window to the tray first, so both the controller and
                         // the fake window have to change for this to become true.
                         return !c.isHidden() && w.visible;
                     },
                     false},
        TrayItemCase{"AlwaysOnTop", [](const DesktopWindowController &c) { return c.trayLabels().alwaysOnTop; },
                     [](TrayMenuTest &, DesktopWindowController &) {},
                     [](const DesktopWindowController &c, const FakeManagedWindow &w, const QList<int> &) {
                         // On top is the starting value with no saved preferences, so a single
                         // click must turn it off, in the preferences and on the window alike.
                         return !c.preferences().alwaysOnTop && !w.alwaysOnTop;
                     },
                     true},
        TrayItemCase{"ExitLumora", [](const DesktopWindowController &c) { return c.trayLabels().exit; },
                     [](TrayMenuTest &, DesktopWindowController &) {},
                     [](const DesktopWindowController &, const FakeManagedWindow &, const QList<int> &codes) {
                         return !codes.isEmpty();
                     },
                     true}),
    [](const ::testing::TestParamInfo<TrayItemCase> &param) { return std::string(param.param.name); });

TEST_F(TrayMenuTest, ExitFromTheTrayRunsEveryShutdownStepAndEndsWithZero)
{
    DesktopWindowController &c = *controller;
    window->userMove({300, 200});
    window->userClose(); // to the tray, as closing the window does by default
    ASSERT_TRUE(waitUntil([&] { return c.isHidden(); }));

    QMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(choose(menu, c.trayLabels().exit));
    ASSERT_TRUE(waitUntil([&] { return !quitCodes.isEmpty(); }));
    EXPECT_EQ(quitCodes, QList<int>{0});
    EXPECT_EQ(shutdowns, 1);
    EXPECT_FALSE(c.trayReady()) << "the tray icon is removed";
    EXPECT_FALSE(window->visible);
    // The write may still be under way when the quit callback is called, so it is awaited before
    // the file is read back.
    awaitTask(c.preferencesWritten());
    // The position is the one given to userMove(); 1000 by 800 is the size the window already had,
    // which a move leaves alone.
    EXPECT_EQ(DesktopWindowPreferencesStore(temp.path()).read().normalBounds, QRectF(300, 200, 1000, 800));
}

TEST_F(TrayMenuTest, AlwaysOnTopTwiceFromTheMenuShowsTheCheckOfTheLastChoice)
{
    DesktopWindowController &c = *controller;
    // The setting starts as true, so the first click gives false and the second gives true again.
    for (const bool expected : {false, true}) {
        QMenu *menu = openMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(choose(menu, c.trayLabels().alwaysOnTop));
        ASSERT_TRUE(waitUntil([&] { return c.preferences().alwaysOnTop == expected; }));
        EXPECT_EQ(window->alwaysOnTop, expected);
        QMenu *rebuilt = nullptr;
        // The menu is replaced only some time after the click, so openMenu() is repeated until it
        // returns another QMenu than the clicked one.
        ASSERT_TRUE(waitUntil([&] {
            rebuilt = openMenu();
            return rebuilt && rebuilt != menu;
        }));
        const QList<QAction *> actions = rebuilt->actions();
        // Checked before at(1), which must not be called with an index out of range.
        ASSERT_EQ(actions.size(), 4);
        EXPECT_TRUE(actions.at(1)->isCheckable());
        EXPECT_EQ(actions.at(1)->isChecked(), expected);
        rebuilt->hide();
    }
}
