/*
 * Keeps a map from hotkey action to the identifier of its system hotkey and forwards the work to
 * the service it owns. A registration gets a new identifier, and the map remembers it so that the
 * action can be released or replaced later. An entry enters the map only after the service has
 * accepted the hotkey, so a failed registration leaves the action without one. After disposal
 * registering throws, and the other coroutines return at once.
 */
#include "features/hotkeys/data/system_global_hotkey_backend.h"

#include "core/common/lumora_exception.h"
#include "features/hotkeys/data/x11_system_hotkey_service.h"

#include <QUuid>

SystemGlobalHotkeyBackend::SystemGlobalHotkeyBackend(std::unique_ptr<SystemHotkeyService> service)
    : _service(std::move(service))
{
}

std::shared_ptr<SystemGlobalHotkeyBackend> SystemGlobalHotkeyBackend::forThisPlatform()
{
    return std::make_shared<SystemGlobalHotkeyBackend>(std::make_unique<X11SystemHotkeyService>());
}

QCoro::Task<void> SystemGlobalHotkeyBackend::initialize()
{
    if (_disposed || _initialized)
        co_return;
    // Set before the await, so a second call that comes while the service is still working returns
    // at once.
    _initialized = true;
    co_await _service->unregisterAll();
    _registrations.clear();
}

QCoro::Task<void> SystemGlobalHotkeyBackend::registerHotkey(LumoraHotkeyAction action, LumoraHotkeyBinding binding,
                                                            PressCallback onPressed)
{
    if (_disposed)
        throw StateError(QStringLiteral("Global hotkey backend is disposed."));
    if (const auto earlier = _registrations.find(action); earlier != _registrations.end()) {
        // Copied because the erase destroys the string in the map, and the service call still
        // needs it.
        const QString identifier = earlier->second;
        _registrations.erase(earlier);
        co_await _service->unregisterHotkey(identifier);
    }
    SystemHotkey hotkey;
    hotkey.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    hotkey.hidUsage = binding.keyCode();
    hotkey.modifiers = binding.modifiers();
    // Kept apart because the hotkey is moved into the service before the map entry is written.
    const QString identifier = hotkey.identifier;
    co_await _service->registerHotkey(std::move(hotkey), std::move(onPressed));
    _registrations[action] = identifier;
}

QCoro::Task<void> SystemGlobalHotkeyBackend::unregisterHotkey(LumoraHotkeyAction action)
{
    if (_disposed)
        co_return;
    const auto registration = _registrations.find(action);
    if (registration == _registrations.end())
        co_return;
    const QString identifier = registration->second;
    _registrations.erase(registration);
    co_await _service->unregisterHotkey(identifier);
}

QCoro::Task<void> SystemGlobalHotkeyBackend::resetRegistrations()
{
    if (_disposed)
        co_return;
    co_await _service->unregisterAll();
    _registrations.clear();
}

QCoro::Task<void> SystemGlobalHotkeyBackend::dispose()
{
    if (_disposed)
        co_return;
    _disposed = true;
    _registrations.clear();
    co_await _service->unregisterAll();
}
