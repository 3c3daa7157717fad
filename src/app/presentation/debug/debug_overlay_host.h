#pragma once

#include "app/presentation/debug/dev_tools_accent_sequence.h"
#include "app/presentation/environment_switch.h"
#include "core/common/lifetime_guard.h"
#include "core/config/app_environment.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>

class AuthController;
class CredentialStore;
class DesktopCoreFacade;
class DesktopUpdateController;
class DevToolsPanel;
class GeneralDevTools;
class LumoraButton;
class QShortcut;
struct ShellContext;

// The developer overlay around everything the root gate shows. While
// developer mode is off only the wrapped page is there. While it is on, a
// small launcher at the bottom right opens the developer panel over the page
// (behind it a scrim that closes it again) with four tabs: general, speech,
// music and updates. The open panel keeps the keys (Tab goes round it) and
// gives them back where they were when it closes. Ctrl+Shift+D opens and
// closes the panel wherever the focus is in the window, or with none, unless
// a dialog above the overlay has it. The overlay is no Tab stop: it holds
// the keys, given in code, only while nothing inside it does.
//
// Developer mode has no visible control: a hidden sequence of taps on the
// accent presets of the appearance settings flips it (the picker's tap
// notifications travel up to this overlay). The choice is kept in the
// secure store: at start it is restored (exactly "true" means on; failures
// leave it off) unless the sequence already changed it, and the key older
// builds kept is removed.
//
// Pages opened from the panel (the stream playground) lie above the overlay
// and hide it, the wrapped page too, until they are closed; the focus then
// comes back to where it was before the panel opened. The gate hands the overlay new values
// whenever it rebuilds; its own state survives that.
class DebugOverlayHost final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    // Read as the window's pane, named by the program.
    LumoraAccessibleFacts accessibleFacts() const override;

    using SwitchAction = EnvironmentSwitchAction;
    enum class Tab { general, tts, music, updates };
    // Builds the stream playground page; none leaves the general tab's
    // playground button without effect.
    using PlaygroundFactory = std::function<QWidget *(std::function<void()> close)>;

    // Start-up reads the same key (a developer's local service request).
    static constexpr const char *visibilityKey = AppEnvironmentController::developerModeKey;
    static constexpr const char *legacyVisibilityKey = "lumora.dev.tools_visible";

    // `credentials` may be null (nothing is restored or stored); so may
    // `environment` and `core`.
    DebugOverlayHost(const ShellContext &context, CredentialStore *credentials, QWidget *page, AuthController &auth,
                     DesktopUpdateController &updates, AppEnvironmentController *environment,
                     bool switchingEnvironment, SwitchAction onSwitchEnvironment, DesktopCoreFacade *core,
                     QWidget *parent = nullptr);
    ~DebugOverlayHost() override;

    QWidget *page() const { return _page; }
    void setPage(QWidget *page);
    void setControllers(AuthController &auth, DesktopUpdateController &updates);
    void setSwitchingEnvironment(bool switching);
    void setCore(DesktopCoreFacade *core);
    void setPlaygroundFactory(PlaygroundFactory factory) { _playgroundFactory = std::move(factory); }
    // Shows the launcher, the panel and its open tab in the language now in
    // force; the open tab is built again (as when it is selected).
    void retranslate();

    bool isSwitchingEnvironment() const { return _switching; }
    bool developerModeOn() const;
    bool isPanelOpen() const { return _panelOpen; }
    void togglePanel();
    void closePanel();
    Tab selectedTab() const { return _selectedTab; }
    void selectTab(Tab tab);
    // Flips developer mode as the completed hidden sequence does.
    QCoro::Task<void> setDeveloperMode(bool on);
    const DevToolsAccentSequence &accentSequence() const { return _accentSequence; }

    // A full page above the overlay (the stream playground); closing it
    // shows the overlay again.
    void pushPage(QWidget *page);
    void popPage();
    QWidget *pushedPage() const { return _pushed; }

    // Present only while developer mode is on (and the panel open).
    LumoraButton *launcher() const;
    DevToolsPanel *panel() const;
    QWidget *scrim() const;
    // The selected tab's content while the panel is open.
    QWidget *tabContent() const;
    GeneralDevTools *generalTab() const;
    static QStringList tabLabelKeys();
    static int panelWidthFor(int windowWidth);

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> restoreDeveloperMode();
    void applyVisibility();
    void rebuildTab();
    DevToolsPanel *buildPanel();
    void refreshGeneralTab();
    void place();
    void openPlayground();
    void keepFocusInPanel();
    // Gives the focus back to `kept` (cleared) when it is still shown here;
    // else the overlay itself holds it.
    void restoreFocus(QPointer<QWidget> &kept);

    const ShellContext &_context;
    CredentialStore *_credentials;
    QPointer<QWidget> _page;
    QPointer<AuthController> _auth;
    QPointer<DesktopUpdateController> _updates;
    QPointer<AppEnvironmentController> _environment;
    QPointer<DesktopCoreFacade> _core;
    bool _switching = false;
    SwitchAction _onSwitch;
    PlaygroundFactory _playgroundFactory;
    bool _panelOpen = false;
    bool _visibilityChangedByUser = false;
    DevToolsAccentSequence _accentSequence;
    Tab _selectedTab = Tab::general;
    LumoraButton *_launcher;
    QWidget *_scrim;
    DevToolsPanel *_panel;
    QShortcut *_shortcut;
    QPointer<QWidget> _pushed;
    QPointer<QWidget> _focusBeforePanel;
    QPointer<QWidget> _focusBeforePush;
    QList<QMetaObject::Connection> _sessionConnections;
    LifetimeGuard _lifetime;
};
