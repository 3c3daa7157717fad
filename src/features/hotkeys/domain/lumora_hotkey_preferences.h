#pragma once

#include "core/common/json.h"
#include "features/hotkeys/domain/lumora_hotkey_action.h"
#include "features/hotkeys/domain/lumora_hotkey_binding.h"

#include <QList>

// The binding of every hotkey action, always all five in the actions' order.
// Stored in "global_hotkey_preferences.json" as
// {"schemaVersion": 1, "bindings": {"<action id>": <binding>, ...}}.
class LumoraHotkeyPreferences {
public:
    static constexpr int schemaVersion = 1;

    // Alt+M, Alt+N, Alt+Shift+N, Alt+K, Alt+O.
    static LumoraHotkeyPreferences defaults();
    static LumoraHotkeyBinding defaultBinding(LumoraHotkeyAction action);

    // The defaults.
    LumoraHotkeyPreferences();

    LumoraHotkeyBinding bindingFor(LumoraHotkeyAction action) const;
    // A copy with that action's binding replaced.
    LumoraHotkeyPreferences withBinding(LumoraHotkeyAction action, LumoraHotkeyBinding binding) const;

    Json toJson() const;
    // Starts from the defaults; each member of "bindings" that names an
    // action exactly and holds a readable, safe binding replaces that
    // action's default, anything else is skipped. Bindings are not checked
    // against each other here.
    static LumoraHotkeyPreferences fromJson(const Json &json);

private:
    QList<LumoraHotkeyBinding> _bindings; // indexed by action
};
