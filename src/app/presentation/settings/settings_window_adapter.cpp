#include "app/presentation/settings/settings_window_adapter.h"

#include "app/windowing/desktop_window_controller.h"

SettingsWindowAdapter::SettingsWindowAdapter(DesktopWindowController &window, QObject *parent)
    : SettingsWindowPort(parent), _window(&window)
{
    connect(&window, &DesktopWindowController::changed, this, &SettingsWindowPort::changed);
}

bool SettingsWindowAdapter::alwaysOnTop() const
{
    return _window && _window->preferences().alwaysOnTop;
}

bool SettingsWindowAdapter::closeToTray() const
{
    return _window && _window->preferences().closeToTray;
}

bool SettingsWindowAdapter::minimizeToTray() const
{
    return _window && _window->preferences().minimizeToTray;
}

bool SettingsWindowAdapter::startAtLogin() const
{
    return _window && _window->preferences().startWithWindows;
}

bool SettingsWindowAdapter::trayReady() const
{
    return _window && _window->trayReady();
}

std::optional<QString> SettingsWindowAdapter::lastError() const
{
    return _window ? _window->lastError() : std::nullopt;
}

QCoro::Task<void> SettingsWindowAdapter::setAlwaysOnTop(bool value)
{
    if (_window)
        co_await _window->setAlwaysOnTop(value);
}

QCoro::Task<void> SettingsWindowAdapter::setCloseToTray(bool value)
{
    if (_window)
        co_await _window->setCloseToTray(value);
}

QCoro::Task<void> SettingsWindowAdapter::setMinimizeToTray(bool value)
{
    if (_window)
        co_await _window->setMinimizeToTray(value);
}

QCoro::Task<void> SettingsWindowAdapter::setStartAtLogin(bool value)
{
    if (_window)
        co_await _window->setStartWithWindows(value);
}

#include "moc_settings_window_adapter.cpp"
