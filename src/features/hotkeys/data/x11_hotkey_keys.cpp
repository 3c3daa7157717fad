#include "features/hotkeys/data/x11_hotkey_keys.h"

#include "core/common/lumora_exception.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

constexpr std::int64_t hidKeyboardPage = 0x07;

// HID usage ids without a regular run of keysyms, with their keysym.
constexpr std::array<std::pair<std::uint16_t, std::uint32_t>, 41> hidSingleKeys{{
    {0x28, 0xff0d}, // Return
    {0x29, 0xff1b}, // Escape
    {0x2A, 0xff08}, // BackSpace
    {0x2B, 0xff09}, // Tab
    {0x2C, 0x0020}, // space
    {0x2D, 0x002d}, // minus
    {0x2E, 0x003d}, // equal
    {0x2F, 0x005b}, // bracketleft
    {0x30, 0x005d}, // bracketright
    {0x31, 0x005c}, // backslash
    {0x33, 0x003b}, // semicolon
    {0x34, 0x0027}, // apostrophe
    {0x35, 0x0060}, // grave
    {0x36, 0x002c}, // comma
    {0x37, 0x002e}, // period
    {0x38, 0x002f}, // slash
    {0x39, 0xffe5}, // Caps_Lock
    {0x46, 0xff61}, // Print
    {0x47, 0xff14}, // Scroll_Lock
    {0x48, 0xff13}, // Pause
    {0x49, 0xff63}, // Insert
    {0x4A, 0xff50}, // Home
    {0x4B, 0xff55}, // Prior (Page Up)
    {0x4C, 0xffff}, // Delete
    {0x4D, 0xff57}, // End
    {0x4E, 0xff56}, // Next (Page Down)
    {0x4F, 0xff53}, // Right
    {0x50, 0xff51}, // Left
    {0x51, 0xff54}, // Down
    {0x52, 0xff52}, // Up
    {0x53, 0xff7f}, // Num_Lock
    {0x54, 0xffaf}, // KP_Divide
    {0x55, 0xffaa}, // KP_Multiply
    {0x56, 0xffad}, // KP_Subtract
    {0x57, 0xffab}, // KP_Add
    {0x58, 0xff8d}, // KP_Enter
    {0x62, 0xffb0}, // KP_0
    {0x63, 0xffae}, // KP_Decimal
    {0x64, 0x003c}, // less (the extra key left of Z on ISO keyboards)
    {0x65, 0xff67}, // Menu (Application)
    {0x27, 0x0030}, // 0 (after 9 in HID order)
}};

// Linux input codes of the HID usage ids 0x04 (A) to 0x65 (Application);
// 0 where the usage has no key of ours.
constexpr std::array<std::uint16_t, 0x66 - 0x04> hidLinuxKeyCodes{{
    30,  48,  46,  32,  18,  33,  34,  35,  23,  36,  37,  38,  50,  49,  24,  25,  16,  19,  31,  20, // A..T
    22,  47,  17,  45,  21,  44,                                                                      // U..Z
    2,   3,   4,   5,   6,   7,   8,   9,   10,  11,                                                  // 1..9, 0
    28,  1,   14,  15,  57,  12,  13,  26,  27,  43,  0,   39,  40,  41,  51,  52,  53,  58,          // Enter..Caps
    59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  87,  88,                                        // F1..F12
    99,  70,  119, 110, 102, 104, 111, 107, 109, 106, 105, 108, 103,                                  // Print..Up
    69,  98,  55,  74,  78,  96,  79,  80,  81,  75,  76,  77,  71,  72,  73,  82,  83,               // keypad
    86,  127,                                                                                         // 102nd, Menu
}};

constexpr std::uint16_t hidLinuxF13KeyCode = 183; // F13..F24 are 183..194

} // namespace

std::optional<std::uint32_t> x11KeysymForHidUsage(std::int64_t hidUsage)
{
    if ((hidUsage >> 16) != hidKeyboardPage)
        return std::nullopt;
    const auto id = static_cast<std::uint16_t>(hidUsage & 0xFFFF);
    if (id >= 0x04 && id <= 0x1D) // a .. z
        return 0x61u + (id - 0x04u);
    if (id >= 0x1E && id <= 0x26) // 1 .. 9
        return 0x31u + (id - 0x1Eu);
    if (id >= 0x3A && id <= 0x45) // F1 .. F12
        return 0xffbeu + (id - 0x3Au);
    if (id >= 0x68 && id <= 0x73) // F13 .. F24
        return 0xffcau + (id - 0x68u);
    if (id >= 0x59 && id <= 0x61) // KP_1 .. KP_9
        return 0xffb1u + (id - 0x59u);
    for (const auto &[usage, keysym] : hidSingleKeys) {
        if (usage == id)
            return keysym;
    }
    return std::nullopt;
}

std::uint16_t x11ModifierMask(const QList<LumoraHotkeyModifier> &modifiers)
{
    // The core protocol's masks: Shift 1, Control 4, Mod1 8, Mod4 64.
    std::uint16_t mask = 0;
    for (const LumoraHotkeyModifier modifier : modifiers) {
        switch (modifier) {
        case LumoraHotkeyModifier::control:
            mask |= 0x04;
            break;
        case LumoraHotkeyModifier::alt:
            mask |= 0x08;
            break;
        case LumoraHotkeyModifier::shift:
            mask |= 0x01;
            break;
        case LumoraHotkeyModifier::meta:
            mask |= 0x40;
            break;
        }
    }
    return mask;
}

std::optional<std::uint8_t> x11KeycodeForKeysym(xcb_connection_t *connection, std::uint32_t keysym)
{
    struct FreeXcbReply {
        void operator()(void *pointer) const { std::free(pointer); }
    };
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const std::uint8_t first = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_generic_error_t *rawError = nullptr;
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeXcbReply> mapping(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, first, count), &rawError));
    const std::unique_ptr<xcb_generic_error_t, FreeXcbReply> error(rawError);
    if (!mapping)
        throw StateError(QStringLiteral("Could not read the X11 keyboard mapping."));
    const int perKeycode = mapping->keysyms_per_keycode;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    for (int i = 0; perKeycode > 0 && i < length; ++i) {
        if (keysyms[i] == keysym)
            return static_cast<std::uint8_t>(first + i / perKeycode);
    }
    return std::nullopt;
}

std::optional<std::uint16_t> linuxKeyCodeForHidUsage(std::int64_t hidUsage)
{
    if ((hidUsage >> 16) != hidKeyboardPage)
        return std::nullopt;
    const auto id = static_cast<std::uint16_t>(hidUsage & 0xFFFF);
    if (id >= 0x68 && id <= 0x73)
        return static_cast<std::uint16_t>(hidLinuxF13KeyCode + (id - 0x68));
    if (id < 0x04 || id >= 0x66 || !x11KeysymForHidUsage(hidUsage))
        return std::nullopt;
    const std::uint16_t code = hidLinuxKeyCodes[id - 0x04];
    return code == 0 ? std::nullopt : std::optional<std::uint16_t>(code);
}

std::optional<std::uint8_t> x11EvdevKeycodeForHidUsage(std::int64_t hidUsage)
{
    const std::optional<std::uint16_t> code = linuxKeyCodeForHidUsage(hidUsage);
    if (!code || *code + 8 > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(*code + 8);
}

bool x11UsesEvdevKeycodes(xcb_connection_t *connection)
{
    constexpr std::uint32_t upKeysym = 0xff52;
    constexpr std::uint8_t evdevUpKeycode = 111;
    return x11KeycodeForKeysym(connection, upKeysym) == evdevUpKeycode;
}
