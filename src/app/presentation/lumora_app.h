#pragma once

#include "app/presentation/environment_switch.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/desktop_core_facade.h"
#include "core/common/lifetime_guard.h"

#include <QObject>

#include <memory>

class AppEnvironmentController;
class AuthController;
class FileSaves;
class CredentialStore;
class EnvironmentAuthSession;
class EnvironmentSessionFactory;
class DeepLinkService;
class DesktopUpdateController;
class DesktopWindowController;
class LumoraImageLoader;
class LumoraLocalization;
class LumoraThemeBinding;
class LumoraThemeController;
class LumoraThemeScope;
class LumoraToastController;
class LumoraToastHost;
class DevToolsVisibility;
class RootGate;
class WebEngineModule;

// The root view of the main window: the theme (on the user's choices), the
// language, the toast queue and host, and the root gate filling the window.
// It ties the update controller's exit to the window's exit sequence and
// keeps the tray menu in the interface language.
//
// It also owns the developer tools' switch of the server environment, which
// replaces the account session and the update controller while the program
// runs. The first ones belong to start-up; the ones a switch builds belong
// to the view, which disposes them when they are replaced or it goes away.
class LumoraApp final : public QObject {
    Q_OBJECT

public:
    struct Services {
        AuthController &auth;
        LumoraThemeController &themeController;
        DesktopWindowController &window;
        DesktopUpdateController &updates;
        AppEnvironmentController &environment;
        DeepLinkService &deepLinks;
        LumoraLocalization &localization;
        Clock &clock;
        SystemBrowser &browser;
        ShellLinks links;
        DesktopCoreFactory coreFactory;
        // The application support folder.
        QString supportDirectory = {};
        // Builds the session and update controller of another environment;
        // without it every switch fails.
        EnvironmentSessionFactory *environmentSessions = nullptr;
        // Where developer mode is kept across runs; none keeps it off.
        CredentialStore *credentials = nullptr;
        // The program's web pages; none shows no web page.
        WebEngineModule *webEngine = nullptr;
        // Where the program's files tell a refused save (told as a toast
        // while no account's status line takes them); none keeps them
        // untold.
        FileSaves *saves = nullptr;
    };

    explicit LumoraApp(Services services, QObject *parent = nullptr);
    ~LumoraApp() override;

    RootGate *gate() const { return _gate; }
    LumoraThemeScope &theme() const { return *_theme; }
    LumoraToastController &toasts() const { return *_toasts; }
    const ShellContext &context() const { return *_context; }

    // The current account session and update controller.
    AuthController &auth() const { return *_auth; }
    DesktopUpdateController &updates() const { return *_updates; }
    bool isSwitchingEnvironment() const { return _switching; }
    // The process's developer-mode switch (the developer tools are shown).
    bool developerMode() const;
    bool hasBeforeSwitchHook() const { return static_cast<bool>(_beforeSwitch); }
    void setBeforeSwitchHook(BeforeSwitchHook hook) { _beforeSwitch = std::move(hook); }

    // Switches the server environment: awaits the before-switch hook (the
    // home screen's shutdown), builds and initialises the update controller
    // and the account session of the target environment, selects it, and
    // then makes them current in one change, disposing the previous ones.
    // Nothing happens while a switch runs or for the active environment. On
    // a failure whatever was built is disposed, the previous controllers
    // stay current and the failure reaches the caller.
    QCoro::Task<void> switchEnvironment(AppServerEnvironment environment);

signals:
    void switchingChanged(bool switching);
    // The current account session or update controller was replaced.
    void controllersChanged();

private:
    void setSwitching(bool switching);

    Services _services;
    AuthController *_auth;
    DesktopUpdateController *_updates;
    // What a switch built and is now current; empty while start-up's are.
    std::unique_ptr<EnvironmentAuthSession> _ownedSession;
    std::unique_ptr<DesktopUpdateController> _ownedUpdates;
    BeforeSwitchHook _beforeSwitch;
    bool _switching = false;
    std::unique_ptr<LumoraThemeScope> _theme;
    std::unique_ptr<LumoraThemeBinding> _binding;
    std::unique_ptr<LumoraToastController> _toasts;
    std::unique_ptr<LumoraImageLoader> _images;
    std::unique_ptr<DevToolsVisibility> _devTools;
    std::unique_ptr<ShellContext> _context;
    RootGate *_gate = nullptr;
    LumoraToastHost *_toastHost = nullptr;
    LifetimeGuard _lifetime;
};
