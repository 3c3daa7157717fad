#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/webview/webview_environment_bootstrap.h"

#include <QApplication>

#include "support/run_temporary_folder.h"

#include <gtest/gtest.h>

// The live preview's web engine tests: the engine's process switches come
// before the QApplication, as in the program.
int main(int argc, char **argv)
{
    useRunTemporaryFolder(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    WebviewEnvironmentBootstrap::prepareProcess();
    QApplication app(argc, argv);
    installLumoraFonts();
    return RUN_ALL_TESTS();
}
