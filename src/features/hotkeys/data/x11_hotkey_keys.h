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

// The Linux input key code (KEY_*) of the physical key at a USB HID usage
// (page 0x07), for the same keys as above; none for other keys.
std::optional<std::uint16_t> linuxKeyCodeForHidUsage(std::int64_t hidUsage);

// The X keycode of the physical key when the server numbers its keys after
// the Linux input codes (evdev keycodes: the code + 8), as every current
// Linux X server and XWayland does; none beyond the core protocol's 255.
std::optional<std::uint8_t> x11EvdevKeycodeForHidUsage(std::int64_t hidUsage);

// Whether the display numbers its keys as evdev does, judged by the arrow
// key Up: 111 there, 98 under the old XFree86 numbering.
bool x11UsesEvdevKeycodes(xcb_connection_t *connection);

// The X11 modifier mask: control -> Control, alt -> Mod1, shift -> Shift,
// meta (the Windows key) -> Mod4.
std::uint16_t x11ModifierMask(const QList<LumoraHotkeyModifier> &modifiers);

// The keycode that produces the keysym on the display's current keyboard
// mapping (any column); none when no key does. Throws StateError when the
// mapping cannot be read.
std::optional<std::uint8_t> x11KeycodeForKeysym(xcb_connection_t *connection, std::uint32_t keysym);
