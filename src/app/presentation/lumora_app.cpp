/*
 * Builds the view inside the main window and replaces the account session and update controller
 * while it stays open. The constructor makes the theme, toasts, images and shared context first,
 * because the gate and toast host work on them by reference. A switch is a coroutine that builds
 * and initialises the replacements in locals, then swaps them in without suspending. Raw pointers
 * name the current controllers, while the owning pointers are filled only by a switch. Work that
 * can outlive the view checks a weak pointer or a lifetime token before touching it.
 */
#include "app/presentation/lumora_app.h"

#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/environment_session_factory.h"
#include "app/presentation/file_save_notices.h"

#include "ui/design_system/images/lumora_image_loader.h"
#include "ui/design_system/theme/lumora_theme_binding.h"
#include "ui/design_system/theme/lumora_theme_controller.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/design_system/toast/lumora_toast_host.h"
#include "app/distribution/desktop_update_controller.h"
#include "ui/localization/lumora_localization.h"
#include "app/presentation/root_gate.h"
#include "app/windowing/desktop_window_controller.h"
#include "core/auth/application/auth_controller.h"
#include "core/common/file_saves.h"
#include "core/common/lumora_exception.h"

#include <QBoxLayout>
#include <QPointer>

namespace {

// After it has started an installer, the update controller ends the program
// through the window's exit sequence.
DesktopUpdateController::ExitHandler exitThroughWindow(QPointer<DesktopWindowController> window)
{
    // This lambda is not itself a coroutine: it passes on the window's task, so no suspended frame
    // depends on its capture. With the window gone, the caller gets a task that finishes at once.
    return [window]() -> QCoro::Task<void> {
        if (window)
            return window->exitApplication();
        return []() -> QCoro::Task<void> { co_return; }();
    };
}

} // namespace

LumoraApp::LumoraApp(Services services, QObject *parent)
    : QObject(parent), _services(std::move(services)), _auth(&_services.auth), _updates(&_services.updates)
{
    LumoraThemeController &themes = _services.themeController;
    // The scope starts with the resolved theme, so widgets built below have the user's choices
    // from their first use.
    _theme = std::make_unique<LumoraThemeScope>(
        _services.clock, _services.localization,
        LumoraThemeBinding::resolve(themes.themeMode(), themes.accentColor(), LumoraThemeBinding::desktopPrefersDark(),
                                    themes.profile()));
    _binding = std::make_unique<LumoraThemeBinding>(themes, *_theme);
    _toasts = std::make_unique<LumoraToastController>(_services.clock);
    _images = std::make_unique<LumoraImageLoader>(_services.clock);
    _devTools = std::make_unique<DevToolsVisibility>();
    // The context keeps references and pointers to the objects made above. It is declared after
    // them in the class, so it is destroyed before them.
    _context = std::make_unique<ShellContext>(ShellContext{*_theme, _services.localization, *_toasts, _services.clock,
                                                           _services.browser, _services.links, _images.get(),
                                                           _services.supportDirectory, _devTools.get()});
    _context->themes = &themes;
    _context->localization = &_services.localization;
    _context->webEngine = _services.webEngine;
    _context->saves = _services.saves;
    if (FileSaves *saves = _services.saves)
        saves->setTell(toastRefusedSaves(*_toasts, _services.localization));

    _updates->setExitHandler(exitThroughWindow(&_services.window));

    QWidget *root = _services.window.window();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    LumoraLocalization &localization = _services.localization;
    QPointer<LumoraApp> self(this);
    RootGateDeveloperTools developerTools;
    developerTools.environment = &_services.environment;
    developerTools.credentials = _services.credentials;
    // The gate keeps these callbacks, so they hold the view weakly; a call after its end completes
    // without doing anything.
    developerTools.switchEnvironment = [self](AppServerEnvironment environment) -> QCoro::Task<void> {
        if (self)
            return self->switchEnvironment(environment);
        return []() -> QCoro::Task<void> { co_return; }();
    };
    developerTools.registerBeforeSwitch = [self](BeforeSwitchHook hook) {
        if (self)
            self->_beforeSwitch = std::move(hook);
    };
    // The language is passed as a function, so the code is read at each call and follows a later
    // change.
    _gate = new RootGate(*_context, *_auth, _services.window, *_updates, _services.coreFactory,
                         [&localization] { return localization.languageCode(); }, std::move(developerTools));
    layout->addWidget(_gate);
    // The host is a child of the root but is not put in the layout, so it takes no space from the
    // gate.
    _toastHost = new LumoraToastHost(*_toasts, *_theme, root);
    _toastHost->setDismissLabel(localization.text(QStringLiteral("ui.dismissNotification_dc83cd")));

    _services.window.setTrayLocale(localization.languageCode());
    QPointer<DesktopWindowController> window(&_services.window);
    // Using this object as the connection's context ends the connection with the view, which the
    // captured this pointer needs.
    connect(&localization, &LumoraLocalization::changed, this,
            [this, window, &localization](const QString &code) {
                if (window)
                    window->setTrayLocale(code);
                if (_toastHost)
                    _toastHost->setDismissLabel(localization.text(QStringLiteral("ui.dismissNotification_dc83cd")));
            });
}

LumoraApp::~LumoraApp()
{
    // The toasts go with the view.
    if (_services.saves)
        _services.saves->setTell({});
    // Ends the tokens first, so a switch still suspended sees that the view is gone when it
    // resumes.
    _lifetime.dispose();
    // Both widgets are children of the window's root, which can outlive this object. They must go
    // before the theme, toasts and context they refer to, which are freed after this body.
    delete _toastHost;
    delete _gate;
    // Start-up disposes the first controllers; those of a switch are ours.
    disposeLater(std::move(_ownedSession));
    disposeLater(std::move(_ownedUpdates));
}

bool LumoraApp::developerMode() const { return _devTools && _devTools->isEnabled(); }

void LumoraApp::setSwitching(bool switching)
{
    if (_switching == switching)
        return;
    _switching = switching;
    if (_gate)
        _gate->setSwitchingEnvironment(switching);
    emit switchingChanged(switching);
}

QCoro::Task<void> LumoraApp::switchEnvironment(AppServerEnvironment environment)
{
    if (_switching || environment == _services.environment.selectedEnvironment())
        co_return;
    // Each co_await below can resume after the view is destroyed, so members are read only before
    // the first one or after this token is checked.
    const LifetimeToken alive = _lifetime.token();
    // What the switch still needs if the view goes away on the way; all of
    // it belongs to start-up and outlives the view.
    EnvironmentSessionFactory *factory = _services.environmentSessions;
    AppEnvironmentController &environments = _services.environment;
    DeepLinkService &deepLinks = _services.deepLinks;
    QPointer<DesktopWindowController> window(&_services.window);
    setSwitching(true);

    std::unique_ptr<DesktopUpdateController> updates;
    std::unique_ptr<EnvironmentAuthSession> session;
    try {
        // The hook is copied into a local, so replacing or clearing the member during the await
        // does not destroy the callable being run.
        if (BeforeSwitchHook hook = _beforeSwitch)
            co_await hook();
        if (!factory)
            throw StateError(QStringLiteral("This build cannot switch the server environment."));
        const AppEnvironmentProfile profile = AppEnvironmentProfile::of(environment);
        updates = factory->createUpdateController(profile);
        co_await updates->initialize();
        updates->setExitHandler(exitThroughWindow(window));
        session = factory->createAuthSession(profile, deepLinks);
        co_await session->controller().initialize();
        // The selection comes last: if either controller fails to initialise, the selected
        // environment has not been touched.
        co_await environments.select(environment);
    } catch (...) {
        // Either pointer may still be empty here, depending on which step threw. A catch handler
        // cannot co_await, so the disposal is handed over instead of awaited.
        disposeLater(std::move(session));
        disposeLater(std::move(updates));
        if (alive)
            setSwitching(false);
        throw;
    }
    // No co_await follows, so this one check covers the rest of the function.
    if (!alive) {
        disposeLater(std::move(session));
        disposeLater(std::move(updates));
        co_return;
    }

    // One change: the new controllers become current, the hook and the flag
    // are cleared, and the gate rebuilds on the new session.
    AuthController *previousAuth = _auth;
    // The old pointers and owners are saved before being overwritten, which keeps the old
    // controllers alive until the gate has let go of them.
    DesktopUpdateController *previousUpdates = _updates;
    std::unique_ptr<EnvironmentAuthSession> previousSession = std::move(_ownedSession);
    std::unique_ptr<DesktopUpdateController> previousOwnedUpdates = std::move(_ownedUpdates);
    _ownedSession = std::move(session);
    _ownedUpdates = std::move(updates);
    _auth = &_ownedSession->controller();
    _updates = _ownedUpdates.get();
    _beforeSwitch = {};
    // Set directly and not through setSwitching(), which would tell the gate and listeners before
    // the gate has its new controllers.
    _switching = false;
    // Must come before the disposals below, since until this call the gate works on the previous
    // session and update controller.
    _gate->setControllers(*_auth, *_updates);
    _gate->setSwitchingEnvironment(false);
    emit switchingChanged(false);
    emit controllersChanged();

    // Start-up's own controllers are only disposed here (start-up frees
    // them); those of an earlier switch are ours to free.
    if (previousSession)
        disposeLater(std::move(previousSession));
    else
        previousAuth->dispose();
    // On the first switch the saved owner is empty, so start-up's controller is disposed through
    // the raw pointer. On a second switch it holds what the first one built, which is handed over
    // together with its ownership.
    if (previousOwnedUpdates)
        disposeLater(std::move(previousOwnedUpdates));
    else
        previousUpdates->dispose();
    _updates->checkForUpdates();
}

#include "moc_lumora_app.cpp"
