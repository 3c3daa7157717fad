#pragma once

#include "app/presentation/shell_context.h"
#include "app/runtime/desktop_core_facade.h"

#include <QObject>

#include <memory>

class AppEnvironmentController;
class AuthController;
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

// The root view of the main window: the theme (on the user's choices), the
// language, the toast queue and host, and the root gate filling the window.
// It ties the update controller's exit to the window's exit sequence and
// keeps the tray menu in the interface language.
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
    };

    explicit LumoraApp(Services services, QObject *parent = nullptr);
    ~LumoraApp() override;

    RootGate *gate() const { return _gate; }
    LumoraThemeScope &theme() const { return *_theme; }
    LumoraToastController &toasts() const { return *_toasts; }
    const ShellContext &context() const { return *_context; }

private:
    Services _services;
    std::unique_ptr<LumoraThemeScope> _theme;
    std::unique_ptr<LumoraThemeBinding> _binding;
    std::unique_ptr<LumoraToastController> _toasts;
    std::unique_ptr<LumoraImageLoader> _images;
    std::unique_ptr<DevToolsVisibility> _devTools;
    std::unique_ptr<ShellContext> _context;
    RootGate *_gate = nullptr;
    LumoraToastHost *_toastHost = nullptr;
};
