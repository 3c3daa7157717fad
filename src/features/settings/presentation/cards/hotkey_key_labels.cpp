/*
 * Turns X11 keycodes into USB HID usages and HID usages into the labels shown for shortcuts. Both
 * lookups read hash tables kept in function-local statics, which are filled on the first call and
 * not changed afterwards. A recorded key takes the keycode lookup first; its usage then goes to
 * the label functions, which try the common table, the logical label and finally a hexadecimal
 * name.
 */
#include "features/settings/presentation/cards/hotkey_key_labels.h"

#include "features/hotkeys/data/x11_hotkey_keys.h"
#include "ui/localization/translator.h"

#include <QHash>

#include <array>
#include <utility>

namespace {

constexpr std::int64_t hotkeyKeyboardPage = 0x70000;
constexpr std::int64_t hotkeyX11EvdevOffset = 8;

// The modifier keys' Linux input codes: left Control, Shift, Alt, Meta,
// then right Control, Shift, Alt, Meta (HID 0xE0 to 0xE7).
constexpr std::array<std::uint16_t, 8> hotkeyModifierLinuxCodes{29, 42, 56, 125, 97, 54, 100, 126};

// Inverts linuxKeyCodeForHidUsage by asking it for each usage from 0x04 to 0x73 and storing the
// answer under the Linux code. QHash::insert replaces an existing entry, so if two usages share a
// code the higher one stays, and the modifiers, added last, win over both.
QHash<std::uint16_t, std::int64_t> buildHotkeyLinuxToHid()
{
    QHash<std::uint16_t, std::int64_t> table;
    for (std::int64_t id = 0x04; id <= 0x73; ++id) {
        const std::int64_t usage = hotkeyKeyboardPage | id;
        if (const std::optional<std::uint16_t> code = linuxKeyCodeForHidUsage(usage); code && *code != 0)
            table.insert(*code, usage);
    }
    for (std::size_t i = 0; i < hotkeyModifierLinuxCodes.size(); ++i)
        table.insert(hotkeyModifierLinuxCodes[i], hotkeyKeyboardPage | static_cast<std::int64_t>(0xE0 + i));
    return table;
}

QHash<std::int64_t, QString> buildCommonHotkeyLabels(const Translator &translator)
{
    QHash<std::int64_t, QString> labels;
    // HID numbers the letters without gaps, so the offset from 0x04 is the offset from A: i = 3
    // gives 0x70007 and "D".
    for (int i = 0; i < 26; ++i)
        labels.insert(hotkeyKeyboardPage | (0x04 + i), QString(QChar(u'A' + i)));
    for (int i = 0; i < 9; ++i)
        labels.insert(hotkeyKeyboardPage | (0x1E + i), QString(QChar(u'1' + i)));
    // Zero comes after nine in HID (1 to 9 are 0x1E to 0x26), so it can't be part of the loop
    // above.
    labels.insert(hotkeyKeyboardPage | 0x27, QStringLiteral("0"));
    // The function keys form two separate runs: F1 to F12 are 0x3A to 0x45, F13 to F24 are 0x68 to
    // 0x73.
    for (int i = 0; i < 12; ++i) {
        labels.insert(hotkeyKeyboardPage | (0x3A + i), QStringLiteral("F%1").arg(i + 1));
        labels.insert(hotkeyKeyboardPage | (0x68 + i), QStringLiteral("F%1").arg(i + 13));
    }
    const std::array<std::pair<int, const char *>, 13> named{{
        {0x2C, "ui.space_6d8c9b"},
        {0x28, "ui.enter_2b9ece"},
        {0x2B, "Tab"},
        {0x2A, "ui.backspace_88d130"},
        {0x4C, "ui.delete_f6fdbe"},
        {0x4A, "ui.home_70f8bb"},
        {0x4D, "End"},
        {0x4B, "ui.pageUp_5c77b5"},
        {0x4E, "ui.pageDown_eebe8b"},
        {0x52, "ui.arrowUp_939540"},
        {0x51, "ui.arrowDown_a39a25"},
        {0x50, "ui.arrowLeft_e3e1ad"},
        {0x4F, "ui.arrowRight_fa3418"},
    }};
    for (const auto &[id, text] : named) {
        const QString key = QString::fromLatin1(text);
        // Only entries with the "ui." prefix are translation keys; "Tab" and "End" are used as
        // they stand.
        labels.insert(hotkeyKeyboardPage | id, key.startsWith(QLatin1String("ui.")) ? translator.text(key) : key);
    }
    return labels;
}

} // namespace

std::optional<std::int64_t> hotkeyHidUsageForX11Keycode(std::uint32_t x11Keycode)
{
    static const QHash<std::uint16_t, std::int64_t> linuxToHid = buildHotkeyLinuxToHid();
    // The lower bound keeps the subtraction from going negative, the upper one keeps the result
    // within 16 bits. Keycode 37 becomes 37 - 8 = 29, left Control, which the table maps to
    // 0x700E0.
    if (x11Keycode < hotkeyX11EvdevOffset || x11Keycode > 0xFFFF)
        return std::nullopt;
    const auto linuxCode = static_cast<std::uint16_t>(x11Keycode - hotkeyX11EvdevOffset);
    const auto found = linuxToHid.constFind(linuxCode);
    if (found == linuxToHid.constEnd())
        return std::nullopt;
    return *found;
}

bool isModifierOnlyHotkeyKey(std::int64_t hidUsage)
{
    return hidUsage >= (hotkeyKeyboardPage | 0xE0) && hidUsage <= (hotkeyKeyboardPage | 0xE7);
}

std::optional<QString> commonHotkeyKeyLabel(std::int64_t hidUsage, const Translator &translator)
{
    // Built once, in the language of its first use, as the stored labels are.
    static const QHash<std::int64_t, QString> labels = buildCommonHotkeyLabels(translator);
    const auto found = labels.constFind(hidUsage);
    if (found == labels.constEnd())
        return std::nullopt;
    return *found;
}

QString friendlyHotkeyKeyLabel(std::int64_t hidUsage, const QString &logicalLabel, const Translator &translator)
{
    if (std::optional<QString> common = commonHotkeyKeyLabel(hidUsage, translator))
        return *common;
    const QString trimmed = logicalLabel.trimmed();
    // Counted in code points, so a character stored as a surrogate pair counts once towards the
    // limit of 16.
    const qsizetype codePoints = trimmed.toUcs4().size();
    if (!trimmed.isEmpty() && codePoints <= 16)
        return trimmed.size() == 1 ? trimmed.toUpper() : trimmed;
    return QStringLiteral("Key ") + QString::number(hidUsage, 16).toUpper();
}
