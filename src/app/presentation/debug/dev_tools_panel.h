#pragma once

#include "core/config/app_environment.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraButton;
class LumoraCard;
class LumoraIconButton;
class LumoraText;
class LumoraThemeScope;
class QVBoxLayout;
struct ShellContext;

template <std::equality_comparable T>
class LumoraSelect;

// What the developer panel shows; the overlay fills it from the account
// session, the update state, the environment and the core on every change.
struct DevToolsPanelState {
    AppServerEnvironment activeEnvironment = AppServerEnvironment::production;
    AppServerEnvironment chosenEnvironment = AppServerEnvironment::production;
    QString apiBaseUrl;
    QString authStatus;
    // The signed-in user's name, or none.
    std::optional<QString> user;
    QString updateStatus;
    bool coreRunning = false;
    bool switching = false;
    // The switch can be asked for now (an action exists and nothing blocks it).
    bool canSwitch = false;
    std::optional<QString> switchError;
};

// The developer panel: the server environment with a select and a switch
// button, the switch's progress or failure, and the account, update and
// core state. It holds no state of its own: the overlay passes what to show
// and receives the user's wishes through the callbacks.
class DevToolsPanel final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(AppServerEnvironment)> choose;
        std::function<void()> switchEnvironment;
        std::function<void()> close;
    };

    DevToolsPanel(const ShellContext &context, Actions actions, QWidget *parent = nullptr);

    void setState(const DevToolsPanelState &state);
    const DevToolsPanelState &state() const { return _state; }

    LumoraSelect<AppServerEnvironment> *environmentSelect() const { return _select; }
    LumoraButton *switchButton() const { return _switchButton; }
    LumoraIconButton *closeButton() const { return _closeButton; }
    // The texts shown now, top to bottom (hidden lines left out).
    QStringList shownTexts() const;

private:
    LumoraText *addInfoRow(QWidget *inside, QVBoxLayout *column, const char *labelKey);

    const ShellContext &_context;
    Actions _actions;
    DevToolsPanelState _state;
    LumoraCard *_card;
    LumoraSelect<AppServerEnvironment> *_select;
    LumoraButton *_switchButton;
    LumoraIconButton *_closeButton;
    LumoraText *_switchingNotice;
    LumoraText *_errorLine;
    QList<LumoraText *> _texts;
    LumoraText *_activeValue;
    LumoraText *_apiValue;
    LumoraText *_authValue;
    LumoraText *_userValue;
    LumoraText *_updateValue;
    LumoraText *_coreValue;
};
