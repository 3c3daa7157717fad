#include "app/presentation/lumora_app.h"

#include "app/presentation/debug/dev_tools_visibility.h"

#include "app/design_system/images/lumora_image_loader.h"
#include "app/design_system/theme/lumora_theme_binding.h"
#include "app/design_system/theme/lumora_theme_controller.h"
#include "app/design_system/theme/lumora_theme_scope.h"
#include "app/design_system/toast/lumora_toast_controller.h"
#include "app/design_system/toast/lumora_toast_host.h"
#include "app/distribution/desktop_update_controller.h"
#include "app/localization/lumora_localization.h"
#include "app/presentation/root_gate.h"
#include "app/windowing/desktop_window_controller.h"

#include <QBoxLayout>
#include <QPointer>

LumoraApp::LumoraApp(Services services, QObject *parent) : QObject(parent), _services(std::move(services))
{
    LumoraThemeController &themes = _services.themeController;
    _theme = std::make_unique<LumoraThemeScope>(
        _services.clock,
        LumoraThemeBinding::resolve(themes.themeMode(), themes.accentColor(), LumoraThemeBinding::desktopPrefersDark(),
                                    themes.profile()));
    _binding = std::make_unique<LumoraThemeBinding>(themes, *_theme);
    _toasts = std::make_unique<LumoraToastController>(_services.clock);
    _images = std::make_unique<LumoraImageLoader>(_services.clock);
    _devTools = std::make_unique<DevToolsVisibility>();
    _context = std::make_unique<ShellContext>(ShellContext{*_theme, _services.localization, *_toasts, _services.clock,
                                                           _services.browser, _services.links, _images.get(),
                                                           _services.supportDirectory, _devTools.get()});

    // After it has started an installer, the update controller ends the
    // program through the window's exit sequence.
    QPointer<DesktopWindowController> window(&_services.window);
    _services.updates.setExitHandler([window]() -> QCoro::Task<void> {
        if (window)
            return window->exitApplication();
        return []() -> QCoro::Task<void> { co_return; }();
    });

    QWidget *root = _services.window.window();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    LumoraLocalization &localization = _services.localization;
    _gate = new RootGate(*_context, _services.auth, _services.window, _services.updates, _services.coreFactory,
                         [&localization] { return localization.languageCode(); });
    layout->addWidget(_gate);
    _toastHost = new LumoraToastHost(*_toasts, *_theme, root);
    _toastHost->setDismissLabel(localization.text(QStringLiteral("ui.dismissNotification_dc83cd")));

    _services.window.setTrayLocale(localization.languageCode());
    connect(&localization, &LumoraLocalization::changed, this,
            [window](const QString &code) {
                if (window)
                    window->setTrayLocale(code);
            });
}

LumoraApp::~LumoraApp()
{
    delete _toastHost;
    delete _gate;
}
