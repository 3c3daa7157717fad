#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class LoadedWebEngineModule;
class QWidget;

// The application running in one top-level window of the program: the
// main application, or the compact overlay when the arguments are its
// launch. Each engine builds its own objects (clock, localization, theme)
// and shares nothing with another engine of the process.
class AppModuleEngine final {
public:
    // Creates a further top-level window with these arguments and runs an
    // engine on it; the window stays the program's.
    using WindowCreated = std::function<QWidget *(const QStringList &arguments)>;

    // The services the program registers for the main window, in order.
    static const QStringList &mainWindowServices();
    static QString windowManagementService();

    AppModuleEngine(QWidget *window, QStringList arguments);
    ~AppModuleEngine();
    AppModuleEngine(const AppModuleEngine &) = delete;
    AppModuleEngine &operator=(const AppModuleEngine &) = delete;

    // False for a service this module does not know.
    bool registerService(const QString &name);
    void setWindowCreated(WindowCreated created) { _windowCreated = std::move(created); }

    // Starts the application; false (with error()) when it cannot.
    bool run();
    const QString &error() const { return _error; }

    const QStringList &arguments() const { return _arguments; }
    const QStringList &services() const { return _services; }

private:
    struct MainApplication;
    struct OverlayApplication;

    bool fail(QString text);
    bool runMainApplication();
    bool runOverlay();

    QPointer<QWidget> _window;
    QStringList _arguments;
    QStringList _services;
    WindowCreated _windowCreated;
    QString _error;
    bool _running = false;
    // The main application's web pages; it outlives the application.
    std::unique_ptr<LoadedWebEngineModule> _webEngine;
    std::unique_ptr<MainApplication> _main;
    std::unique_ptr<OverlayApplication> _overlay;
};
