#pragma once

#include "ui/design_system/controls/lumora_popup_overlay.h"
#include "app/presentation/home/home_section.h"
#include "app/runtime/desktop_core_facade.h"
#include "app/presentation/shell_context.h"
#include "core/common/lifetime_guard.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class CompactOverlayController;
class DesktopCoreFacade;
class DesktopUpdateController;
class DesktopWindowController;
class LumoraPopupOverlay;
class LumoraTween;

// One entry of a drop-down menu. Without an action it is shown disabled; a
// check entry carries its mark state.
struct HomeMenuEntry {
    QString label;
    std::function<void()> action;
    std::optional<bool> checked;
    bool ruleBefore = false;
};

struct HomeMenu {
    QString title;
    QList<HomeMenuEntry> entries;
};

// The application's own menu bar at the left end of the top bar (the window
// has no native title bar): View, Tools, Settings, Window and Help. It is
// rebuilt from the current state whenever a menu opens, so the entries
// always show the window's and the account's state of that moment.
class HomeDesktopMenu final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(HomeSection)> selectSection;
        std::function<void(SettingsSection)> openSettings;
    };

    HomeDesktopMenu(const ShellContext &context, DesktopWindowController &window, DesktopUpdateController &updates,
                    Actions actions, QWidget *parent = nullptr);

    void setCore(DesktopCoreFacade *core) { _core = core; }
    void setOverlay(CompactOverlayController *overlay);
    // The menus as they stand now.
    QList<HomeMenu> menus() const;
    // Opens the menu at `index` under its button.
    void openMenu(int index);
    void closeMenu();
    bool isMenuOpen() const { return _popup != nullptr; }
    QWidget *openMenuWidget() const;
    QList<QWidget *> menuButtons() const { return _buttons; }

    // The Help menu's update check, with its tracked toast.
    QCoro::Task<void> checkForUpdates();

private:
    const ShellContext &_context;
    DesktopWindowController &_window;
    DesktopUpdateController &_updates;
    Actions _actions;
    QPointer<DesktopCoreFacade> _core;
    QPointer<CompactOverlayController> _overlay;
    QList<QWidget *> _buttons;
    QPointer<LumoraPopupOverlay> _popup;
    int _openIndex = -1;
    LifetimeGuard _lifetime;
};

// The about dialog: the build's version, build number, architecture and
// source, the web site and a button that opens it.
class HomeAboutDialog {
public:
    static QCoro::Task<void> show(QWidget *context, const ShellContext &shell, const struct AppBuildInfo &build);
};
