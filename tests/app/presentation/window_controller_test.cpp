#include "app/windowing/desktop_window_controller.h"

#include "app/windowing/desktop_window_controls.h"
#include "shell_fixture.h"

#include <QFile>

using namespace std::chrono_literals;

namespace {

class WindowControllerTest : public ShellTest {};

QCoro::Task<void> slowShutdown(Clock &clock, int *finished)
{
    co_await clock.sleep(60s);
    ++*finished;
}

} // namespace

TEST_F(WindowControllerTest, InitialisesAFramelessWindowOnTopWithItsMinimumSize)
{
    awaitTask(window.initialize());
    EXPECT_TRUE(window.isInitialized());
    EXPECT_TRUE(window.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.window()->minimumSize(), QSize(720, 700));
}

TEST_F(WindowControllerTest, AlwaysOnTopIsStoredAndReadBack)
{
    awaitTask(window.initialize());
    awaitTask(window.setAlwaysOnTop(false));
    EXPECT_FALSE(window.preferences().alwaysOnTop);
    EXPECT_FALSE(window.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(DesktopWindowPreferencesStore(temp.filePath(QStringLiteral("window"))).read().alwaysOnTop);
}

TEST_F(WindowControllerTest, AnUnwritablePreferenceLeavesAlwaysOnTopAndReportsIt)
{
    QFile blocker(temp.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The preference folder is a file: nothing can be written under it.
    DesktopWindowController blocked(DesktopWindowPreferencesStore(blocker.fileName()), clock, {}, false);
    awaitTask(blocked.initialize());
    awaitTask(blocked.setAlwaysOnTop(false));
    EXPECT_TRUE(blocked.preferences().alwaysOnTop);
    ASSERT_TRUE(blocked.lastError().has_value());
    EXPECT_TRUE(blocked.lastError()->startsWith(QStringLiteral("Could not change Always on Top: ")));
}

TEST_F(WindowControllerTest, ACorruptPreferenceFileGivesTheDefaults)
{
    QDir().mkpath(temp.filePath(QStringLiteral("window")));
    QFile file(temp.filePath(QStringLiteral("window/desktop_window_preferences.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"alwaysOnTop\": fals");
    file.close();
    EXPECT_TRUE(DesktopWindowPreferencesStore(temp.filePath(QStringLiteral("window"))).read().alwaysOnTop);
}

TEST_F(WindowControllerTest, FocusAskedBeforeActivationHappensOnActivation)
{
    awaitTask(window.initialize());
    awaitTask(window.showAndFocus());
    EXPECT_FALSE(window.window()->isVisible()) << "nothing is shown before activation";
    auto activation = window.activateAfterFirstFrame();
    clock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return window.isActivated(); }));
    EXPECT_TRUE(window.window()->isVisible());
}

TEST_F(WindowControllerTest, ExitGivesTheHookAtMostTenSecondsThenQuitsWithZero)
{
    awaitTask(window.initialize());
    int finished = 0;
    window.setExitHook([this, &finished] { return slowShutdown(clock, &finished); });
    auto exiting = window.exitApplication();
    auto again = window.exitApplication();
    clock.advance(9s);
    EXPECT_TRUE(quitCodes.isEmpty());
    clock.advance(2s);
    ASSERT_TRUE(waitUntil([&] { return !quitCodes.isEmpty(); }));
    EXPECT_EQ(quitCodes, QList<int>{0}) << "once, with 0";
    EXPECT_EQ(finished, 0);
    clock.advance(60s);
}

TEST_F(WindowControllerTest, CloseRequestsRunTheExitSequence)
{
    awaitTask(window.initialize());
    window.window()->close();
    ASSERT_TRUE(waitUntil([&] { return !quitCodes.isEmpty(); }));
    EXPECT_TRUE(window.isExiting());
}

TEST_F(WindowControllerTest, TrayLabelsFollowTheLanguageAndUnknownCodesGiveEnglish)
{
    const QStringList english = window.trayLabels();
    awaitTask(window.setTrayLocale(QStringLiteral("ru")));
    EXPECT_EQ(window.trayLanguage(), QStringLiteral("ru"));
    EXPECT_NE(window.trayLabels(), english);
    awaitTask(window.setTrayLocale(QStringLiteral("de")));
    EXPECT_EQ(window.trayLanguage(), QStringLiteral("en"));
    EXPECT_EQ(window.trayLabels(), english);
}

TEST_F(WindowControllerTest, CaptionButtonsMinimiseMaximiseAndClose)
{
    awaitTask(window.initialize());
    DesktopWindowControls controls(window, scope, localization);
    EXPECT_EQ(controls.maximizeButton()->glyph(), DesktopCaptionGlyph::maximize);
    click(controls.closeButton());
    ASSERT_TRUE(waitUntil([&] { return !quitCodes.isEmpty(); }));
}
