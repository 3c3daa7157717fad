#pragma once

#include "core/common/json.h"
#include "features/hotkeys/domain/lumora_hotkey_modifier.h"

#include <QList>
#include <QString>

#include <cstdint>

// One key combination: the physical key as a USB HID usage (usage page 0x07
// in the upper half, the key's usage id in the low 16 bits: 0x70010 is M,
// 0x7003A is F1), the key's name on screen and the modifier keys.
class LumoraHotkeyBinding {
public:
    static constexpr std::int64_t f1Usage = 0x7003A;
    static constexpr std::int64_t f12Usage = 0x70045;
    static constexpr std::int64_t f13Usage = 0x70068;
    static constexpr std::int64_t f24Usage = 0x70073;

    // A placeholder for containers; no key (keyCode 0).
    LumoraHotkeyBinding() = default;
    // A modifier given twice is kept once, at its first place.
    LumoraHotkeyBinding(std::int64_t keyCode, QString keyLabel, QList<LumoraHotkeyModifier> modifiers);

    std::int64_t keyCode() const { return _keyCode; }
    const QString &keyLabel() const { return _keyLabel; }
    const QList<LumoraHotkeyModifier> &modifiers() const { return _modifiers; }

    // The modifiers' names sorted as text and joined by "+", then "|" and the
    // key code in decimal ("alt+shift|458769"). Two bindings are the same
    // shortcut exactly when their signatures are equal.
    QString signature() const;
    // "Ctrl", "Alt", "Shift", "Win" for the modifiers present, always in
    // that order, then the key label, joined by " + " ("Alt + Shift + N").
    QString displayLabel() const;
    bool hasPrimaryModifier() const;
    bool isFunctionKey() const;
    // A key, and a primary modifier unless the key is one of F1 to F24:
    // so Shift+A or a bare letter is refused, F5 or Shift+F13 accepted.
    bool isSafeGlobalShortcut() const;

    // {"keyCode", "keyLabel", "modifiers"} in that order.
    Json toJson() const;
    // Throws FormatException ("Invalid hotkey keyCode.", "Invalid hotkey
    // keyLabel.", "Unsafe global hotkey binding."). The key code's fraction
    // is cut off, the label trimmed, unknown or repeated modifiers skipped.
    static LumoraHotkeyBinding fromJson(const Json &json);

private:
    std::int64_t _keyCode = 0;
    QString _keyLabel;
    QList<LumoraHotkeyModifier> _modifiers;
};
