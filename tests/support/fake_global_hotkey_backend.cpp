/*
 * Logs each backend call before anything can make it throw, then applies it to maps in memory
 * without suspending. Registrations live in _held, which unregistering, resetting and disposing
 * empty, while _latestCallbacks keeps the last callback of an action beyond that. Presses run the
 * stored callback directly, inside the caller's own call.
 */
#include "support/fake_global_hotkey_backend.h"

#include "core/common/lumora_exception.h"

QCoro::Task<void> FakeGlobalHotkeyBackend::initialize()
{
    _calls.append(QStringLiteral("initialize"));
    if (_initializeFailure)
        throw StateError(*_initializeFailure);
    co_return;
}

QCoro::Task<void> FakeGlobalHotkeyBackend::registerHotkey(LumoraHotkeyAction action, LumoraHotkeyBinding binding,
                                                          PressCallback onPressed)
{
    _calls.append(QStringLiteral("register %1 %2").arg(lumoraHotkeyActionId(action), binding.signature()));
    if (_disposed)
        throw StateError(QStringLiteral("Global hotkey backend is disposed."));
    // Like the system backend: the earlier shortcut goes first.
    _held.erase(action);
    // The action's earlier shortcut is already gone here, so a refused registration leaves the
    // action holding nothing. The latest callback is still the one from before.
    if (const auto refused = _refusedSignatures.find(binding.signature()); refused != _refusedSignatures.end())
        throw StateError(refused->second);
    // Stored as a copy first, because the next line moves the callback away.
    _latestCallbacks[action] = onPressed;
    _held[action] = Held{std::move(binding), std::move(onPressed)};
    co_return;
}

QCoro::Task<void> FakeGlobalHotkeyBackend::unregisterHotkey(LumoraHotkeyAction action)
{
    _calls.append(QStringLiteral("unregister %1").arg(lumoraHotkeyActionId(action)));
    // A refusal throws before the erase, so the action keeps its shortcut and can still be
    // pressed.
    if (_refusedUnregisters.count(action) > 0)
        throw StateError(QStringLiteral("unregister refused"));
    _held.erase(action);
    co_return;
}

QCoro::Task<void> FakeGlobalHotkeyBackend::resetRegistrations()
{
    _calls.append(QStringLiteral("reset"));
    if (_resetFails)
        throw StateError(QStringLiteral("reset refused"));
    _held.clear();
    co_return;
}

QCoro::Task<void> FakeGlobalHotkeyBackend::dispose()
{
    _calls.append(QStringLiteral("dispose"));
    // From here on registerHotkey() throws; the other calls do not look at this flag.
    _disposed = true;
    _held.clear();
    co_return;
}

void FakeGlobalHotkeyBackend::refuseSignature(const QString &signature, const QString &reason)
{
    _refusedSignatures[signature] = reason;
}

bool FakeGlobalHotkeyBackend::press(LumoraHotkeyAction action) const
{
    const auto held = _held.find(action);
    // An empty std::function would throw when called, so it counts as nothing to press.
    if (held == _held.end() || !held->second.onPressed)
        return false;
    held->second.onPressed();
    return true;
}

bool FakeGlobalHotkeyBackend::pressLate(LumoraHotkeyAction action) const
{
    const auto latest = _latestCallbacks.find(action);
    if (latest == _latestCallbacks.end() || !latest->second)
        return false;
    latest->second();
    return true;
}

std::optional<QString> FakeGlobalHotkeyBackend::heldSignature(LumoraHotkeyAction action) const
{
    const auto held = _held.find(action);
    return held == _held.end() ? std::nullopt : std::optional<QString>(held->second.binding.signature());
}
