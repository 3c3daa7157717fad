#include "ui/webview/web_engine_process.h"

#include <QApplication>

#include "support/run_temporary_folder.h"

#include <gtest/gtest.h>

// As in the program: the process is prepared for the web engine before the
// QApplication exists, and the engine's libraries come later with its module.
int main(int argc, char **argv)
{
    useRunTemporaryFolder(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    WebEngineProcess::prepare();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
