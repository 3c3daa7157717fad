#include "app/presentation/debug/debug_overlay_host.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "app/distribution/desktop_update_controller.h"
#include "app/presentation/debug/dev_tools_panel.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/desktop_core_facade.h"
#include "core/auth/application/auth_controller.h"
#include "core/auth/credential_store.h"
#include "core/common/lumora_exception.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Distances of the developer tools from the window's edges.
constexpr int devToolsLauncherMargin = 10;
constexpr int devToolsPanelMargin = 18;
constexpr int devToolsPanelWidth = 420;

// The dimmed layer between the page and the open panel; a click on it
// closes the panel.
class DevToolsScrim final : public QWidget {
public:
    DevToolsScrim(std::function<void()> onClick, QWidget *parent) : QWidget(parent), _onClick(std::move(onClick)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor dim(Qt::black);
        dim.setAlphaF(0.24f);
        QPainter(this).fillRect(rect(), dim);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (rect().contains(event->position().toPoint()) && _onClick)
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

bool devToolsBlocksSwitch(AuthStatus status)
{
    // A switch would cut a sign-in or a restore short.
    return status == AuthStatus::restoring || status == AuthStatus::waitingForBrowser
           || status == AuthStatus::exchanging;
}

} // namespace

DebugOverlayHost::DebugOverlayHost(const ShellContext &context, CredentialStore *credentials, QWidget *page,
                                   AuthController &auth, DesktopUpdateController &updates,
                                   AppEnvironmentController *environment, bool switchingEnvironment,
                                   SwitchAction onSwitchEnvironment, DesktopCoreFacade *core, QWidget *parent)
    : QWidget(parent), _context(context), _credentials(credentials), _environment(environment), _core(core),
      _switching(switchingEnvironment), _onSwitch(std::move(onSwitchEnvironment)),
      _chosen(AppEnvironment::activeServerEnvironment())
{
    _launcher = new LumoraButton(context.theme, context.text("ui.dev_2fada4"), LumoraButtonVariant::secondary,
                                 LumoraButtonSize::small, this);
    _launcher->setObjectName(QStringLiteral("devToolsLauncher"));
    connect(_launcher, &LumoraButton::clicked, this, [this] { togglePanel(); });
    _scrim = new DevToolsScrim([this] { togglePanel(); }, this);
    DevToolsPanel::Actions actions;
    actions.choose = [this](AppServerEnvironment chosen) {
        _chosen = chosen;
        refreshPanel();
    };
    actions.switchEnvironment = [this] { switchToChosenEnvironment(); };
    actions.close = [this] { closePanel(); };
    _panel = new DevToolsPanel(context, std::move(actions), this);

    if (environment)
        connect(environment, &AppEnvironmentController::changed, this, [this] { refreshPanel(); });
    if (context.devTools)
        connect(context.devTools, &DevToolsVisibility::changed, this, [this] { applyVisibility(); });
    setControllers(auth, updates);
    setPage(page);
    applyVisibility();
    restoreDeveloperMode();
}

DebugOverlayHost::~DebugOverlayHost() { _lifetime.dispose(); }

void DebugOverlayHost::setPage(QWidget *page)
{
    if (_page == page)
        return;
    _page = page;
    if (page) {
        page->setParent(this);
        page->setGeometry(rect());
        page->show();
        page->lower();
    }
}

void DebugOverlayHost::setControllers(AuthController &auth, DesktopUpdateController &updates)
{
    for (const QMetaObject::Connection &connection : std::as_const(_sessionConnections))
        disconnect(connection);
    _sessionConnections.clear();
    _auth = &auth;
    _updates = &updates;
    _sessionConnections.append(connect(&auth, &AuthController::changed, this, [this] { refreshPanel(); }));
    _sessionConnections.append(connect(&updates, &DesktopUpdateController::changed, this, [this] { refreshPanel(); }));
    refreshPanel();
}

void DebugOverlayHost::setSwitchingEnvironment(bool switching)
{
    if (_switching == switching)
        return;
    _switching = switching;
    refreshPanel();
}

void DebugOverlayHost::setCore(DesktopCoreFacade *core)
{
    if (_core == core)
        return;
    if (_core)
        disconnect(_core, &QObject::destroyed, this, nullptr);
    _core = core;
    if (core)
        connect(core, &QObject::destroyed, this, [this] { refreshPanel(); });
    refreshPanel();
}

bool DebugOverlayHost::developerModeOn() const { return _context.devTools && _context.devTools->isEnabled(); }

void DebugOverlayHost::togglePanel()
{
    if (!developerModeOn())
        return;
    _panelOpen = !_panelOpen;
    applyVisibility();
}

void DebugOverlayHost::closePanel()
{
    if (!_panelOpen)
        return;
    _panelOpen = false;
    applyVisibility();
}

LumoraButton *DebugOverlayHost::launcher() const { return _launcher->isHidden() ? nullptr : _launcher; }
DevToolsPanel *DebugOverlayHost::panel() const { return _panel->isHidden() ? nullptr : _panel; }
QWidget *DebugOverlayHost::scrim() const { return _scrim->isHidden() ? nullptr : _scrim; }

int DebugOverlayHost::panelWidthFor(int windowWidth)
{
    return windowWidth >= devToolsPanelWidth + 2 * devToolsPanelMargin ? devToolsPanelWidth : windowWidth - 32;
}

void DebugOverlayHost::applyVisibility()
{
    const bool on = developerModeOn();
    if (!on)
        _panelOpen = false;
    _launcher->setVisible(on);
    _scrim->setVisible(on && _panelOpen);
    _panel->setVisible(on && _panelOpen);
    if (on) {
        refreshPanel();
        // The tools lie over the page, the panel over its scrim and launcher.
        _launcher->raise();
        _scrim->raise();
        _panel->raise();
    }
    place();
}

bool DebugOverlayHost::switchBlocked() const { return _switching || !_auth || devToolsBlocksSwitch(_auth->status()); }

void DebugOverlayHost::refreshPanel()
{
    DevToolsPanelState state;
    state.activeEnvironment = _environment ? _environment->selectedEnvironment()
                                           : AppEnvironment::activeServerEnvironment();
    state.chosenEnvironment = _chosen;
    state.apiBaseUrl = AppEnvironment::apiBaseUrl();
    if (_auth) {
        state.authStatus = toName(_auth->status());
        if (_auth->user())
            state.user = _auth->user()->bestName();
    }
    if (_updates)
        state.updateStatus = toName(_updates->snapshot().status);
    state.coreRunning = !_core.isNull();
    state.switching = _switching;
    state.canSwitch = _onSwitch && !switchBlocked();
    state.switchError = _switchError;
    _panel->setState(state);
}

void DebugOverlayHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void DebugOverlayHost::place()
{
    if (_page)
        _page->setGeometry(rect());
    const QSize launcherSize = _launcher->sizeHint();
    _launcher->setGeometry(width() - devToolsLauncherMargin - launcherSize.width(),
                           height() - devToolsLauncherMargin - launcherSize.height(), launcherSize.width(),
                           launcherSize.height());
    _scrim->setGeometry(rect());
    const int panelWidth = panelWidthFor(width());
    _panel->setGeometry(width() - devToolsPanelMargin - panelWidth, devToolsPanelMargin, panelWidth,
                        std::max(0, height() - 2 * devToolsPanelMargin));
}

QCoro::Task<void> DebugOverlayHost::switchToChosenEnvironment()
{
    const AppServerEnvironment target = _chosen;
    if (!_onSwitch || switchBlocked() || target == AppEnvironment::activeServerEnvironment())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _switchError.reset();
    refreshPanel();
    SwitchAction action = _onSwitch;
    std::optional<QString> failure;
    try {
        co_await action(target);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (!alive || !failure)
        co_return;
    _switchError = QStringLiteral("Could not switch server: ") + *failure;
    refreshPanel();
    _context.toasts.error(*_switchError);
}

QCoro::Task<void> DebugOverlayHost::restoreDeveloperMode()
{
    if (!_credentials || !_context.devTools)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    CredentialStore &store = *_credentials;
    std::optional<QString> stored;
    try {
        stored = co_await store.read(QString::fromLatin1(visibilityKey));
    } catch (...) {
        // An unreadable store leaves developer mode off for this run.
        co_return;
    }
    try {
        co_await store.remove(QString::fromLatin1(legacyVisibilityKey));
    } catch (...) {
    }
    if (!alive)
        co_return;
    _context.devTools->setEnabled(stored && *stored == QLatin1String("true"));
    applyVisibility();
}

#include "moc_debug_overlay_host.cpp"
