#include "ui/webview/webview_environment_bootstrap.h"

#include <QApplication>

#include <gtest/gtest.h>

// The engine's process switches come before the QApplication, as in the program.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    WebviewEnvironmentBootstrap::prepareProcess();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
