#include "app/presentation/root_gate.h"

#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/distribution/desktop_update_controller.h"
#include "app/distribution/presentation/desktop_update_host.h"
#include "app/presentation/debug/debug_overlay_host.h"
#include "app/presentation/debug/stream_playground_page.h"
#include "app/presentation/home/home_screen.h"
#include "app/web_engine/web_engine_module.h"
#include "app/windowing/desktop_window_controller.h"
#include "app/windowing/window_drag_area.h"
#include "ui/localization/lumora_localization.h"
#include "core/auth/application/auth_controller.h"
#include "app/presentation/onboarding/onboarding_pages.h"

#include <QBoxLayout>
#include <QPainter>

StartupScreen::StartupScreen(LumoraThemeScope &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    auto *layout = new QVBoxLayout(this);
    // The whole page moves the window: it has no header of its own.
    auto *area = new WindowDragArea;
    auto *centre = new QVBoxLayout(area);
    centre->addStretch();
    centre->addWidget(new LumoraSpinner(theme, 32), 0, Qt::AlignHCenter);
    centre->addStretch();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void StartupScreen::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), _theme.palette().background); }

RootGate::RootGate(const ShellContext &context, AuthController &auth, DesktopWindowController &window,
                   DesktopUpdateController &updates, DesktopCoreFactory coreFactory,
                   std::function<QString()> languageCode, RootGateDeveloperTools developerTools, QWidget *parent)
    : QWidget(parent), _context(context), _auth(&auth), _window(window), _updates(&updates),
      _coreFactory(std::move(coreFactory)), _languageCode(std::move(languageCode)),
      _developerTools(std::move(developerTools)), _screenChangeTrim(context.clock, screenChangeSettle, [webEngine = context.webEngine] {
          // The screen may have used the engine (a page, its cookies). The
          // heap last: the engine's trim allocates while it reads.
          if (webEngine)
              webEngine->trimMemory();
          SettledHeapTrim::trimProcessHeap();
      })
{
    _host = new DesktopUpdateHost(context, updates, window, nullptr);
    _overlay = new DebugOverlayHost(context, _developerTools.credentials, _host, auth, updates,
                                    _developerTools.environment, false, _developerTools.switchEnvironment, nullptr,
                                    this);
    _overlay->setPlaygroundFactory(streamPlaygroundPageFactory(context, window, [this] { return currentCore(); }));
    noteSessionStatus();
    listen();
    if (const auto *localization = dynamic_cast<const LumoraLocalization *>(&context.translator))
        connect(localization, &LumoraLocalization::changed, this, [this] { retranslate(); });
    sync();
}

RootGate::~RootGate()
{
    // The home screen reports its core's end to the gate: let it go while
    // the gate is still whole.
    delete _host;
    _host = nullptr;
    delete _overlay;
    _overlay = nullptr;
}

void RootGate::listen()
{
    for (const QMetaObject::Connection &connection : std::as_const(_controllerConnections))
        disconnect(connection);
    _controllerConnections.clear();
    _controllerConnections.append(connect(_auth, &AuthController::changed, this, [this] {
        noteSessionStatus();
        sync();
    }));
    _controllerConnections.append(connect(_updates, &DesktopUpdateController::changed, this, [this] { sync(); }));
}

void RootGate::setControllers(AuthController &auth, DesktopUpdateController &updates)
{
    if (&auth == _auth && &updates == _updates)
        return;
    _auth = &auth;
    _updates = &updates;
    listen();
    noteSessionStatus();
    // The pages hold the old controllers: they go now, before the new ones
    // are built, so the old home screen's shutdown and hook clearing cannot
    // undo what a new home screen sets up.
    DesktopUpdateHost *old = _host;
    _host = nullptr;
    _overlay->setPage(nullptr);
    delete old;
    _host = new DesktopUpdateHost(_context, updates, _window, nullptr);
    _overlay->setPage(_host);
    _overlay->setControllers(auth, updates);
    _hasScreen = false;
    sync();
}

void RootGate::setSwitchingEnvironment(bool switching) { _overlay->setSwitchingEnvironment(switching); }

void RootGate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_overlay)
        _overlay->setGeometry(rect());
}

void RootGate::noteSessionStatus()
{
    // A notification only sets the flag; only the back action clears it, so
    // an error or a cancelled browser wait lands on the sign-in page.
    const AuthStatus status = _auth->status();
    if (status == AuthStatus::waitingForBrowser || status == AuthStatus::exchanging || status == AuthStatus::error)
        _signInRequested = true;
}

OnboardingStep RootGate::onboardingStep() const
{
    // The browser page says a browser window opened: it is shown only once
    // one did (or a code came back); until then the sign-in page waits with
    // its button busy, and a browser that did not open leaves its error there.
    const AuthStatus status = _auth->status();
    if (_auth->browserOpened() || status == AuthStatus::exchanging)
        return OnboardingStep::browser;
    return _signInRequested ? OnboardingStep::signIn : OnboardingStep::welcome;
}

StartupScreen *RootGate::startupScreen() const { return qobject_cast<StartupScreen *>(_host->child()); }
OnboardingShell *RootGate::onboarding() const { return qobject_cast<OnboardingShell *>(_host->child()); }
HomeScreen *RootGate::home() const { return qobject_cast<HomeScreen *>(_host->child()); }

void RootGate::continueToSignIn()
{
    _signInRequested = true;
    sync();
}

void RootGate::backToWelcome()
{
    _signInRequested = false;
    sync();
}

void RootGate::handleCoreChanged(DesktopCoreFacade *core)
{
    if (core) {
        _core = core;
        _overlay->setCore(core);
        return;
    }
    // The home screen is going away: forget its core after this turn, unless
    // a new home screen has reported its own meanwhile.
    QPointer<RootGate> self(this);
    QPointer<DesktopCoreFacade> leaving = _core;
    QMetaObject::invokeMethod(
        this,
        [self, leaving] {
            if (self && self->_core && self->_core == leaving) {
                self->_core = nullptr;
                self->_overlay->setCore(nullptr);
            }
        },
        Qt::QueuedConnection);
}

void RootGate::retranslate()
{
    _overlay->retranslate();
    // The startup screen shows no text; the update host's prompt and open
    // dialogs keep their language until they are shown again.
    if (OnboardingShell *shell = onboarding())
        shell->retranslate();
    else if (HomeScreen *screen = home()) {
        if (_languageCode)
            screen->setInterfaceLanguage(_languageCode());
        screen->retranslate();
    }
}

void RootGate::sync()
{
    Screen next;
    if (_updates->snapshot().status == DesktopUpdateStatus::required || _auth->status() == AuthStatus::restoring)
        next = Screen::startup;
    else if (_auth->status() != AuthStatus::signedIn || !_auth->user())
        next = Screen::onboarding;
    else
        next = Screen::home;

    if (!_hasScreen || next != _screen) {
        _hasScreen = true;
        _screen = next;
        QWidget *page = nullptr;
        switch (next) {
        case Screen::startup:
            page = new StartupScreen(_context.theme);
            break;
        case Screen::onboarding: {
            // A new flow starts unticked: the pages live as long as the flow.
            _welcome = new WelcomeScreen(_context, [this] { continueToSignIn(); });
            _signIn = new SignInScreen(_context, *_auth);
            _browser = new BrowserAuthScreen(_context, *_auth);
            page = new OnboardingShell(_context, _window, {_welcome, _signIn, _browser});
            break;
        }
        case Screen::home:
        {
            auto *home = new HomeScreen(_context, *_auth, _window, *_updates, _coreFactory,
                                        _languageCode ? _languageCode() : QStringLiteral("en"),
                                        [this](DesktopCoreFacade *core) { handleCoreChanged(core); });
            home->setBeforeSwitchRegistration(_developerTools.registerBeforeSwitch);
            page = home;
            break;
        }
        }
        _host->setChild(page);
        _screenChangeTrim.request();
    }
    if (OnboardingShell *shell = onboarding()) {
        const OnboardingStep step = onboardingStep();
        shell->header()->setBackAction(step == OnboardingStep::signIn ? std::function<void()>([this] { backToWelcome(); })
                                                                      : std::function<void()>());
        shell->transition()->setStep(step);
    }
}
