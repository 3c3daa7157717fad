#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// The main window's behaviour as the window card shows it: on top, close
// and minimise to the tray (only with a working tray) and start at login.
// Failures of a setter become lastError(); changed() follows every change.
class SettingsWindowPort : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SettingsWindowPort() override = default;

    virtual bool alwaysOnTop() const = 0;
    virtual bool closeToTray() const = 0;
    virtual bool minimizeToTray() const = 0;
    virtual bool startAtLogin() const = 0;
    virtual bool trayReady() const = 0;
    virtual std::optional<QString> lastError() const = 0;

    virtual QCoro::Task<void> setAlwaysOnTop(bool value) = 0;
    virtual QCoro::Task<void> setCloseToTray(bool value) = 0;
    virtual QCoro::Task<void> setMinimizeToTray(bool value) = 0;
    virtual QCoro::Task<void> setStartAtLogin(bool value) = 0;

Q_SIGNALS:
    void changed();
};
