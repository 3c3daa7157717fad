#include "features/hotkeys/domain/lumora_hotkey_binding.h"

#include "core/common/lumora_exception.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The largest double below 2^63, so the cut-off code always fits an int64.
constexpr double hotkeyKeyCodeLimit = 9.2e18;

std::int64_t hotkeyKeyCodeFromJson(const Json &json)
{
    const auto it = json.find("keyCode");
    if (it != json.end()) {
        if (it->is_number_unsigned()) {
            const auto value = it->get<std::uint64_t>();
            if (value > 0 && value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::int64_t>(value);
        } else if (it->is_number_integer()) {
            const auto value = it->get<std::int64_t>();
            if (value > 0)
                return value;
        } else if (it->is_number_float()) {
            const double value = std::trunc(it->get<double>());
            if (value > 0 && value < hotkeyKeyCodeLimit)
                return static_cast<std::int64_t>(value);
        }
    }
    throw FormatException(QStringLiteral("Invalid hotkey keyCode."));
}

} // namespace

LumoraHotkeyBinding::LumoraHotkeyBinding(std::int64_t keyCode, QString keyLabel, QList<LumoraHotkeyModifier> modifiers)
    : _keyCode(keyCode), _keyLabel(std::move(keyLabel))
{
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
    names.sort();
    return names.join(QLatin1Char('+')) + QLatin1Char('|') + QString::number(_keyCode);
}

QString LumoraHotkeyBinding::displayLabel() const
{
    QStringList parts;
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
    return (_keyCode >= f1Usage && _keyCode <= f12Usage) || (_keyCode >= f13Usage && _keyCode <= f24Usage);
}

bool LumoraHotkeyBinding::isSafeGlobalShortcut() const
{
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
    if (keyLabel.isEmpty())
        throw FormatException(QStringLiteral("Invalid hotkey keyLabel."));

    QList<LumoraHotkeyModifier> modifiers;
    if (const auto list = json.find("modifiers"); list != json.end() && list->is_array()) {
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
    if (!binding.isSafeGlobalShortcut())
        throw FormatException(QStringLiteral("Unsafe global hotkey binding."));
    return binding;
}
