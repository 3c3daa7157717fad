#include "vk_session_processes.h"

#include "ui/webview/webview_environment_bootstrap.h"

#include <QApplication>

#include "support/run_temporary_folder.h"

#include <gtest/gtest.h>

#include <cstring>

// The engine's process switches come before the QApplication, as in the program.
int main(int argc, char **argv)
{
    useRunTemporaryFolder(argv[0]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A step of the VK session test that needs a program run of its own.
    if (argc >= 3 && (std::strcmp(argv[1], vk_session_processes::writeMode) == 0
                      || std::strcmp(argv[1], vk_session_processes::checkMode) == 0)) {
        WebviewEnvironmentBootstrap::prepareProcess();
        QApplication app(argc, argv);
        const QString storage = QString::fromLocal8Bit(argv[2]);
        if (std::strcmp(argv[1], vk_session_processes::writeMode) == 0)
            return vk_session_processes::write(storage);
        return vk_session_processes::check(storage, argc >= 4 && std::strcmp(argv[3], "sign-out") == 0);
    }
    ::testing::InitGoogleTest(&argc, argv);
    WebviewEnvironmentBootstrap::prepareProcess();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
