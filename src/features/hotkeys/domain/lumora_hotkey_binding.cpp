/*
 * Holds a key code, its label and its modifiers, and converts them to and from JSON. The
 * constructor only drops repeated modifiers and accepts any key code or label. Reading from JSON
 * is stricter: it checks the key code, then the label, then collects the modifiers and tests the
 * finished binding, throwing FormatException at the first failure.
 */
#include "features/hotkeys/domain/lumora_hotkey_binding.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A key code is a positive whole number (a real is truncated).
std::int64_t hotkeyKeyCodeFromJson(const Json &json)
{
    const auto it = json.find("keyCode");
    if (it != json.end()) {
        // Zero and negative numbers lie outside the range and are refused, ending in the same
        // exception as a missing key.
        if (const auto code = jsonInteger(*it, 1, std::numeric_limits<std::int64_t>::max(), OutOfRange::refuse))
            return *code;
    }
    throw FormatException(QStringLiteral("Invalid hotkey keyCode."));
}

} // namespace

LumoraHotkeyBinding::LumoraHotkeyBinding(std::int64_t keyCode, QString keyLabel, QList<LumoraHotkeyModifier> modifiers)
    : _keyCode(keyCode), _keyLabel(std::move(keyLabel))
{
    // Keeps the first of each modifier in the order given, which toJson also writes.
    for (const LumoraHotkeyModifier modifier : modifiers) {
        if (!_modifiers.contains(modifier))
            _modifiers.append(modifier);
    }
}

QString LumoraHotkeyBinding::signature() const
{
    QStringList names;
    for (const LumoraHotkeyModifier modifier : _modifiers)
        names.append(toName(modifier));
    // Sorting makes the result independent of the order in which modifiers were added. The label
    // takes no part; key code 458810 without modifiers gives "|458810".
    names.sort();
    return names.join(QLatin1Char('+')) + QLatin1Char('|') + QString::number(_keyCode);
}

QString LumoraHotkeyBinding::displayLabel() const
{
    QStringList parts;
    // Goes by the enum's order, not the stored one, so equal sets of modifiers read the same.
    for (const LumoraHotkeyModifier modifier : enumValues<LumoraHotkeyModifier>()) {
        if (_modifiers.contains(modifier))
            parts.append(lumoraHotkeyModifierDisplayName(modifier));
    }
    parts.append(_keyLabel);
    return parts.join(QStringLiteral(" + "));
}

bool LumoraHotkeyBinding::hasPrimaryModifier() const
{
    return std::any_of(_modifiers.cbegin(), _modifiers.cend(), isPrimaryHotkeyModifier);
}

bool LumoraHotkeyBinding::isFunctionKey() const
{
    // Two ranges are needed because HID gives F12 the id 0x45 and F13 the id 0x68, with Print
    // Screen and the arrows among the keys between them.
    return (_keyCode >= f1Usage && _keyCode <= f12Usage) || (_keyCode >= f13Usage && _keyCode <= f24Usage);
}

bool LumoraHotkeyBinding::isSafeGlobalShortcut() const
{
    // A system-wide grab takes the key from other programs, so a plain letter needs a primary
    // modifier, while a function key may stand alone.
    return _keyCode > 0 && (hasPrimaryModifier() || isFunctionKey());
}

Json LumoraHotkeyBinding::toJson() const
{
    Json modifiers = Json::array();
    for (const LumoraHotkeyModifier modifier : _modifiers)
        modifiers.push_back(modifier);
    Json json = Json::object();
    json["keyCode"] = _keyCode;
    json["keyLabel"] = _keyLabel;
    json["modifiers"] = std::move(modifiers);
    return json;
}

LumoraHotkeyBinding LumoraHotkeyBinding::fromJson(const Json &json)
{
    if (!json.is_object())
        throw FormatException(QStringLiteral("Invalid hotkey keyCode."));
    const std::int64_t keyCode = hotkeyKeyCodeFromJson(json);

    const auto label = json.find("keyLabel");
    const QString keyLabel = label != json.end() && label->is_string() ? jsonStringValue(*label).trimmed() : QString();
    // A missing label, one that is no string and one of blanks only all end up empty here.
    if (keyLabel.isEmpty())
        throw FormatException(QStringLiteral("Invalid hotkey keyLabel."));

    QList<LumoraHotkeyModifier> modifiers;
    if (const auto list = json.find("modifiers"); list != json.end() && list->is_array()) {
        // Elements that are no string or no known name are skipped without an error.
        for (const Json &element : *list) {
            if (!element.is_string())
                continue;
            const auto &name = element.get_ref<const std::string &>();
            const auto modifier = fromName<LumoraHotkeyModifier>(std::string_view(name));
            if (modifier)
                modifiers.append(*modifier);
        }
    }

    LumoraHotkeyBinding binding(keyCode, keyLabel, modifiers);
    // Runs after unknown modifiers were dropped: a letter whose only modifier was unknown is
    // refused, while F5 still passes.
    if (!binding.isSafeGlobalShortcut())
        throw FormatException(QStringLiteral("Unsafe global hotkey binding."));
    return binding;
}
