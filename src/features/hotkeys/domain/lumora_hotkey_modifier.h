#pragma once

#include "core/common/enum_names.h"

#include <QString>

// Modifier keys of a shortcut, stored by these names. control, alt and meta
// are the primary modifiers; shift alone does not make a global shortcut.
enum class LumoraHotkeyModifier { control, alt, shift, meta };

template<>
struct EnumNames<LumoraHotkeyModifier> {
    static constexpr std::array<std::string_view, 4> names{"control", "alt", "shift", "meta"};
};

// "Ctrl", "Alt", "Shift", "Win".
QString lumoraHotkeyModifierDisplayName(LumoraHotkeyModifier modifier);
bool isPrimaryHotkeyModifier(LumoraHotkeyModifier modifier);
