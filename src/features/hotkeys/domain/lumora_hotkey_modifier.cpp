/*
 * Turns a modifier into the name shown on screen and tells whether it can make a shortcut global,
 * a test that refuses just shift.
 */
#include "features/hotkeys/domain/lumora_hotkey_modifier.h"

QString lumoraHotkeyModifierDisplayName(LumoraHotkeyModifier modifier)
{
    switch (modifier) {
    case LumoraHotkeyModifier::control:
        return QStringLiteral("Ctrl");
    case LumoraHotkeyModifier::alt:
        return QStringLiteral("Alt");
    case LumoraHotkeyModifier::shift:
        return QStringLiteral("Shift");
    case LumoraHotkeyModifier::meta:
        return QStringLiteral("Win");
    }
    // A value outside the enumerators gets an empty name.
    return {};
}

bool isPrimaryHotkeyModifier(LumoraHotkeyModifier modifier)
{
    return modifier != LumoraHotkeyModifier::shift;
}
