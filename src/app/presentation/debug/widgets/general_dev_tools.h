#pragma once

#include "app/presentation/environment_switch.h"
#include "core/common/lifetime_guard.h"
#include "core/config/app_environment.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AuthController;
class DesktopCoreFacade;
class LumoraButton;
class QVBoxLayout;
struct ShellContext;

template <std::equality_comparable T>
class LumoraSelect;

// The general tab of the developer panel: which servers the program talks
// to and the account state, the server and TikTok connector environment
// selects, the stream playground, dropping the local sign-in, and the
// panel's shortcut. Its state (the switch failures and the TikTok switch in
// progress) survives new field values from the overlay.
class GeneralDevTools final : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QPointer<AuthController> auth;
        QPointer<DesktopCoreFacade> core;
        QPointer<AppEnvironmentController> environment;
        bool switchingEnvironment = false;
        EnvironmentSwitchAction onSwitchEnvironment;
        std::function<void()> onClose;
        std::function<void()> onOpenPlayground;
    };

    GeneralDevTools(const ShellContext &context, Fields fields, QWidget *parent = nullptr);
    ~GeneralDevTools() override;

    void setFields(Fields fields);

    QCoro::Task<void> changeEnvironment(AppServerEnvironment environment);
    QCoro::Task<void> changeTikTokConnectorEnvironment(TikTokConnectorEnvironment environment);
    void openCorePlayground();
    QCoro::Task<void> clearLocalAuthSession();

    LumoraSelect<AppServerEnvironment> *environmentSelect() const { return _environmentSelect; }
    LumoraSelect<TikTokConnectorEnvironment> *tiktokSelect() const { return _tiktokSelect; }
    LumoraButton *playgroundButton() const { return _playgroundButton; }
    LumoraButton *clearSessionButton() const { return _clearSessionButton; }
    const std::optional<QString> &environmentError() const { return _environmentError; }
    const std::optional<QString> &tiktokConnectorError() const { return _tiktokConnectorError; }
    bool isSwitchingTikTokConnector() const { return _switchingTikTokConnector; }
    // The texts shown now, top to bottom.
    QStringList shownTexts() const;

private:
    void rebuild();
    bool environmentSelectBlocked() const;
    // The run's deployment (production while no environment was handed over).
    AppEnvironmentProfile serverProfile() const;

    const ShellContext &_context;
    Fields _fields;
    bool _switchingTikTokConnector = false;
    std::optional<QString> _environmentError;
    std::optional<QString> _tiktokConnectorError;
    QVBoxLayout *_layout;
    QPointer<QWidget> _body;
    LumoraSelect<AppServerEnvironment> *_environmentSelect = nullptr;
    LumoraSelect<TikTokConnectorEnvironment> *_tiktokSelect = nullptr;
    LumoraButton *_playgroundButton = nullptr;
    LumoraButton *_clearSessionButton = nullptr;
    QStringList _texts;
    LifetimeGuard _lifetime;
};
