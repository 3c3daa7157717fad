#pragma once

#include "core/config/app_environment.h"
#include "core/common/lifetime_guard.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class AuthController;
class CredentialStore;
class DesktopCoreFacade;
class DesktopUpdateController;
class DevToolsPanel;
class LumoraButton;
struct ShellContext;

// The developer overlay around everything the root gate shows. While
// developer mode is off only the wrapped page is there. While it is on, a
// small launcher at the bottom right opens the developer panel over the page
// (behind it a scrim that closes it again): the server environment with its
// switch, and the account, update and core state.
//
// At start it restores developer mode from the secure store (exactly "true"
// means on; failures leave it off) and removes the key older builds kept.
// The gate hands it new values whenever it rebuilds; its own state (panel
// open, the environment chosen, the last switch failure) survives that.
class DebugOverlayHost final : public QWidget {
    Q_OBJECT

public:
    using SwitchAction = std::function<QCoro::Task<void>(AppServerEnvironment)>;

    static constexpr const char *visibilityKey = "lumora.dev.tools_visible.accent_v2";
    static constexpr const char *legacyVisibilityKey = "lumora.dev.tools_visible";

    // `credentials` may be null (nothing is restored); so may `environment`
    // (the active environment is shown) and `core`.
    DebugOverlayHost(const ShellContext &context, CredentialStore *credentials, QWidget *page, AuthController &auth,
                     DesktopUpdateController &updates, AppEnvironmentController *environment,
                     bool switchingEnvironment, SwitchAction onSwitchEnvironment, DesktopCoreFacade *core,
                     QWidget *parent = nullptr);
    ~DebugOverlayHost() override;

    // The page fills the host and lies under the developer tools. The
    // previous page is left to its owner.
    QWidget *page() const { return _page; }
    void setPage(QWidget *page);
    void setControllers(AuthController &auth, DesktopUpdateController &updates);
    void setSwitchingEnvironment(bool switching);
    void setCore(DesktopCoreFacade *core);

    bool isSwitchingEnvironment() const { return _switching; }
    bool developerModeOn() const;
    bool isPanelOpen() const { return _panelOpen; }
    void togglePanel();
    void closePanel();

    // Asks the application to switch to the chosen environment; a failure
    // shows in the panel.
    QCoro::Task<void> switchToChosenEnvironment();

    // Present only while developer mode is on (and the panel open).
    LumoraButton *launcher() const;
    DevToolsPanel *panel() const;
    QWidget *scrim() const;
    // The panel's width for a window width.
    static int panelWidthFor(int windowWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> restoreDeveloperMode();
    void applyVisibility();
    void refreshPanel();
    void place();
    bool switchBlocked() const;

    const ShellContext &_context;
    CredentialStore *_credentials;
    QPointer<QWidget> _page;
    QPointer<AuthController> _auth;
    QPointer<DesktopUpdateController> _updates;
    QPointer<AppEnvironmentController> _environment;
    QPointer<DesktopCoreFacade> _core;
    bool _switching = false;
    SwitchAction _onSwitch;
    bool _panelOpen = false;
    AppServerEnvironment _chosen;
    std::optional<QString> _switchError;
    LumoraButton *_launcher;
    QWidget *_scrim;
    DevToolsPanel *_panel;
    QList<QMetaObject::Connection> _sessionConnections;
    LifetimeGuard _lifetime;
};
