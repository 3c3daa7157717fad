#include "app/presentation/settings/settings_window_adapter.h"

#include "app/windowing/desktop_window_controller.h"
#include "core/common/lumora_exception.h"

SettingsWindowAdapter::SettingsWindowAdapter(DesktopWindowController &window, QObject *parent)
    : SettingsWindowPort(parent), _window(&window)
{
    connect(&window, &DesktopWindowController::changed, this, &SettingsWindowPort::changed);
}

void SettingsWindowAdapter::setTrayBehaviour(TrayBehaviour tray)
{
    _tray = std::move(tray);
    if (_tray.notifier && _tray.changedSignal)
        connect(_tray.notifier, _tray.changedSignal, this, SIGNAL(changed()));
    emit changed();
}

void SettingsWindowAdapter::setStartAtLogin(StartAtLogin startAtLogin)
{
    _startAtLogin = std::move(startAtLogin);
    emit changed();
}

bool SettingsWindowAdapter::alwaysOnTop() const
{
    return _window && _window->preferences().alwaysOnTop;
}

bool SettingsWindowAdapter::closeToTray() const
{
    return _tray.closeToTray && _tray.closeToTray();
}

bool SettingsWindowAdapter::minimizeToTray() const
{
    return _tray.minimizeToTray && _tray.minimizeToTray();
}

bool SettingsWindowAdapter::startAtLogin() const
{
    return _startAtLogin.enabled && _startAtLogin.enabled();
}

bool SettingsWindowAdapter::trayReady() const
{
    return _tray.ready && _tray.ready() && _tray.setCloseToTray && _tray.setMinimizeToTray;
}

std::optional<QString> SettingsWindowAdapter::lastError() const
{
    if (_error)
        return _error;
    return _window ? _window->lastError() : std::nullopt;
}

QCoro::Task<void> SettingsWindowAdapter::setAlwaysOnTop(bool value)
{
    const QPointer<SettingsWindowAdapter> self(this);
    if (!_window)
        co_return;
    co_await _window->setAlwaysOnTop(value);
    if (self && _error && _window && !_window->lastError()) {
        _error.reset();
        emit changed();
    }
}

QCoro::Task<void> SettingsWindowAdapter::setCloseToTray(bool value)
{
    if (trayReady())
        co_await _tray.setCloseToTray(value);
}

QCoro::Task<void> SettingsWindowAdapter::setMinimizeToTray(bool value)
{
    if (trayReady())
        co_await _tray.setMinimizeToTray(value);
}

QCoro::Task<void> SettingsWindowAdapter::setStartAtLogin(bool value)
{
    const QPointer<SettingsWindowAdapter> self(this);
    std::optional<QString> error;
    if (!_startAtLogin.setEnabled) {
        error = QString::fromLatin1(startAtLoginUnavailable);
    } else {
        try {
            co_await _startAtLogin.setEnabled(value);
        } catch (...) {
            error = exceptionText(std::current_exception());
        }
    }
    if (!self)
        co_return;
    _error = error;
    emit changed();
}

#include "moc_settings_window_adapter.cpp"
