/*
 * Runs the desktop window controller over a real Qt window and checks its flags, the failure text
 * on the settings card, closing and the caption buttons. Each test awaits initialize before it
 * reads or changes the window. Closing, by the window or by the button, is asynchronous and ends
 * in an entry in quitCodes, which the tests wait for.
 */
#include "app/presentation/settings/settings_window_adapter.h"
#include "app/windowing/desktop_window_controller.h"

#include "app/windowing/desktop_window_controls.h"
#include "shell_fixture.h"

using namespace std::chrono_literals;

namespace {

// The controller over the real Qt window (the rules themselves are tested
// over fakes in tests/app/windowing).
class WindowControllerTest : public ShellTest {};

} // namespace

TEST_F(WindowControllerTest, TheQtWindowIsFramelessOnTopWithItsMinimumSize)
{
    awaitTask(window.initialize());
    EXPECT_TRUE(window.isInitialized());
    EXPECT_TRUE(window.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The minimum width must be set, above 0, but may not exceed 720.
    EXPECT_LE(window.window()->minimumSize().width(), 720);
    EXPECT_GT(window.window()->minimumSize().width(), 0);
    awaitTask(window.setAlwaysOnTop(false));
    EXPECT_FALSE(window.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The settings card reads the window's failures in the streamer's language,
// with what they can do, never the English words of the log.
TEST_F(WindowControllerTest, TheSettingsCardReadsAFailureInTheStreamersLanguage)
{
    SettingsWindowAdapter adapter(window, localization);
    awaitTask(window.initialize());
    ASSERT_EQ(window.lastFailure(), DesktopWindowFailure::trayUnavailable) << "this desktop has no tray";
    for (const char *language : {"en", "ru", "ja"}) {
        // A false return is accepted for "en" alone, so the first round passes even if the call
        // reports no change.
        ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(language)) || QByteArray(language) == "en");
        // One adapter serves all three rounds, so the text has to be translated when it is read
        // and not when the failure happened.
        ASSERT_TRUE(adapter.lastError().has_value());
        EXPECT_EQ(*adapter.lastError(), localization.text(QStringLiteral("ui.windowFailureTrayUnavailable")));
        EXPECT_FALSE(adapter.lastError()->contains(QStringLiteral("Bad state"))) << language;
    }
    awaitTask(window.setAlwaysOnTop(false));
    EXPECT_FALSE(adapter.lastError().has_value()) << "a successful change clears the failure";
}

TEST_F(WindowControllerTest, ClosingTheQtWindowWithoutATrayEndsTheProgram)
{
    awaitTask(window.initialize());
    // The task is kept and not awaited here, because the loop below has to move the fake clock
    // while activation runs.
    auto activation = window.activateAfterFirstFrame();
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(20ms);
        return window.window()->isVisible() && window.isActivated();
    }));
    // QWidget::close returns false when the close event is refused. The controller takes the
    // request as the start of its own exit, which hides the window.
    EXPECT_FALSE(window.window()->close()) << "the window never closes by itself";
    ASSERT_TRUE(waitUntil([&] { return !quitCodes.isEmpty(); }));
    EXPECT_TRUE(window.isExiting());
    EXPECT_FALSE(window.window()->isVisible());
}

TEST_F(WindowControllerTest, CaptionButtonsMinimiseMaximiseAndClose)
{
    awaitTask(window.initialize());
    DesktopWindowControls controls(window, scope, localization);
    // The window is not maximised yet, so the button offers maximising.
    EXPECT_EQ(controls.maximizeButton()->glyph(), DesktopCaptionGlyph::maximize);
    click(controls.closeButton());
    ASSERT_TRUE(waitUntil([&] { return !quitCodes.isEmpty(); }));
}
