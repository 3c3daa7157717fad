#pragma once

#include "features/hotkeys/domain/lumora_hotkey_modifier.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// A shortcut as the system-wide hotkey service takes it. Its scope is
// always the whole system (it works while other programs have the focus).
struct SystemHotkey {
    QString identifier;        // a random version 4 UUID
    std::int64_t hidUsage = 0; // the physical key
    QList<LumoraHotkeyModifier> modifiers;
};

// The platform's system-wide hotkey service: the three operations the
// hotkey backend needs. Failures are exceptions with a readable reason.
class SystemHotkeyService {
public:
    virtual ~SystemHotkeyService() = default;

    // onPressed runs on the event loop at every press of the shortcut.
    virtual QCoro::Task<void> registerHotkey(SystemHotkey hotkey, std::function<void()> onPressed) = 0;
    virtual QCoro::Task<void> unregisterHotkey(QString identifier) = 0;
    // Every shortcut this process registered.
    virtual QCoro::Task<void> unregisterAll() = 0;
};
