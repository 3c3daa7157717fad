#include "ui/webview/webview_environment_bootstrap.h"

#include <QApplication>

#include "support/run_temporary_folder.h"

#include <gtest/gtest.h>

// The web view tests' main: the engine's process switches come before the
// QApplication, as in the program.
int main(int argc, char **argv)
{
    useRunTemporaryFolder(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    WebviewEnvironmentBootstrap::prepareProcess();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
