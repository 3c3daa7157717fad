#include "host_program.h"

#include "app_module_library.h"
#include "host_arguments.h"
#include "host_window.h"
#include "process_heap_thresholds.h"
#include "x11_pixel_transfer.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>

namespace {

// The native services in the order the main window's application gets them.
constexpr const char *mainWindowServices[] = {
    LUMORA_SERVICE_DEEP_LINKS,       LUMORA_SERVICE_FILE_DIALOGS, LUMORA_SERVICE_APP_PLATFORM_CORE,
    LUMORA_SERVICE_SECURE_STORAGE,   LUMORA_SERVICE_HOTKEYS,      LUMORA_SERVICE_MEDIA_PLAYER,
    LUMORA_SERVICE_WINDOW_MANAGEMENT, LUMORA_SERVICE_URL_OPENING, LUMORA_SERVICE_WEB_VIEW,
    LUMORA_SERVICE_SINGLE_INSTANCE_LOCK,
};

void writeErrorLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// UTF-8 strings as the module's list; the strings stay in `texts`.
class Utf8ArgumentList {
public:
    explicit Utf8ArgumentList(std::vector<std::string> texts) : _texts(std::move(texts))
    {
        for (const std::string &text : _texts)
            _items.push_back(text.c_str());
    }
    const LumoraUtf8List *list() const
    {
        _list = LumoraUtf8List{_items.data(), _items.size()};
        return &_list;
    }

private:
    std::vector<std::string> _texts;
    std::vector<const char *> _items;
    mutable LumoraUtf8List _list{};
};

} // namespace

struct HostProgram::Window {
    std::unique_ptr<HostWindow> widget;
    LumoraAppEngine *engine = nullptr;
};

bool HostProgram::loadModule(AppModuleLibrary &library)
{
    if (!library.load()) {
        writeErrorLine(library.error().toUtf8());
        return false;
    }
    // The module's settings for Qt that must come before the QApplication
    // (the web view engine's). The Windows host's per-monitor DPI, console,
    // COM and title-bar steps have nothing to do here: Qt scales by the
    // screen's DPI itself and the desktop draws the title bars.
    library.module()->prepareProcess();
    return true;
}

HostProgram::HostProgram(const AppModuleLibrary &library, ErrorPresenter presentError)
    : _library(library), _presentError(std::move(presentError))
{
}

HostProgram::~HostProgram()
{
    for (const std::unique_ptr<Window> &overlay : _overlays)
        destroyWindow(*overlay);
    _overlays.clear();
    if (_main)
        destroyWindow(*_main);
}

void HostProgram::destroyWindow(Window &window)
{
    if (window.engine && _library.module())
        _library.module()->destroyEngine(window.engine);
    window.engine = nullptr;
    window.widget.reset();
}

int HostProgram::fail(const QString &text, bool written)
{
    if (!written)
        writeErrorLine(text.toUtf8());
    if (_presentError)
        _presentError(text);
    return 1;
}

std::optional<int> HostProgram::start(const std::vector<std::string> &arguments)
{
    const LumoraAppModule *module = _library.module();
    if (!module)
        return fail(_library.error(), true);
    const QString modulePath = QDir::toNativeSeparators(_library.path());
    const Utf8ArgumentList launch(arguments);
    if (module->offerToRunningInstance(launch.list()))
        return 0;

    // Closing or destroying a window never ends the event loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    _main = std::make_unique<Window>();
    // Hidden: the application shows it after its first frame.
    _main->widget = std::make_unique<HostWindow>(QString::fromLatin1(mainWindowTitle), QPoint(10, 10), QSize(1280, 720));
    _main->engine = module->createEngine(_main->widget.get(), launch.list());
    if (!_main->engine)
        return fail(QStringLiteral("The application module %1 could not create the main window").arg(modulePath));
    for (const char *service : mainWindowServices)
        if (module->registerService(_main->engine, service) != 0)
            return fail(QStringLiteral("The application module %1 does not offer the \"%2\" service")
                            .arg(modulePath, QLatin1String(service)));
    module->setWindowCreatedCallback(_main->engine, &HostProgram::createOverlayWindow, this);
    if (module->runEngine(_main->engine) != 0)
        return fail(QStringLiteral("The application module %1 could not start: %2")
                        .arg(modulePath, QString::fromUtf8(module->engineError(_main->engine))));
    return std::nullopt;
}

QWidget *HostProgram::mainWindow() const { return _main ? _main->widget.get() : nullptr; }

QList<QWidget *> HostProgram::overlayWindows() const
{
    QList<QWidget *> windows;
    for (const std::unique_ptr<Window> &overlay : _overlays)
        windows.append(overlay->widget.get());
    return windows;
}

LumoraHostWindow *HostProgram::createOverlayWindow(void *host, const LumoraUtf8List *arguments)
{
    return static_cast<HostProgram *>(host)->openOverlayWindow(arguments);
}

HostWindow *HostProgram::openOverlayWindow(const LumoraUtf8List *arguments)
{
    auto window = std::make_unique<Window>();
    window->widget = std::make_unique<HostWindow>(QString::fromLatin1(overlayWindowTitle), QPoint(10, 10), QSize(540, 680));
    HostWindow *widget = window->widget.get();
    const LumoraAppModule *module = _library.module();
    bool running = false;
    if (module) {
        // The arguments go to the window's application unchanged; it gets
        // only window management.
        window->engine = module->createEngine(widget, arguments);
        running = window->engine &&
                  module->registerService(window->engine, LUMORA_SERVICE_WINDOW_MANAGEMENT) == 0 &&
                  module->runEngine(window->engine) == 0;
    }
    if (!running)
        writeErrorLine(overlayCreationFailure);
    // Closing the window ends its application; the main window and the
    // program go on. Later, as the application may still be inside the
    // call that closed it.
    connect(widget, &HostWindow::closed, this, [this, widget] {
        QMetaObject::invokeMethod(this, [this, widget] { releaseOverlay(widget); }, Qt::QueuedConnection);
    });
    _overlays.push_back(std::move(window));
    return widget;
}

void HostProgram::releaseOverlay(HostWindow *widget)
{
    for (auto it = _overlays.begin(); it != _overlays.end(); ++it) {
        if ((*it)->widget.get() != widget)
            continue;
        std::unique_ptr<Window> window = std::move(*it);
        _overlays.erase(it);
        destroyWindow(*window);
        return;
    }
}

void HostProgram::presentErrorWindow(const QString &text)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal") ||
        !QGuiApplication::primaryScreen())
        return;
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(mainWindowTitle), text, QMessageBox::Close);
    box.exec();
}

int runHostProgram(int &argc, char **argv, const QString &modulePath, const HostProgram::ErrorPresenter &presentError)
{
    // Before the module, Qt and the media libraries start threads of their own.
    ProcessHeapThresholds::holdUnlessChosen();
    AppModuleLibrary library(modulePath);
    HostProgram::loadModule(library);
    X11PixelTransfer pixelTransfer;
    QApplication application(argc, argv);
    pixelTransfer.restoreEnvironment();
    QCoreApplication::setOrganizationName(QStringLiteral("Lumora"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumora Desk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    // The installed launcher (lumora-desk.desktop): its icon and name for the program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumora-desk"));
    int exitCode = 0;
    {
        HostProgram program(library, presentError);
        // Qt has taken its own options (-platform, -style …) out of argv.
        if (const std::optional<int> ended = program.start(hostCommandLineArguments(argc, argv)))
            return *ended;
        exitCode = QApplication::exec();
    }
    return exitCode;
}

#include "moc_host_program.cpp"
