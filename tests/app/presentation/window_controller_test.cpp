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

// A placement whose numbers no window can have (past the int range, which
// the rectangle would also overflow) is dropped, not wrapped around.
TEST_F(WindowControllerTest, APlacementOutsideAnyDesktopIsDropped)
{
    const auto placementOf = [this](const char *x, const char *width) {
        QDir().mkpath(temp.filePath(QStringLiteral("placed")));
        QFile file(temp.filePath(QStringLiteral("placed/desktop_window_preferences.json")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(R"({"placement":{"x":)") + x + R"(,"y":20,"width":)" + width + R"(,"height":600}})");
        file.close();
        return DesktopWindowPreferencesStore(temp.filePath(QStringLiteral("placed"))).read().placement;
    };
    const auto kept = placementOf("10", "800");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->geometry, QRect(10, 20, 800, 600));
    const auto largest = placementOf("-16777216", "16777216");
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->geometry, QRect(-16777216, 20, 16777216, 600));
    EXPECT_FALSE(placementOf("16777217", "800"));
    EXPECT_FALSE(placementOf("10", "4294967396")); // 2^32 + 100 would wrap to 100
    EXPECT_FALSE(placementOf("2147483647", "800"));
    EXPECT_FALSE(placementOf("-1e300", "800"));
    EXPECT_FALSE(placementOf("10", "18446744073709551615"));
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
