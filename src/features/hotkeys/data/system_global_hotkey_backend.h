#pragma once

#include "features/hotkeys/domain/global_hotkey_backend.h"
#include "features/hotkeys/domain/system_hotkey_service.h"

#include <QString>

#include <map>
#include <memory>

// The hotkey backend over the platform's system-wide hotkey service: one
// system hotkey (with a fresh UUID) per action.
class SystemGlobalHotkeyBackend final : public GlobalHotkeyBackend {
public:
    explicit SystemGlobalHotkeyBackend(std::unique_ptr<SystemHotkeyService> service);
    // Over this desktop's hotkey service (X11 key grabs; the only one so far).
    static std::shared_ptr<SystemGlobalHotkeyBackend> forThisPlatform();

    // Once: drops whatever this process still had registered.
    QCoro::Task<void> initialize() override;
    // Fails with StateError "Global hotkey backend is disposed." after dispose.
    QCoro::Task<void> registerHotkey(LumoraHotkeyAction action, LumoraHotkeyBinding binding,
                                     PressCallback onPressed) override;
    QCoro::Task<void> unregisterHotkey(LumoraHotkeyAction action) override;
    QCoro::Task<void> resetRegistrations() override;
    // Once; the registrations are forgotten even when the service fails, and
    // the failure goes on to the caller.
    QCoro::Task<void> dispose() override;

    bool isRegistered(LumoraHotkeyAction action) const { return _registrations.contains(action); }

private:
    std::unique_ptr<SystemHotkeyService> _service;
    std::map<LumoraHotkeyAction, QString> _registrations; // action -> system hotkey identifier
    bool _initialized = false;
    bool _disposed = false;
};
