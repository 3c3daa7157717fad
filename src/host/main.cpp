#include "ui/assets/shell_assets.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/webview/webview_environment.h"
#include "app/presentation/app_startup.h"
#include "app/presentation/startup_error_window.h"
#include "core/common/lumora_exception.h"
#include "desktop_startup_steps.h"

#include <QApplication>

#include <QCoroTask>

#include <memory>

namespace {

// Runs start-up; a failed step shows its text in a plain window, and
// closing that window releases the single instance and ends with 1.
QCoro::Task<void> start(AppStartup &startup, DesktopStartupSteps &steps, QStringList arguments,
                        std::unique_ptr<StartupErrorWindow> &errorWindow)
{
    try {
        const AppStartup::Outcome outcome = co_await startup.run(std::move(arguments));
        if (outcome == AppStartup::Outcome::handedOver)
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    } catch (const std::exception &error) {
        DesktopStartupSteps *stepsPtr = &steps;
        errorWindow = std::make_unique<StartupErrorWindow>(exceptionText(error), [stepsPtr] {
            stepsPtr->releaseSingleInstance();
            QCoreApplication::exit(1);
        });
        errorWindow->show();
    }
}

} // namespace

int main(int argc, char **argv)
{
    WebviewEnvironment::prepareProcess();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumora"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumora Desk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    installLumoraFonts();
    registerShellAssets();

    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    int exitCode = 0;
    {
        DesktopStartupSteps steps(arguments);
        AppStartup startup(steps);
        std::unique_ptr<StartupErrorWindow> errorWindow;
        QCoro::Task<void> running = start(startup, steps, arguments, errorWindow);
        exitCode = app.exec();
        steps.releaseSingleInstance();
    }
    return exitCode;
}
