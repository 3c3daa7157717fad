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
    EXPECT_LE(window.window()->minimumSize().width(), 720);
    EXPECT_GT(window.window()->minimumSize().width(), 0);
    awaitTask(window.setAlwaysOnTop(false));
    EXPECT_FALSE(window.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(WindowControllerTest, ClosingTheQtWindowWithoutATrayEndsTheProgram)
{
    awaitTask(window.initialize());
    auto activation = window.activateAfterFirstFrame();
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(20ms);
        return window.window()->isVisible() && window.isActivated();
    }));
    EXPECT_FALSE(window.window()->close()) << "the window never closes by itself";
    ASSERT_TRUE(waitUntil([&] { return !quitCodes.isEmpty(); }));
    EXPECT_TRUE(window.isExiting());
    EXPECT_FALSE(window.window()->isVisible());
}

TEST_F(WindowControllerTest, CaptionButtonsMinimiseMaximiseAndClose)
{
    awaitTask(window.initialize());
    DesktopWindowControls controls(window, scope, localization);
    EXPECT_EQ(controls.maximizeButton()->glyph(), DesktopCaptionGlyph::maximize);
    click(controls.closeButton());
    ASSERT_TRUE(waitUntil([&] { return !quitCodes.isEmpty(); }));
}
