#include "app/module/app_module_engine.h"

#include "app/module/desktop_startup_steps.h"
#include "app/module/lumora_app_module.h"
#include "app/presentation/app_startup.h"
#include "app/presentation/startup_error_window.h"
#include "app/web_engine/loaded_web_engine_module.h"
#include "app/windowing/compact_overlay_launch_protocol.h"
#include "app/windowing/compact_overlay_window_app.h"
#include "app/windowing/qt_window_management.h"
#include "core/common/clock.h"
#include "core/common/file_saves.h"
#include "core/common/display_frame_driver.h"
#include "core/common/lumora_exception.h"
#include "ui/assets/shell_assets.h"
#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/localization/lumora_localization.h"
#include "ui/webview/web_engine_process.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <QCoroTask>

#include <optional>

namespace {

// Runs start-up; a failed step shows its text in a plain window, and
// closing that window releases the single instance and ends with 1.
QCoro::Task<void> startMainApplication(AppStartup &startup, DesktopStartupSteps &steps, QStringList arguments,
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

QString interfaceLanguageOfSystem() { return QLocale::system().name().section(QLatin1Char('_'), 0, 0); }

double primaryDisplayRefreshRate()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->refreshRate() : 0;
}

} // namespace

struct AppModuleEngine::MainApplication {
    // Steps every animation of the process, the views' frames with them.
    DisplayFrameDriver frames{primaryDisplayRefreshRate()};
    DesktopStartupSteps steps;
    AppStartup startup{steps};
    std::unique_ptr<StartupErrorWindow> errorWindow;
    std::optional<QCoro::Task<void>> running;

    MainApplication(const QStringList &arguments, DesktopStartupSteps::Host host)
        : steps(arguments, std::move(host))
    {
        frames.install();
    }
    ~MainApplication()
    {
        running.reset();
        errorWindow.reset();
        steps.releaseSingleInstance();
    }
};

// The overlay's own clock, displays and window handle: nothing of the
// main application's engine.
struct AppModuleEngine::OverlayApplication {
    SystemClock clock;
    // The overlay's files keep a refused save here; it outlives the window's tree.
    FileSaves saves{clock};
    QtDisplayService displays;
    // The window's handle belongs to the window.
    QPointer<QtManagedWindow> window;
    std::optional<QCoro::Task<void>> running;

    ~OverlayApplication()
    {
        running.reset();
        // What the overlay built lives on the window's handle.
        if (window)
            delete compactOverlayAppOf(*window);
    }
};

const QStringList &AppModuleEngine::mainWindowServices()
{
    static const QStringList services{
        QStringLiteral(LUMORA_SERVICE_DEEP_LINKS),       QStringLiteral(LUMORA_SERVICE_FILE_DIALOGS),
        QStringLiteral(LUMORA_SERVICE_APP_PLATFORM_CORE), QStringLiteral(LUMORA_SERVICE_SECURE_STORAGE),
        QStringLiteral(LUMORA_SERVICE_HOTKEYS),          QStringLiteral(LUMORA_SERVICE_MEDIA_PLAYER),
        QStringLiteral(LUMORA_SERVICE_WINDOW_MANAGEMENT), QStringLiteral(LUMORA_SERVICE_URL_OPENING),
        QStringLiteral(LUMORA_SERVICE_WEB_VIEW),         QStringLiteral(LUMORA_SERVICE_SINGLE_INSTANCE_LOCK)};
    return services;
}

QString AppModuleEngine::windowManagementService() { return QStringLiteral(LUMORA_SERVICE_WINDOW_MANAGEMENT); }

AppModuleEngine::AppModuleEngine(QWidget *window, QStringList arguments)
    : _window(window), _arguments(std::move(arguments))
{
    // The application is connected to its display by now.
    WebEngineProcess::restoreEnvironment();
}

AppModuleEngine::~AppModuleEngine()
{
    _overlay.reset();
    _main.reset();
    // The screens let their web views go when they were deleted just now;
    // the event loop that would delete them no longer turns. Their pages go
    // before the web engine's profile, and the renderer processes with them.
    if (_webEngine)
        _webEngine->deleteReleasedViews();
}

bool AppModuleEngine::registerService(const QString &name)
{
    if (!mainWindowServices().contains(name))
        return false;
    if (!_services.contains(name))
        _services.append(name);
    return true;
}

bool AppModuleEngine::fail(QString text)
{
    _error = std::move(text);
    return false;
}

bool AppModuleEngine::run()
{
    if (_running)
        return fail(QStringLiteral("The application already runs in this window"));
    if (!_window)
        return fail(QStringLiteral("The application has no window"));
    _error.clear();
    // The kit's controls tell assistive technology their role, name and
    // state, in the main window and in the overlay alike.
    installLumoraAccessibility();
    if (parseCompactOverlayWindowLaunch(_arguments))
        return runOverlay();
    return runMainApplication();
}

bool AppModuleEngine::runMainApplication()
{
    // The main window's application uses every native service: a program
    // that left one out does not match this module.
    for (const QString &service : mainWindowServices())
        if (!_services.contains(service))
            return fail(QStringLiteral("The program did not register the \"%1\" service").arg(service));
    installLumoraFonts();
    registerShellAssets();
    _webEngine = std::make_unique<LoadedWebEngineModule>();
    _main = std::make_unique<MainApplication>(_arguments,
                                              DesktopStartupSteps::Host{_window, _windowCreated, _webEngine.get()});
    _running = true;
    _main->running.emplace(startMainApplication(_main->startup, _main->steps, _arguments, _main->errorWindow));
    return true;
}

bool AppModuleEngine::runOverlay()
{
    if (!_services.contains(windowManagementService()))
        return fail(QStringLiteral("The program did not register the \"%1\" service").arg(windowManagementService()));
    const std::optional<CompactOverlayWindowLaunch> launch = parseCompactOverlayWindowLaunch(_arguments);
    // The fonts are the process's: the main application installed them.
    registerShellAssets();
    _overlay = std::make_unique<OverlayApplication>();
    _overlay->window = QtManagedWindow::of(_window.data());
    const QString supportDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    CompactOverlayEnvironment environment{
        .clock = &_overlay->clock,
        .displays = &_overlay->displays,
        .supportDirectory = supportDirectory,
        .makeTranslator = [supportDirectory]() -> std::unique_ptr<Translator> {
            auto localization = std::make_unique<LumoraLocalization>(supportDirectory, interfaceLanguageOfSystem());
            localization->initialize();
            return localization;
        },
        .saves = &_overlay->saves};
    _running = true;
    _overlay->running.emplace(
        runCompactOverlayWindow(launch->port, launch->token, _overlay->window.data(), std::move(environment)));
    return true;
}
