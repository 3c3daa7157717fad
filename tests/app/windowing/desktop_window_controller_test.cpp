/*
 * Drives the window controller through whole program lives: initialise, first frame, use, exit.
 * The fixture hands it fakes for the window, displays and tray, which the tests poke to play the
 * user or the window manager and then read back for what the controller asked of them. Preferences
 * and the autostart entry are real files in a temporary folder, so a second controller over the
 * same folder stands for the next start. Delays run on a virtual clock: a test must advance it for
 * a timed step to happen, and then wait for started writes before reading the disk.
 */
#include "app/windowing/desktop_window_controller.h"

#include "app/windowing/xdg_autostart_registration.h"
#include "support/await_task.h"
#include "support/qt_printers.h"
#include "ui/assets/shell_assets.h"
#include "fake_desktop_platform.h"
#include "support/virtual_clock.h"
#include "support/virtual_clock_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char *executable = "/opt/lumora/lumora_desk";

// The controller over a fake window, displays and tray, with the real
// preference file and autostart entry in a temporary folder.
class DesktopWindowControllerTest : public ::testing::Test {
protected:
    // Two equal displays side by side, each with 40 of its height taken, so both have a visible
    // area of 1920 x 1040. The expected positions in the placement tests are computed from these
    // numbers.
    DesktopWindowControllerTest()
    {
        registerShellAssets(); // the tray icon's picture
        screens.list = {display("left", {0, 0}, {1920, 1080}, 40), display("right", {1920, 0}, {1920, 1080}, 40)};
        screens.primaryId = QStringLiteral("left");
    }

    QString dir() const { return temp.path(); }
    QString preferencesPath() const { return QDir(dir()).filePath(QStringLiteral("desktop_window_preferences.json")); }
    // Each call gives a new object over the same folder and executable. The state lives in the
    // entry on disk, so a test can change it here and the controller's own registration sees the
    // change.
    XdgAutostartRegistration autostart() const
    {
        return XdgAutostartRegistration(QDir(dir()).filePath(QStringLiteral("autostart")), QString::fromLatin1(executable));
    }

    // Writes through a separate store, so the values reach a controller only if this runs before
    // its initialize().
    void writePreferences(const DesktopWindowPreferences &preferences)
    {
        DesktopWindowPreferencesStore store(dir());
        awaitTask(store.write(preferences));
    }

    // Reads the disk with a fresh store and not the controller's memory. A write still under way
    // may be missed, so tests call settle() first.
    DesktopWindowPreferences stored() const { return DesktopWindowPreferencesStore(dir()).read(); }

    // Builds a controller without initialising it. The fakes pass into its ownership, and the raw
    // pointers kept here stay valid only as long as that controller lives; each build points them
    // at the new fakes.
    DesktopWindowController &build(bool trayAvailable = true)
    {
        DesktopWindowPlatform platform;
        auto windowOwned = std::make_unique<FakeManagedWindow>();
        auto displaysOwned = std::make_unique<FakeDisplayService>();
        auto trayOwned = std::make_unique<FakeTrayIconService>();
        window = windowOwned.get();
        // Must be set before the controller is made, so that it meets a window which already has a
        // size.
        window->currentBounds = initialBounds;
        displaysOwned->list = screens.list;
        displaysOwned->primaryId = screens.primaryId;
        displays = displaysOwned.get();
        tray = trayOwned.get();
        tray->available = trayAvailable;
        platform.window = std::move(windowOwned);
        platform.displays = std::move(displaysOwned);
        platform.tray = std::move(trayOwned);
        platform.startup = std::make_unique<XdgAutostartRegistration>(autostart());
        platform.supportDirectory = dir();
        // Taken over at this moment: a test with its own translations has to set loader before it
        // builds the controller. Left empty, the packaged texts are used.
        platform.loadTranslations = loader;
        // The new controller is constructed before the assignment destroys an earlier one. Tests
        // that need the old one gone first call controller.reset() themselves.
        controller = std::make_unique<DesktopWindowController>(DesktopWindowPreferencesStore(dir()),
                                                               std::move(platform), clock,
                                                               [this](int code) { quitCodes.append(code); });
        return *controller;
    }

    // Stops before activation: the tray and the preferences are ready, but the window has not been
    // shown. Tests use this state to act between the two stages.
    DesktopWindowController &initialized(bool trayAvailable = true)
    {
        build(trayAvailable);
        awaitTask(controller->initialize());
        return *controller;
    }

    // Activation waits on the clock, so it is finished by advancing virtual time; a plain
    // awaitTask would leave those waits standing.
    DesktopWindowController &activated(bool trayAvailable = true)
    {
        initialized(trayAvailable);
        auto activation = controller->activateAfterFirstFrame();
        finish(std::move(activation));
        return *controller;
    }

    // Runs the virtual clock until the task is done.
    void finish(QCoro::Task<void> task) { ASSERT_TRUE(finishOnVirtualClock(clock, std::move(task))); }

    // Waits for writes already started and does not move the clock. A save still held back by its
    // 300 ms delay stays unwritten, which the test of the moves relies on.
    void settle()
    {
        awaitTask(controller->preferencesWritten());
    }

    QTemporaryDir temp;
    VirtualClock clock;
    FakeDisplayService screens; // what the next controller's display service reports
    FakeDisplayService *displays = nullptr;
    QRectF initialBounds{100, 100, 1000, 800};
    DesktopWindowPlatform::TranslationLoader loader;
    FakeManagedWindow *window = nullptr;
    FakeTrayIconService *tray = nullptr;
    QList<int> quitCodes;
    // Declared last and so destroyed first, while the clock and the temporary folder it works with
    // still exist.
    std::unique_ptr<DesktopWindowController> controller;
};

// Takes far longer than the exit allows. The counter is written through a pointer after the sleep,
// so it must outlive the coroutine.
QCoro::Task<void> slowShutdown(Clock &clock, int *finished)
{
    co_await clock.sleep(60s);
    ++*finished;
}

} // namespace

TEST_F(DesktopWindowControllerTest, InitialisePreparesTheWindowAndTheTray)
{
    // A display lower than the usual minimum height of 700: the height is capped at the visible
    // 680, while the width of 720 fits and stays.
    screens.list = {display("small", {0, 0}, {1280, 720}, 40)};
    screens.primaryId = QStringLiteral("small");
    DesktopWindowController &c = initialized();
    EXPECT_TRUE(c.isInitialized());
    EXPECT_TRUE(window->titleBarHidden);
    EXPECT_EQ(window->minimum, QSizeF(720, 680)) << "the visible area is 1280 x 680";
    EXPECT_TRUE(window->preventClose);
    EXPECT_TRUE(window->alwaysOnTop);
    EXPECT_FALSE(window->visible) << "shown only at activation";
    ASSERT_TRUE(c.trayReady());
    EXPECT_EQ(tray->toolTip, QStringLiteral("Lumora Desk"));
    // The tray is given the path of a real file, so the packaged picture has to be copied out into
    // the support folder first.
    EXPECT_TRUE(QFile::exists(tray->icon));
    EXPECT_TRUE(tray->icon.startsWith(QDir(dir()).filePath(QStringLiteral("tray/"))));
    // The order is part of the contract, since other tests reach entries by index: show, always on
    // top, separator, exit. The check mark of the second starts set because always on top is on by
    // default.
    ASSERT_EQ(tray->menu.size(), 4);
    EXPECT_EQ(tray->menu.at(0), (TrayMenuItem{QStringLiteral("show_window"), TrayMenuItem::Kind::normal,
                                              QStringLiteral("Show Lumora"), false, false}));
    EXPECT_EQ(tray->menu.at(1), (TrayMenuItem{QStringLiteral("always_on_top"), TrayMenuItem::Kind::checkbox,
                                              QStringLiteral("Always on Top"), true, false}));
    EXPECT_EQ(tray->menu.at(2).kind, TrayMenuItem::Kind::separator);
    EXPECT_TRUE(tray->menu.at(2).disabled);
    EXPECT_EQ(tray->menu.at(3).key, QStringLiteral("exit_app"));
    EXPECT_EQ(tray->menu.at(3).label, QStringLiteral("Exit Lumora"));
    EXPECT_FALSE(c.lastError().has_value());
}

TEST_F(DesktopWindowControllerTest, TheStartAtLoginEntryCorrectsThePreferenceAtEveryStart)
{
    // An entry made by this executable: the preference follows it.
    auto entry = autostart();
    // Made before the controller exists and with no preference file present, so the true read
    // below can come only from the entry.
    entry.enable();
    initialized();
    EXPECT_TRUE(controller->preferences().startWithWindows);
    settle();
    EXPECT_TRUE(stored().startWithWindows);

    // The entry is gone: the stored true is corrected back.
    entry.disable();
    // The first controller must be gone before the next start reads the folder; otherwise two of
    // them would work on the same files.
    controller.reset();
    initialized();
    EXPECT_FALSE(controller->preferences().startWithWindows);
    settle();
    EXPECT_FALSE(stored().startWithWindows);
}

TEST_F(DesktopWindowControllerTest, TheTrayIconFileIsRewrittenOnlyWhenItsLengthDiffers)
{
    const QString path = QDir(dir()).filePath(QStringLiteral("tray/lumora_tray.svg"));
    QFile asset(QString::fromLatin1(DesktopWindowController::trayIconAsset));
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    const QByteArray packaged = asset.readAll();
    // Opening a file for writing does not create its folder, and here the test writes before the
    // controller has made one.
    QDir().mkpath(QDir(dir()).filePath(QStringLiteral("tray")));
    const auto writeFile = [&](const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    // Uses EXPECT because the lambda returns a value; the ASSERT macros work only where the
    // function returns void.
    const auto readFile = [&] {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    // Other bytes of the right length show that the length alone is compared: this file is kept as
    // it is, while the five bytes of "short" below are replaced.
    const QByteArray sameLength(packaged.size(), 'x');
    writeFile(sameLength);
    initialized();
    EXPECT_EQ(readFile(), sameLength);

    writeFile("short");
    controller.reset();
    initialized();
    EXPECT_EQ(readFile(), packaged);
}

TEST_F(DesktopWindowControllerTest, WithoutATrayCloseExitsAndTheTraySettingsAreRefused)
{
    DesktopWindowController &c = activated(false);
    EXPECT_FALSE(c.trayReady());
    ASSERT_TRUE(c.lastError().has_value());
    EXPECT_TRUE(c.lastError()->startsWith(QStringLiteral("System tray could not be initialized: ")));
    // The reason is appended to the message without the prefix naming the kind of error, so that
    // the user reads a plain sentence.
    EXPECT_FALSE(c.lastError()->contains(QStringLiteral("Unsupported operation: "))) << c.lastError()->toStdString();
    EXPECT_EQ(c.lastFailure(), DesktopWindowFailure::trayUnavailable);
    EXPECT_EQ(tray->menusSet, 0) << "the menu is never built";

    // Close-to-tray is on, but without a tray a close ends the program.
    ASSERT_TRUE(c.preferences().closeToTray);
    window->userClose();
    ASSERT_TRUE(waitUntil([&] { return !quitCodes.isEmpty(); }));
    EXPECT_EQ(quitCodes, QList<int>{0});

    // Pointers to the setter and a reader of the value let both settings go through the same
    // steps, each with its own refusal text.
    const struct {
        QCoro::Task<void> (DesktopWindowController::*setter)(bool);
        bool (*value)(const DesktopWindowPreferences &);
        const char *refusal;
    } cases[] = {
        {&DesktopWindowController::setCloseToTray, [](const DesktopWindowPreferences &p) { return p.closeToTray; },
         "System tray is unavailable, so Close to tray cannot be enabled."},
        {&DesktopWindowController::setMinimizeToTray,
         [](const DesktopWindowPreferences &p) { return p.minimizeToTray; },
         "System tray is unavailable, so Minimize to tray cannot be enabled."},
    };
    for (const auto &item : cases) {
        // Off comes first because closeToTray starts as true: without this step, a refused switch
        // to on would still read as true and prove nothing.
        awaitTask((c.*item.setter)(false));
        EXPECT_FALSE(item.value(c.preferences())) << "disabling always works";
        awaitTask((c.*item.setter)(true));
        EXPECT_FALSE(item.value(c.preferences()));
        EXPECT_EQ(c.lastError(), QString::fromLatin1(item.refusal));
    }
    settle();
    EXPECT_FALSE(stored().closeToTray);
}

TEST_F(DesktopWindowControllerTest, CloseHidesToTheTrayAndTheTrayBringsTheWindowBack)
{
    DesktopWindowController &c = activated();
    // The clock is not advanced after this move, so its delayed save cannot be due. The new
    // position on disk below must come from the close itself.
    window->userMove({300, 200});
    window->userClose();
    ASSERT_TRUE(waitUntil([&] { return c.isHidden(); }));
    EXPECT_FALSE(window->visible);
    EXPECT_TRUE(quitCodes.isEmpty());
    settle();
    EXPECT_EQ(stored().normalBounds, QRectF(300, 200, 1000, 800)) << "the placement was captured first";

    tray->pressRight();
    EXPECT_EQ(tray->popUps, 1);
    // Activation may have focused the window already, so the count is compared with this value and
    // not with zero.
    const int focuses = window->focuses;
    tray->pressLeft();
    ASSERT_TRUE(waitUntil([&] { return !c.isHidden(); }));
    EXPECT_TRUE(window->visible);
    EXPECT_GT(window->focuses, focuses);

    // The same through the menu's item.
    awaitTask(c.hideToTray());
    EXPECT_TRUE(c.isHidden());
    tray->click("show_window");
    EXPECT_FALSE(c.isHidden());
    EXPECT_TRUE(window->visible);
}

TEST_F(DesktopWindowControllerTest, MinimisingToTheTrayHidesLaterWithoutSavingTheMinimisedBounds)
{
    DesktopWindowController &c = activated();
    awaitTask(c.setMinimizeToTray(true));
    settle();
    const auto normal = stored().normalBounds;
    // Makes sure that the normal bounds are on disk before the minimise; otherwise the comparison
    // at the end could match two empty values.
    ASSERT_EQ(normal, QRectF(100, 100, 1000, 800));

    window->currentBounds = QRectF(0, 1040, 160, 28); // where a minimised window may report itself
    c.minimizeWindow();
    // One millisecond short of the 60 ms delay: still shown. The next millisecond completes it,
    // and the hide follows.
    clock.advance(59ms);
    EXPECT_FALSE(c.isHidden());
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return c.isHidden(); }));
    EXPECT_FALSE(window->visible);
    settle();
    EXPECT_EQ(stored().normalBounds, normal);
}

namespace {

// One thing that happens to a window minimised to the tray, in the order a
// window manager and a hand may bring them.
enum class TrayStep {
    minimize,         // the caption's minimise button
    reportMinimized,  // the window manager reports the window minimised
    reportRestored,   // ... and restored (the taskbar, or the end of a map)
    showFromTheTray,  // a click on the tray icon
    // Leaves 40 ms of the delay before the hide, whereas wait60ms runs through it completely.
    wait20ms,
    wait60ms,
};

// One order of events and its outcome. The name also becomes part of the test's name, so it must
// be unique and made of letters and digits only.
struct TrayOrderCase {
    const char *name;
    std::vector<TrayStep> steps;
    bool endsHidden;
};

// GoogleTest finds this by the type of its argument, so it must stay in the same namespace as
// TrayOrderCase. Without it, a failure would print the raw bytes of the struct.
void PrintTo(const TrayOrderCase &order, std::ostream *out) { *out << order.name; }

// Joins the fixture with the parameter: TEST_P needs both, and the tests of the plain fixture stay
// free of parameters.
class MinimizeToTrayOrderTest : public DesktopWindowControllerTest,
                                public ::testing::WithParamInterface<TrayOrderCase> {};

} // namespace

// The hide to the tray waits 60 ms after a minimise: whatever brings the
// window back meanwhile cancels it, and it hides only a window that is
// still minimised when the time comes.
TEST_P(MinimizeToTrayOrderTest, TheHideToTheTrayHappensOnlyToAWindowStillMinimisedWhenItsTimeComes)
{
    DesktopWindowController &c = activated();
    awaitTask(c.setMinimizeToTray(true));
    for (const TrayStep step : GetParam().steps) {
        switch (step) {
        case TrayStep::minimize:
            c.minimizeWindow();
            break;
        case TrayStep::reportMinimized:
            // The state is set before the signal, so a handler that asks the window finds what the
            // signal has just announced.
            window->minimizedState = true;
            Q_EMIT window->minimized();
            break;
        case TrayStep::reportRestored:
            window->minimizedState = false;
            Q_EMIT window->restored();
            break;
        case TrayStep::showFromTheTray:
            tray->pressLeft();
            break;
        case TrayStep::wait20ms:
        case TrayStep::wait60ms:
            // Advancing the clock makes the waits due; running the event loop then lets work
            // queued by them go on before the next step.
            clock.advance(step == TrayStep::wait20ms ? 20ms : 60ms);
            QCoreApplication::processEvents();
            break;
        }
    }
    // Far beyond the 60 ms, so a hide that should have been cancelled would have happened by now
    // and show in the checks below.
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.isHidden(), GetParam().endsHidden);
    EXPECT_EQ(window->visible, !GetParam().endsHidden);
}

// In the case of a second minimise after a restore, the first hide would be due at 60 ms but is
// cancelled at 20 ms. The second minimise starts its own delay at 20 ms, which ends at 80 ms, when
// wait60ms is over.
INSTANTIATE_TEST_SUITE_P(
    EveryOrder, MinimizeToTrayOrderTest,
    ::testing::Values(
        TrayOrderCase{"MinimisedAndLeft", {TrayStep::minimize, TrayStep::wait60ms}, true},
        TrayOrderCase{"ShownFromTheTrayBeforeTheHide",
                      {TrayStep::minimize, TrayStep::wait20ms, TrayStep::showFromTheTray}, false},
        TrayOrderCase{"RestoredFromTheTaskbarBeforeTheHide",
                      {TrayStep::minimize, TrayStep::wait20ms, TrayStep::reportRestored}, false},
        // The window manager maps the window shown from the tray and
        // reports it minimised for a moment on the way.
        TrayOrderCase{"AShowReportedAsAMinimiseForAMoment",
                      {TrayStep::minimize, TrayStep::wait60ms, TrayStep::showFromTheTray,
                       TrayStep::reportMinimized, TrayStep::wait20ms, TrayStep::reportRestored},
                      false},
        // A cancelled hide leaves the next minimise its own hide.
        TrayOrderCase{"MinimisedAgainAfterARestore",
                      {TrayStep::minimize, TrayStep::wait20ms, TrayStep::reportRestored, TrayStep::minimize,
                       TrayStep::wait60ms},
                      true},
        TrayOrderCase{"MinimisedAgainAfterAShow",
                      {TrayStep::minimize, TrayStep::wait20ms, TrayStep::showFromTheTray, TrayStep::minimize,
                       TrayStep::wait60ms},
                      true}),
    [](const ::testing::TestParamInfo<TrayOrderCase> &param) { return std::string(param.param.name); });

TEST_F(DesktopWindowControllerTest, TheTrayMenuSwitchesAlwaysOnTopAndEndsTheProgram)
{
    DesktopWindowController &c = activated();
    tray->click("always_on_top");
    ASSERT_TRUE(waitUntil([&] { return !c.preferences().alwaysOnTop; }));
    settle();
    EXPECT_FALSE(window->alwaysOnTop);
    EXPECT_FALSE(tray->menu.at(1).checked) << "the check mark follows";
    EXPECT_FALSE(stored().alwaysOnTop);

    // A key that is not in the menu is ignored; above all, it must not end the program.
    tray->click("unknown_key");
    EXPECT_FALSE(c.isExiting());
    tray->click("exit_app");
    EXPECT_TRUE(c.isExiting());
    // The click has already begun the exit. This second call joins it and the program still quits
    // just once, as the single code below shows.
    finish(c.exitApplication());
    EXPECT_EQ(quitCodes, QList<int>{0});
    EXPECT_TRUE(tray->destroyed);
    EXPECT_FALSE(c.trayReady());
}

TEST_F(DesktopWindowControllerTest, AlwaysOnTopToTheSameValueWritesNothingAndAFailureKeepsIt)
{
    DesktopWindowController &c = initialized();
    // Always on top is on by default, so this changes nothing. That no file exists afterwards also
    // shows that a start with nothing to correct writes none.
    awaitTask(c.setAlwaysOnTop(true));
    settle();
    EXPECT_FALSE(QFile::exists(preferencesPath()));

    // The fake refuses operations by name, and that name returns in the error text checked below.
    // The preference must keep the old value, since the window never changed.
    window->failing.insert(QStringLiteral("setAlwaysOnTop"));
    awaitTask(c.setAlwaysOnTop(false));
    EXPECT_TRUE(c.preferences().alwaysOnTop);
    EXPECT_EQ(c.lastError(), QStringLiteral("Could not change Always on Top: setAlwaysOnTop refused"));
}

// A window of the program that belongs above this one (the compact
// overlay) hears whenever it is put anew in the stacking.
TEST_F(DesktopWindowControllerTest, TellsWhenTheWindowIsPutAnewInTheStacking)
{
    DesktopWindowController &c = activated();
    int told = 0;
    // Connected after activation, so anything signalled during the start is not counted.
    QObject::connect(&c, &DesktopWindowController::stackingChanged, [&] { ++told; });
    awaitTask(c.setAlwaysOnTop(false));
    EXPECT_EQ(told, 1);
    awaitTask(c.setAlwaysOnTop(false));
    EXPECT_EQ(told, 1) << "no change";
    window->failing.insert(QStringLiteral("setAlwaysOnTop"));
    awaitTask(c.setAlwaysOnTop(true));
    EXPECT_EQ(told, 1) << "refused";
    window->failing.clear();
    // The refused call left the preference off, so asking for the same value again is a real
    // change and is signalled.
    awaitTask(c.setAlwaysOnTop(true));
    EXPECT_EQ(told, 2);
    tray->pressLeft(); // brought to the front
    EXPECT_EQ(told, 3);
}

TEST_F(DesktopWindowControllerTest, StartAtLoginWritesAndRemovesTheEntry)
{
    DesktopWindowController &c = initialized();
    awaitTask(c.setStartWithWindows(true));
    EXPECT_TRUE(autostart().isEnabled());
    EXPECT_TRUE(c.preferences().startWithWindows);
    settle();
    EXPECT_TRUE(stored().startWithWindows);
    awaitTask(c.setStartWithWindows(false));
    EXPECT_FALSE(QFile::exists(autostart().entryPath()));
    EXPECT_FALSE(c.preferences().startWithWindows);

    // An autostart folder that cannot exist (a file is in its place).
    QFile blocker(QDir(dir()).filePath(QStringLiteral("autostart")));
    // Switching off removed the entry but may leave its folder. The folder has to go before a file
    // can take its place.
    QDir(QDir(dir()).filePath(QStringLiteral("autostart"))).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    awaitTask(c.setStartWithWindows(true));
    EXPECT_FALSE(c.preferences().startWithWindows);
    ASSERT_TRUE(c.lastError().has_value());
    EXPECT_TRUE(c.lastError()->startsWith(QStringLiteral("Could not update Start at login: "))) << c.lastError()->toStdString();
    EXPECT_FALSE(c.lastError()->contains(QStringLiteral("Bad state: "))) << c.lastError()->toStdString();
    EXPECT_EQ(c.lastFailure(), DesktopWindowFailure::startAtLoginChange);
}

TEST_F(DesktopWindowControllerTest, ExitRunsOnceAndGivesTheShutdownAtMostTenSeconds)
{
    DesktopWindowController &c = activated();
    int finished = 0;
    // The hook needs 60 seconds on the same virtual clock, so the limit of ten is what ends the
    // wait here.
    c.setShutdownHook([this, &finished] { return slowShutdown(clock, &finished); });
    // The first part of the exit runs within the call itself: the window is hidden and the tray
    // removed before either task is awaited. Both tasks are kept, so the second request overlaps
    // the first.
    auto exiting = c.exitApplication();
    auto again = c.exitApplication();
    EXPECT_FALSE(window->visible);
    EXPECT_TRUE(tray->destroyed);
    clock.advance(9s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(quitCodes.isEmpty());
    // Brings the total to 11 seconds, past the limit but well short of the 60 the hook asks for.
    // The program quits while the hook is still sleeping.
    clock.advance(2s);
    ASSERT_TRUE(waitUntil([&] { return !quitCodes.isEmpty(); }));
    EXPECT_EQ(quitCodes, QList<int>{0}) << "once, with 0";
    EXPECT_EQ(finished, 0);
    // After the exit began, the window's operations are no-ops.
    const int shows = window->shows;
    awaitTask(c.showAndFocus());
    EXPECT_EQ(window->shows, shows);
    // Brings the total to 71 seconds, so that the hook's sleep comes due while its counter still
    // exists.
    clock.advance(60s);
}

TEST_F(DesktopWindowControllerTest, ShowBeforeActivationFocusesAtActivation)
{
    DesktopWindowController &c = initialized();
    // Too early to show anything: the request is only remembered. Activation then shows the window
    // and gives it the focus it was asked for, once.
    awaitTask(c.showAndFocus());
    EXPECT_FALSE(window->visible);
    EXPECT_EQ(window->focuses, 0);
    finish(c.activateAfterFirstFrame());
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(window->focuses, 1);
}

TEST_F(DesktopWindowControllerTest, ActivationRestoresThePlacementOnTheRightDisplay)
{
    // For the gone monitor the centre is 1700 + 500 = 2200, which lies on right: x is raised to
    // its left edge at 1920 and y lowered to 1040 - 800 = 240. Off every display, left is used: x
    // = 1920 - 1000 = 920.
    const struct {
        const char *name;
        QRectF saved;
        std::optional<QString> monitor;
        bool maximized;
        QRectF expected;
    } cases[] = {
        {"saved display", {2000, 100, 1200, 900}, QStringLiteral("right"), false, {2000, 100, 1200, 900}},
        // The monitor is gone: the display holding the centre, clamped into it.
        {"gone monitor", {1700, 500, 1000, 800}, QStringLiteral("unplugged"), false, {1920, 240, 1000, 800}},
        {"off every display", {9000, 9000, 1000, 800}, QStringLiteral("unplugged"), false, {920, 240, 1000, 800}},
        {"too large", {0, 0, 3000, 2000}, QStringLiteral("left"), false, {0, 0, 1920, 1040}},
        {"maximised", {50, 60, 900, 700}, QStringLiteral("left"), true, {50, 60, 900, 700}},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        DesktopWindowPreferences saved;
        saved.normalBounds = item.saved;
        saved.monitorId = item.monitor;
        saved.maximized = item.maximized;
        writePreferences(saved);
        controller.reset();
        activated();
        ASSERT_FALSE(window->boundsSet.isEmpty());
        // Only the first resize is the restored placement; a window that is not maximised may get
        // further ones from the nudge.
        EXPECT_EQ(window->boundsSet.first(), item.expected);
        EXPECT_EQ(controller->isMaximized(), item.maximized);
        EXPECT_TRUE(window->visible);
        settle();
        // The corrected bounds replace the saved ones on disk, so the next start no longer depends
        // on the missing monitor.
        EXPECT_EQ(stored().normalBounds, item.expected);
    }
}

TEST_F(DesktopWindowControllerTest, TheSurfaceNudgeNeverGoesBelowTheMinimumWidth)
{
    // The nudge changes the width by one and then sets it back. With a minimum of 720, a width of
    // 722 goes down to 721, but 721 goes up to 722 instead of down to the limit.
    for (const double width : {722.0, 721.0}) {
        initialBounds = QRectF(10, 20, width, 800);
        controller.reset();
        activated();
        ASSERT_GE(window->boundsSet.size(), 2);
        const double nudged = width == 722 ? 721 : 722;
        EXPECT_EQ(window->boundsSet.at(0), QRectF(10, 20, nudged, 800));
        EXPECT_EQ(window->boundsSet.at(1), QRectF(10, 20, width, 800));
    }
}

TEST_F(DesktopWindowControllerTest, AMaximisedWindowIsNeverNudged)
{
    // Started maximised: the saved bounds are applied, then only the maximise.
    writePreferences(DesktopWindowPreferences().copyWith({.normalBounds = QRectF(50, 60, 900, 700), .maximized = true}));
    DesktopWindowController &c = activated();
    EXPECT_EQ(window->boundsSet, QList<QRectF>{QRectF(50, 60, 900, 700)});
    ASSERT_TRUE(window->maximizedState);

    // Brought back from the tray, and restored from a minimise, maximised.
    awaitTask(c.hideToTray());
    finish(c.showAndFocus());
    // Called on the fake directly, as a window manager would do it, so the controller learns of it
    // only through the window's signals.
    window->minimize();
    window->restore();
    // Gives a delayed nudge ample time to arrive before the resizes are counted.
    clock.advance(2s);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->boundsSet.size(), 1) << "no resize reached the maximised window";
    EXPECT_TRUE(window->maximizedState);
    settle();
    EXPECT_EQ(stored().normalBounds, QRectF(50, 60, 900, 700));
    EXPECT_TRUE(stored().maximized);

    // Restored to its normal size, a show nudges it again.
    c.toggleMaximized();
    awaitTask(c.hideToTray());
    finish(c.showAndFocus());
    clock.advance(2s);
    QCoreApplication::processEvents();
    // One resize from the start plus the two of a nudge, away and back. Leaving the maximised
    // state added none of its own.
    EXPECT_EQ(window->boundsSet.size(), 3);
}

// A window manager reports states in between while it minimises or maps a
// maximised window (minimised windows restored for a moment, maximised ones
// not maximised): none of them may bring a nudge, which would end the
// maximise for good.
TEST_F(DesktopWindowControllerTest, AMaximisedWindowIsNotNudgedForAStateReportedInBetween)
{
    writePreferences(DesktopWindowPreferences().copyWith({.normalBounds = QRectF(50, 60, 900, 700), .maximized = true}));
    DesktopWindowController &c = activated();
    ASSERT_EQ(window->boundsSet.size(), 1);

    // Minimised: reported restored and not maximised, then minimised.
    window->minimizedState = false;
    window->maximizedState = false;
    Q_EMIT window->restored();
    window->minimizedState = true;
    Q_EMIT window->minimized();
    // The maximised flag stays wrong for another 40 ms after the minimise. A nudge decided from it
    // would be counted after the two seconds below.
    clock.advance(40ms);
    window->maximizedState = true;
    clock.advance(2s);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->boundsSet.size(), 1) << "no resize reached the minimised window";

    // Shown again: not maximised for longer than a frame while it maps.
    finish(c.showAndFocus());
    // No signal comes with this change: whoever looks at the window during the next 30 ms finds it
    // not maximised.
    window->maximizedState = false;
    clock.advance(30ms);
    window->maximizedState = true;
    clock.advance(2s);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->boundsSet.size(), 1) << "no resize reached the window shown maximised";
}

TEST_F(DesktopWindowControllerTest, AWindowClosedMaximisedIsNotResizedBetweenItsShowAndItsMaximise)
{
    writePreferences(DesktopWindowPreferences().copyWith({.normalBounds = QRectF(100, 100, 1000, 800), .maximized = true}));
    DesktopWindowController &c = initialized();
    // Runs up to its first wait on the clock and returns, which leaves the window shown but not
    // yet maximised. The requests below fall into exactly this gap.
    QCoro::Task<void> activation = c.activateAfterFirstFrame();
    // Shown and waiting for its first frame: the workspace lays itself out
    // and asks for room (content 900 of 1000 needs 1300: minimum 1400).
    ASSERT_TRUE(window->visible);
    ASSERT_FALSE(window->maximizedState);
    awaitTask(c.setMinimumContentWidth(900, 1300));
    awaitTask(c.ensureContentWidth(900, 1500));
    finish(std::move(activation));

    // The minimum follows once the window is maximised; nothing resizes it.
    EXPECT_EQ(window->sizeSteps, (QStringList{QStringLiteral("minimum 720x700"), QStringLiteral("bounds 100,100 1000x800"),
                                              QStringLiteral("show"), QStringLiteral("maximize"),
                                              QStringLiteral("minimum 1400x700")}));
    EXPECT_TRUE(c.isMaximized());
    EXPECT_EQ(c.minimumSize(), QSizeF(1400, 700));
    clock.advance(1s);
    settle();
    EXPECT_TRUE(stored().maximized);
    EXPECT_EQ(stored().normalBounds, QRectF(100, 100, 1000, 800));

    // Closed normal, the window grows for the workspace as before.
    build();
    writePreferences(DesktopWindowPreferences().copyWith({.normalBounds = QRectF(100, 100, 1000, 800)}));
    awaitTask(controller->initialize());
    QCoro::Task<void> normalStart = controller->activateAfterFirstFrame();
    awaitTask(controller->setMinimumContentWidth(900, 1300));
    finish(std::move(normalStart));
    // The same request on a window that is not maximised takes effect: 1300 for the content plus
    // 100 around it gives 1400.
    EXPECT_EQ(window->currentBounds, QRectF(100, 100, 1400, 800));
}

TEST_F(DesktopWindowControllerTest, MovesAreSavedOnce300MillisecondsAfterTheLast)
{
    DesktopWindowController &c = activated();
    settle();
    window->userMove({200, 150});
    clock.advance(200ms);
    // Restarts the delay: the save is now due 300 ms after this move, at 500 ms, and not at the
    // 300 ms of the first. The first position never reaches the disk.
    window->userMove({2100, 150});
    clock.advance(299ms);
    settle();
    EXPECT_EQ(stored().normalBounds, QRectF(100, 100, 1000, 800));
    clock.advance(1ms);
    settle();
    EXPECT_EQ(stored().normalBounds, QRectF(2100, 150, 1000, 800));
    // The monitor follows the centre of the window: 2100 + 500 = 2600 lies on the right display.
    EXPECT_EQ(stored().monitorId, QStringLiteral("right"));

    // Maximising keeps the normal bounds and stores the flag.
    c.toggleMaximized();
    EXPECT_TRUE(c.isMaximized());
    settle();
    EXPECT_TRUE(stored().maximized);
    EXPECT_EQ(stored().normalBounds, QRectF(2100, 150, 1000, 800));
    c.toggleMaximized();
    clock.advance(300ms);
    settle();
    EXPECT_FALSE(stored().maximized);
}

TEST_F(DesktopWindowControllerTest, TheWorkspaceWidthRequestsResizeTheWindow)
{
    DesktopWindowController &c = activated();
    // Content 900 of a 1000 window needs 1100: chrome 100, minimum 1200.
    awaitTask(c.setMinimumContentWidth(900, 1100));
    EXPECT_EQ(window->minimum, QSizeF(1200, 700));
    EXPECT_EQ(window->currentBounds, QRectF(100, 100, 1200, 800));
    clock.advance(300ms);
    settle();
    EXPECT_EQ(stored().normalBounds, QRectF(100, 100, 1200, 800));

    // Near the right edge the window moves left instead of running off.
    window->currentBounds = QRectF(1000, 100, 800, 800);
    // Here 100 surrounds the content, so the window needs 1100. From x = 1000 it would end at
    // 2100, past the edge at 1920, hence x = 1920 - 1100 = 820.
    awaitTask(c.ensureContentWidth(700, 1000));
    EXPECT_EQ(window->currentBounds, QRectF(820, 100, 1100, 800));

    // Capped at the display's visible width.
    awaitTask(c.setMinimumContentWidth(1000, 5000));
    EXPECT_EQ(window->minimum, QSizeF(1920, 700));
    EXPECT_EQ(window->currentBounds, QRectF(0, 100, 1920, 800));

    // A maximised window keeps its size; its minimum still changes.
    awaitTask(c.resetMinimumSize());
    EXPECT_EQ(window->minimum, QSizeF(720, 700));
    window->maximize();
    const QRectF maximised = window->currentBounds;
    awaitTask(c.setMinimumContentWidth(600, 1400));
    EXPECT_EQ(window->minimum, QSizeF(1920, 700));
    awaitTask(c.ensureContentWidth(600, 1400));
    EXPECT_EQ(window->currentBounds, maximised);
}

TEST_F(DesktopWindowControllerTest, AFailedWideningIsRecorded)
{
    DesktopWindowController &c = activated();
    window->failing.insert(QStringLiteral("setBounds"));
    // The window is 1000 wide and would need 1000 + 300 = 1300, so a resize has to be tried; a
    // request that already fits might not reach the failing call.
    awaitTask(c.ensureContentWidth(700, 1000));
    ASSERT_TRUE(c.lastError().has_value());
    EXPECT_TRUE(
        c.lastError()->startsWith(QStringLiteral("Could not expand the Lumora window for Important messages: ")));
}

namespace {

// The language is taken by value because the coroutine still reads it after the sleep, when the
// caller's string may be gone.
QCoro::Task<QByteArray> slowTranslations(Clock &clock, QString code)
{
    // The first language answers last.
    co_await clock.sleep(code == QStringLiteral("ru") ? 50ms : 10ms);
    // Covers two ways a text can be absent: the entry for always on top is left out, and the one
    // for exit holds only spaces.
    if (code == QStringLiteral("uk"))
        co_return QByteArray(R"({"ui":{"showLumora_876362":"Показати","exitLumora_bb2171":"   "}})");
    // All three labels are present, so a late Russian answer that was wrongly accepted would show
    // in each of them.
    co_return QByteArray(R"({"ui":{"showLumora_876362":"Показать","alwaysOnTop_78c57e":"Поверх","exitLumora_bb2171":"Выйти"}})");
}

} // namespace

TEST_F(DesktopWindowControllerTest, TrayTextsFollowTheNewestLanguage)
{
    // Set before the controller is built, which is when the loader is handed over.
    loader = [this](QString code) { return slowTranslations(clock, std::move(code)); };
    DesktopWindowController &c = initialized();
    // Trimmed and lowered at once, before the texts arrive: the language is known immediately and
    // the labels follow later.
    auto first = c.setTrayLocale(QStringLiteral("  RU "));
    EXPECT_EQ(c.trayLanguage(), QStringLiteral("ru"));
    auto second = c.setTrayLocale(QStringLiteral("uk"));
    // Ukrainian is done at 10 ms and Russian at 50 ms. Finishing the older request second makes
    // sure that its answer has really come in before the labels are checked.
    finish(std::move(second));
    finish(std::move(first));
    // Ukrainian won although Russian arrived later; a blank entry keeps English.
    EXPECT_EQ(c.trayLabels().showWindow, QStringLiteral("Показати"));
    EXPECT_EQ(c.trayLabels().alwaysOnTop, QStringLiteral("Always on Top"));
    EXPECT_EQ(c.trayLabels().exit, QStringLiteral("Exit Lumora"));
    // The menu already given to the tray is set again with the new labels; changing the labels
    // alone would not reach it.
    EXPECT_EQ(tray->menu.at(0).label, QStringLiteral("Показати"));
}

TEST_F(DesktopWindowControllerTest, ThePackagedTrayTextsAndUnknownLanguages)
{
    DesktopWindowController &c = initialized();
    awaitTask(c.setTrayLocale(QStringLiteral("ru")));
    // Compared only with the built-in English, so the test does not depend on the wording of the
    // packaged file.
    EXPECT_NE(c.trayLabels(), DesktopWindowController::TrayMenuLabels());
    // Coming from Russian, an unknown language must also put the English labels back and not just
    // leave the last ones standing.
    awaitTask(c.setTrayLocale(QStringLiteral("de")));
    EXPECT_EQ(c.trayLanguage(), QStringLiteral("en"));
    EXPECT_EQ(c.trayLabels().exit, QStringLiteral("Exit Lumora"));
}
