#pragma once

#include "app/module/lumora_app_module.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppModuleLibrary;
class HostWindow;

// The program around the application module: it loads the module, offers
// the launch to an instance that already runs, creates the main window,
// runs the module's application on it with the native services registered
// in order, and creates the compact overlay's windows when the
// application asks. The application decides when the program ends.
class HostProgram final : public QObject {
    Q_OBJECT

public:
    // Shows a failure to start; the program writes it to standard error too.
    using ErrorPresenter = std::function<void(const QString &text)>;

    static constexpr const char *mainWindowTitle = "Lumora Desk";
    static constexpr const char *overlayWindowTitle = "Lumora Compact Overlay";
    static constexpr const char *overlayCreationFailure = "Failed to create Lumora Compact Overlay window";

    // Before the QApplication exists: loads the module and lets it prepare
    // the process. On failure the reason goes to standard error at once
    // (before Qt could end the process for want of a display).
    static bool loadModule(AppModuleLibrary &library);

    // On a library that loadModule was given (loaded or not); the library
    // outlives the program.
    HostProgram(const AppModuleLibrary &library, ErrorPresenter presentError);
    // Ends the applications and frees their windows, overlays first.
    ~HostProgram() override;

    // After the QApplication exists. Nothing while the application runs; an
    // exit code when the program ends at once: 0 when a running instance
    // took the launch, 1 when the module or the main window failed (the
    // failure was shown and written to standard error).
    std::optional<int> start(const std::vector<std::string> &arguments);

    QWidget *mainWindow() const;
    // The overlay windows not closed yet, oldest first.
    QList<QWidget *> overlayWindows() const;

    // The module's window-created callback (installed on the main engine).
    static LumoraHostWindow *createOverlayWindow(void *host, const LumoraUtf8List *arguments);

    // A QMessageBox, unless this platform cannot show one (offscreen or
    // without a screen): the line on standard error is then all there is.
    static void presentErrorWindow(const QString &text);

private:
    struct Window;

    int fail(const QString &text, bool written = false);
    HostWindow *openOverlayWindow(const LumoraUtf8List *arguments);
    void releaseOverlay(HostWindow *window);
    void destroyWindow(Window &window);

    const AppModuleLibrary &_library;
    ErrorPresenter _presentError;
    std::unique_ptr<Window> _main;
    std::vector<std::unique_ptr<Window>> _overlays;
};

// The whole program: what main() runs.
// The whole program, what main() runs: the module at `modulePath`, the
// exit code of the event loop (0 unless the application ended with another).
int runHostProgram(int &argc, char **argv, const QString &modulePath, const HostProgram::ErrorPresenter &presentError);
