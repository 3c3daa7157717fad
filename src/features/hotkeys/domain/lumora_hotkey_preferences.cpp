/*
 * Holds one binding per action in a list, fills it with the built-in shortcuts and converts it to
 * and from JSON. The constructor appends the defaults in enumValues order, and the other methods
 * find an action's entry by its enumerator number, so both orders must agree. Reading starts from
 * a full set of defaults and overwrites single entries, which means a damaged file costs only the
 * entries that can't be read.
 */
#include "features/hotkeys/domain/lumora_hotkey_preferences.h"

#include "core/common/lumora_exception.h"

namespace {

qsizetype hotkeyActionIndex(LumoraHotkeyAction action) { return static_cast<qsizetype>(action); }

} // namespace

LumoraHotkeyBinding LumoraHotkeyPreferences::defaultBinding(LumoraHotkeyAction action)
{
    using M = LumoraHotkeyModifier;
    switch (action) {
    case LumoraHotkeyAction::toggleTts:
        return {0x70010, QStringLiteral("M"), {M::alt}};
    case LumoraHotkeyAction::skipTts:
        return {0x70011, QStringLiteral("N"), {M::alt}};
    case LumoraHotkeyAction::clearTtsQueue:
        // Same key as skipTts; shift alone keeps the signatures apart: "alt|458769" against
        // "alt+shift|458769".
        return {0x70011, QStringLiteral("N"), {M::alt, M::shift}};
    case LumoraHotkeyAction::addStreamMarker:
        return {0x7000E, QStringLiteral("K"), {M::alt}};
    case LumoraHotkeyAction::toggleOverlay:
        return {0x70012, QStringLiteral("O"), {M::alt}};
    }
    return {};
}

LumoraHotkeyPreferences::LumoraHotkeyPreferences()
{
    for (const LumoraHotkeyAction action : enumValues<LumoraHotkeyAction>())
        _bindings.append(defaultBinding(action));
}

LumoraHotkeyPreferences LumoraHotkeyPreferences::defaults() { return LumoraHotkeyPreferences(); }

LumoraHotkeyBinding LumoraHotkeyPreferences::bindingFor(LumoraHotkeyAction action) const
{
    const qsizetype index = hotkeyActionIndex(action);
    // An index outside the list falls back to the built-in binding.
    return index >= 0 && index < _bindings.size() ? _bindings.at(index) : defaultBinding(action);
}

LumoraHotkeyPreferences LumoraHotkeyPreferences::withBinding(LumoraHotkeyAction action,
                                                             LumoraHotkeyBinding binding) const
{
    LumoraHotkeyPreferences next = *this;
    // The index isn't checked here, so the action must be a real enumerator. Writing detaches the
    // copied QList, which leaves this object's own bindings unchanged.
    next._bindings[hotkeyActionIndex(action)] = std::move(binding);
    return next;
}

Json LumoraHotkeyPreferences::toJson() const
{
    Json bindings = Json::object();
    for (const LumoraHotkeyAction action : enumValues<LumoraHotkeyAction>())
        bindings[toJsonString(lumoraHotkeyActionId(action))] = bindingFor(action).toJson();
    Json json = Json::object();
    json["schemaVersion"] = schemaVersion;
    json["bindings"] = std::move(bindings);
    return json;
}

LumoraHotkeyPreferences LumoraHotkeyPreferences::fromJson(const Json &json)
{
    LumoraHotkeyPreferences preferences;
    if (!json.is_object())
        return preferences;
    const auto bindings = json.find("bindings");
    if (bindings == json.end() || !bindings->is_object())
        return preferences;
    for (auto member = bindings->begin(); member != bindings->end(); ++member) {
        const auto action = lumoraHotkeyActionFromId(fromJsonString(member.key()));
        if (!action || !member->is_object())
            continue;
        try {
            // When fromJson throws, the assignment hasn't happened, so the default is still in
            // place.
            preferences._bindings[hotkeyActionIndex(*action)] = LumoraHotkeyBinding::fromJson(*member);
        } catch (const FormatException &) {
            // This action keeps its default; the reason never reaches the user.
        }
    }
    return preferences;
}
