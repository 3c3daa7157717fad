#pragma once

#include "features/hotkeys/domain/global_hotkey_backend.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>

// A hotkey backend whose system is a map: it records every call, keeps the
// press callback of each registered action so a test can press it, and
// fails the calls a test scripts (registering a given shortcut, taking a
// given action off, initializing, resetting).
class FakeGlobalHotkeyBackend final : public GlobalHotkeyBackend {
public:
    QCoro::Task<void> initialize() override;
    QCoro::Task<void> registerHotkey(LumoraHotkeyAction action, LumoraHotkeyBinding binding,
                                     PressCallback onPressed) override;
    QCoro::Task<void> unregisterHotkey(LumoraHotkeyAction action) override;
    QCoro::Task<void> resetRegistrations() override;
    QCoro::Task<void> dispose() override;

    // Registering this shortcut (a binding's signature) fails with `reason`.
    void refuseSignature(const QString &signature, const QString &reason = QStringLiteral("refused"));
    void acceptSignature(const QString &signature) { _refusedSignatures.erase(signature); }
    void refuseUnregister(LumoraHotkeyAction action) { _refusedUnregisters.insert(action); }
    void acceptUnregister(LumoraHotkeyAction action) { _refusedUnregisters.erase(action); }
    void failInitialize(const QString &reason) { _initializeFailure = reason; }
    void failReset(bool fail) { _resetFails = fail; }

    // Presses the shortcut held by the action; false when none is held.
    bool press(LumoraHotkeyAction action) const;
    // Presses through the callback of the action's latest registration even
    // when it has been taken off since: a press the system had already
    // queued. False when the action was never registered.
    bool pressLate(LumoraHotkeyAction action) const;
    bool holds(LumoraHotkeyAction action) const { return _held.contains(action); }
    // The held shortcut's signature, or none.
    std::optional<QString> heldSignature(LumoraHotkeyAction action) const;
    bool isDisposed() const { return _disposed; }

    // "initialize", "register <id> <signature>", "unregister <id>", "reset",
    // "dispose", failed calls included.
    const QStringList &calls() const { return _calls; }
    void clearCalls() { _calls.clear(); }

private:
    struct Held {
        LumoraHotkeyBinding binding;
        PressCallback onPressed;
    };

    std::map<LumoraHotkeyAction, Held> _held;
    std::map<LumoraHotkeyAction, PressCallback> _latestCallbacks;
    std::map<QString, QString> _refusedSignatures;
    std::set<LumoraHotkeyAction> _refusedUnregisters;
    std::optional<QString> _initializeFailure;
    bool _resetFails = false;
    bool _disposed = false;
    QStringList _calls;
};
