#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class Translator;

// The physical key of an X11 key event as a USB HID usage (page 0x07, the
// code the hotkey bindings store): the X keycode is the Linux input code
// + 8 (evdev numbering, as every current X server and XWayland uses). None
// for a key without a usage of ours.
std::optional<std::int64_t> hotkeyHidUsageForX11Keycode(std::uint32_t x11Keycode);

// The eight modifier keys, left and right Control, Shift, Alt and Meta
// (usages 0x700E0 to 0x700E7); Caps Lock is no modifier here.
bool isModifierOnlyHotkeyKey(std::int64_t hidUsage);

// The label of a key of the common table (letters, main-block digits, F1 to
// F24, Space, Enter, Tab, Backspace, Delete, Home, End, the page and arrow
// keys), none for other keys. The table is built at its first use with the
// language of that moment and kept for the program's lifetime.
std::optional<QString> commonHotkeyKeyLabel(std::int64_t hidUsage, const Translator &translator);

// The label stored for a key: the common table's, else the logical key's
// label when it has 1 to 16 code points (one UTF-16 unit upper-cased), else
// "Key " and the usage in upper-case hexadecimal.
QString friendlyHotkeyKeyLabel(std::int64_t hidUsage, const QString &logicalLabel, const Translator &translator);
