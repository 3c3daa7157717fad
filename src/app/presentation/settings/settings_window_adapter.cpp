/*
 * Presents DesktopWindowController through SettingsWindowPort: preferences are read live, changes
 * are awaited on the controller, and its changed signal is passed on. The window pointer is tested
 * before use, so without a controller the reads give false or no error and the setters finish
 * without effect. Failures are turned into display text by the translator.
 */
#include "app/presentation/settings/settings_window_adapter.h"

#include "app/windowing/desktop_window_controller.h"
#include "ui/localization/translator.h"

SettingsWindowAdapter::SettingsWindowAdapter(DesktopWindowController &window, const Translator &texts,
                                             QObject *parent)
    : SettingsWindowPort(parent), _window(&window), _texts(texts)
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
    // The port speaks of login in general, while the preference behind it is named for Windows;
    // setStartAtLogin() makes the same switch.
    return _window && _window->preferences().startWithWindows;
}

bool SettingsWindowAdapter::trayReady() const
{
    return _window && _window->trayReady();
}

std::optional<QString> SettingsWindowAdapter::lastError() const
{
    // A missing controller and a controller without a failure both end up as an empty optional.
    const std::optional<DesktopWindowFailure> failure = _window ? _window->lastFailure() : std::nullopt;
    if (!failure)
        return std::nullopt;
    switch (*failure) {
    case DesktopWindowFailure::startAtLoginCheck:
        // Text is looked up on each call and not stored, so it comes from the translator as it is
        // then.
        return _texts.text(QStringLiteral("ui.windowFailureStartAtLoginCheck"));
    case DesktopWindowFailure::startAtLoginChange:
        return _texts.text(QStringLiteral("ui.windowFailureStartAtLoginChange"));
    case DesktopWindowFailure::startAtLoginNoRoom:
        return _texts.text(QStringLiteral("ui.windowFailureStartAtLoginNoRoom"));
    case DesktopWindowFailure::trayUnavailable:
        return _texts.text(QStringLiteral("ui.windowFailureTrayUnavailable"));
    case DesktopWindowFailure::hideToTray:
        return _texts.text(QStringLiteral("ui.windowFailureHideToTray"));
    case DesktopWindowFailure::window:
        // Leaves the switch to share the general message below, which also serves any value not
        // listed.
        break;
    }
    return _texts.text(QStringLiteral("ui.windowFailureWindow"));
}

QCoro::Task<void> SettingsWindowAdapter::setAlwaysOnTop(bool value)
{
    // The value is a copy held in the coroutine frame, so it remains valid across the await.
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
