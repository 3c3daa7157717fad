#include "ui/design_system/fonts/lumora_fonts.h"

#include <QApplication>

#include "support/run_temporary_folder.h"

#include <gtest/gtest.h>

// The tray tests' main: a system tray lives on an X display, so they run on
// the session's display when there is one (xcb), else on the offscreen
// platform, where they skip with the reason. An explicit QT_QPA_PLATFORM wins.
int main(int argc, char **argv)
{
    useRunTemporaryFolder(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb;offscreen");
    QApplication app(argc, argv);
    installLumoraFonts();
    return RUN_ALL_TESTS();
}
