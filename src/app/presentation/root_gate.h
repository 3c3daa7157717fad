#pragma once

#include "core/common/settled_heap_trim.h"
#include "app/presentation/environment_switch.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/desktop_core_facade.h"
#include "app/presentation/onboarding/onboarding_pages.h"
#include "app/presentation/onboarding/onboarding_shell.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppEnvironmentController;
class AuthController;
class BrowserAuthScreen;
class CredentialStore;
class DebugOverlayHost;
class DesktopUpdateController;
class DesktopUpdateHost;
class DesktopWindowController;
class HomeScreen;
class SignInScreen;
class WelcomeScreen;

// A page with nothing but a centred spinner, shown while the saved account
// is restored or while a required update blocks the program.
class StartupScreen final : public QWidget {
    Q_OBJECT

public:
    explicit StartupScreen(LumoraThemeScope &theme, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
};

// What the developer tools get through the gate from the application view.
// Everything may be absent: the overlay then shows the active environment
// and offers no switch.
struct RootGateDeveloperTools {
    AppEnvironmentController *environment = nullptr;
    // Where developer mode is kept across runs.
    CredentialStore *credentials = nullptr;
    EnvironmentSwitchAction switchEnvironment;
    // Where the home screen registers its shutdown before a switch.
    BeforeSwitchRegistration registerBeforeSwitch;
};

// Decides what fills the window from the account session and the update
// state: the startup screen (restoring, or an update is required), the
// onboarding and sign-in flow (no signed-in user) or the home screen, always
// inside the update host and, around that, the developer overlay. The
// account session and the update controller can be replaced while the gate
// lives (the developer tools' environment switch). The onboarding pages keep their state while the
// flow is on screen (the consent box survives a trip to the browser page).
// When the texts come from the localization engine, a change of language
// is shown at once (retranslate()).
class RootGate final : public QWidget {
    Q_OBJECT

public:
    enum class Screen { startup, onboarding, home };

    RootGate(const ShellContext &context, AuthController &auth, DesktopWindowController &window,
             DesktopUpdateController &updates, DesktopCoreFactory coreFactory,
             std::function<QString()> languageCode, RootGateDeveloperTools developerTools = {},
             QWidget *parent = nullptr);
    ~RootGate() override;

    Screen screen() const { return _screen; }
    bool signInRequested() const { return _signInRequested; }
    OnboardingStep onboardingStep() const;
    DesktopCoreFacade *currentCore() const { return _core; }

    DesktopUpdateHost *updateHost() const { return _host; }
    DebugOverlayHost *overlayHost() const { return _overlay; }
    AuthController &auth() const { return *_auth; }
    DesktopUpdateController &updates() const { return *_updates; }
    StartupScreen *startupScreen() const;
    OnboardingShell *onboarding() const;
    HomeScreen *home() const;
    WelcomeScreen *welcomePage() const { return _welcome; }
    SignInScreen *signInPage() const { return _signIn; }
    BrowserAuthScreen *browserPage() const { return _browser; }

    // The gate's two actions: past the welcome page, and back from sign-in.
    void continueToSignIn();
    void backToWelcome();

    // Follows another account session and update controller: the page is
    // built anew on them, and an account that is signing in or failed to
    // restore shows the sign-in page.
    void setControllers(AuthController &auth, DesktopUpdateController &updates);
    // Whether the application is switching its server environment.
    void setSwitchingEnvironment(bool switching);

    // Decides again from the current state (done on every notification).
    void sync();

    // Shows what is on screen in the current language, keeping its state:
    // the onboarding step and consent box, the home screen's section and
    // the account's runtime. Run on every change of the localization engine.
    void retranslate();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The new screen loads its first data within this; the old one's
    // widgets are gone by then.
    static constexpr std::chrono::seconds screenChangeSettle{5};

    void noteSessionStatus();
    void listen();
    void handleCoreChanged(DesktopCoreFacade *core);

    const ShellContext &_context;
    AuthController *_auth;
    DesktopWindowController &_window;
    DesktopUpdateController *_updates;
    DesktopCoreFactory _coreFactory;
    std::function<QString()> _languageCode;
    RootGateDeveloperTools _developerTools;
    DebugOverlayHost *_overlay = nullptr;
    DesktopUpdateHost *_host = nullptr;
    QList<QMetaObject::Connection> _controllerConnections;
    Screen _screen = Screen::startup;
    bool _hasScreen = false;
    bool _signInRequested = false;
    QPointer<DesktopCoreFacade> _core;
    QPointer<WelcomeScreen> _welcome;
    QPointer<SignInScreen> _signIn;
    QPointer<BrowserAuthScreen> _browser;
    // What the screen left behind (and what it had the web engine load) is
    // given back once the next one has started.
    SettledHeapTrim _screenChangeTrim;
};
