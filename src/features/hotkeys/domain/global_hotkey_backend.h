#pragma once

#include "features/hotkeys/domain/lumora_hotkey_action.h"
#include "features/hotkeys/domain/lumora_hotkey_binding.h"

#include <QCoroTask>

#include <functional>

// The gate to the operating system's system-wide shortcuts, one shortcut
// per action. Each operation fails with the system's reason as an exception.
class GlobalHotkeyBackend {
public:
    // Runs on the event loop at every press the system reports; it must not
    // block (the controller starts its own work and returns).
    using PressCallback = std::function<void()>;

    virtual ~GlobalHotkeyBackend() = default;

    virtual QCoro::Task<void> initialize() = 0;
    // Replaces the action's earlier shortcut, if any.
    virtual QCoro::Task<void> registerHotkey(LumoraHotkeyAction action, LumoraHotkeyBinding binding,
                                             PressCallback onPressed) = 0;
    virtual QCoro::Task<void> unregisterHotkey(LumoraHotkeyAction action) = 0;
    // Takes every shortcut of this process off the system.
    virtual QCoro::Task<void> resetRegistrations() = 0;
    // Once; afterwards registering fails and the rest does nothing.
    virtual QCoro::Task<void> dispose() = 0;
};
