#pragma once

#include "app/presentation/app_startup.h"
#include "app/presentation/lumora_app.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class AppEnvironmentController;
class AuthApi;
class AuthController;
class AuthTokenStorage;
class CredentialStore;
class DeepLinkService;
class DesktopEnvironmentSessionFactory;
class DesktopSystemBrowser;
class DesktopUpdateController;
class DesktopWindowController;
class PaintActivityLog;
class LumoraLocalization;
class LumoraThemeController;
class ShutdownRequests;
class SingleInstanceLock;
class SystemClock;
class FileSaves;
class QWidget;
class WebEngineModule;

// The program's start-up steps: each builds the real process-wide object
// and keeps it for the life of the process.
class DesktopStartupSteps final : public AppStartupSteps {
public:
    // What the program gives the main application: its main window and the
    // way to open further windows (none where it opens no others).
    struct Host {
        QPointer<QWidget> window;
        std::function<QWidget *(const QStringList &windowArguments)> createWindow;
        // The program's web pages, prepared after the first frame.
        WebEngineModule *webEngine = nullptr;
    };

    DesktopStartupSteps(QStringList arguments, Host host);
    ~DesktopStartupSteps() override;

    bool claimSingleInstance(const QStringList &arguments, LaterLaunchHandler onLaterLaunch) override;
    void initializeWindowManager() override;
    void initializeMediaPlayer() override;
    void initializeLocalization() override;
    QCoro::Task<DeepLinkService *> createDeepLinkService() override;
    QCoro::Task<void> registerUrlScheme() override;
    void createWindowController() override;
    QCoro::Task<void> initializeWindowController() override;
    QCoro::Task<void> showAndFocusWindow() override;
    void initializeTheme() override;
    QCoro::Task<void> initializeEnvironment() override;
    QCoro::Task<void> initializeUpdates() override;
    QCoro::Task<void> initializeAccount() override;
    void buildApplicationView() override;
    QCoro::Task<void> activateAfterFirstFrame() override;

    // Stops listening for later launches (before the process ends).
    void releaseSingleInstance();

private:
    // The settings files of the process that could not be read at start, by
    // the names they were kept under; the first account's runtime tells them.
    QStringList takeSettingsSetAside();
    // At exit: every file still waiting for room gets its last try; the
    // streamer is told which settings were not kept.
    void tellSettingsNotKept();

    QStringList _arguments;
    Host _host;
    QString _dataDirectory;
    std::unique_ptr<SystemClock> _clock;
    // Every settings file of the program keeps a refused save here.
    std::unique_ptr<FileSaves> _saves;
    std::unique_ptr<SingleInstanceLock> _lock;
    std::unique_ptr<DesktopSystemBrowser> _browser;
    std::unique_ptr<LumoraLocalization> _localization;
    std::unique_ptr<DeepLinkService> _deepLinks;
    std::unique_ptr<DesktopWindowController> _window;
    std::unique_ptr<ShutdownRequests> _shutdownRequests;
    std::unique_ptr<PaintActivityLog> _paintLog;
    std::unique_ptr<LumoraThemeController> _theme;
    std::unique_ptr<CredentialStore> _credentials;
    std::unique_ptr<AppEnvironmentController> _environment;
    std::unique_ptr<DesktopUpdateController> _updates;
    std::unique_ptr<AuthApi> _authApi;
    std::unique_ptr<AuthTokenStorage> _tokenStorage;
    std::unique_ptr<AuthController> _auth;
    std::unique_ptr<DesktopEnvironmentSessionFactory> _environmentSessions;
    std::unique_ptr<LumoraApp> _app;
    bool _settingsSetAsideTaken = false;
};
