#pragma once

#include "features/settings/application/settings_window_port.h"

#include <QPointer>

#include <functional>

class DesktopWindowController;

// The window card's view of the main window controller. Closing and
// minimising to the tray and starting at login are services of their own:
// the application hands them in with setTrayBehaviour and setStartAtLogin
// once they exist; until then the tray rows show the tray as unavailable
// and a start-at-login change reports that it is not available.
class SettingsWindowAdapter final : public SettingsWindowPort {
    Q_OBJECT

public:
    struct TrayBehaviour {
        std::function<bool()> ready;
        std::function<bool()> closeToTray;
        std::function<bool()> minimizeToTray;
        std::function<QCoro::Task<void>(bool)> setCloseToTray;
        std::function<QCoro::Task<void>(bool)> setMinimizeToTray;
        // Notifies whenever one of the values changes; may be null.
        QObject *notifier = nullptr;
        const char *changedSignal = nullptr;
    };
    using StartAtLogin = SettingsStartAtLogin;

    static constexpr const char *startAtLoginUnavailable = "Start at login is not available in this build.";

    explicit SettingsWindowAdapter(DesktopWindowController &window, QObject *parent = nullptr);

    void setTrayBehaviour(TrayBehaviour tray);
    void setStartAtLogin(StartAtLogin startAtLogin);

    bool alwaysOnTop() const override;
    bool closeToTray() const override;
    bool minimizeToTray() const override;
    bool startAtLogin() const override;
    bool trayReady() const override;
    std::optional<QString> lastError() const override;

    QCoro::Task<void> setAlwaysOnTop(bool value) override;
    QCoro::Task<void> setCloseToTray(bool value) override;
    QCoro::Task<void> setMinimizeToTray(bool value) override;
    QCoro::Task<void> setStartAtLogin(bool value) override;

private:
    QPointer<DesktopWindowController> _window;
    TrayBehaviour _tray;
    StartAtLogin _startAtLogin;
    // A failure of start at login; cleared by the next successful change of
    // on-top or start at login, as the controller's own error is.
    std::optional<QString> _error;
};
