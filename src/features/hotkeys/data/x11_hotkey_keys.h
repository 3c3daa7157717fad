#pragma once

#include "features/hotkeys/domain/lumora_hotkey_modifier.h"

#include <QList>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

// The X11 keysym of a physical key given as a USB HID usage (page 0x07):
// letters, digits, F1 to F24, the editing and navigation keys, the usual
// punctuation of a US layout and the keypad. None for other keys.
std::optional<std::uint32_t> x11KeysymForHidUsage(std::int64_t hidUsage);

// The X11 modifier mask: control -> Control, alt -> Mod1, shift -> Shift,
// meta (the Windows key) -> Mod4.
std::uint16_t x11ModifierMask(const QList<LumoraHotkeyModifier> &modifiers);

// The keycode that produces the keysym on the display's current keyboard
// mapping (any column); none when no key does. Throws StateError when the
// mapping cannot be read.
std::optional<std::uint8_t> x11KeycodeForKeysym(xcb_connection_t *connection, std::uint32_t keysym);
