/*
 * Holds a widget's theme as a checked value and converts it to and from JSON. fromJson() checks
 * the JSON's shape and types, then passes the values to the constructor, which checks their
 * content. A config built in code and one read from storage therefore meet the same rules. A
 * failed check throws, so no partly filled config is returned.
 */
#include "features/widgets/domain/widget_theme_config.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

WidgetThemeConfig::WidgetThemeConfig() : _themeId(QString::fromLatin1(defaultThemeId)) {}

WidgetThemeConfig::WidgetThemeConfig(QString themeId, int themeApiVersion, CssVariables cssVariables,
                                     std::optional<QString> customCss, std::optional<QString> compositionJson,
                                     std::optional<QString> installedThemeId)
    : _themeId(std::move(themeId)), _themeApiVersion(themeApiVersion), _cssVariables(std::move(cssVariables)),
      _customCss(std::move(customCss)), _compositionJson(std::move(compositionJson)),
      _installedThemeId(std::move(installedThemeId))
{
    // Version 0 read from JSON passes fromJson()'s integer check and ends here, as an
    // ArgumentError and not a FormatException.
    if (_themeApiVersion < 1)
        throw ArgumentError(QStringLiteral("Invalid argument (themeApiVersion): must be at least 1"));
    for (const auto &[name, value] : std::as_const(_cssVariables)) {
        Q_UNUSED(value)
        if (!name.startsWith(QStringLiteral("--lm-")))
            throw FormatException(QStringLiteral("Theme variable \"%1\" must use --lm-.").arg(name));
    }
    // An absent ID is fine and means no installed package; one of spaces alone is refused, so a
    // present ID has visible text.
    if (_installedThemeId && _installedThemeId->trimmed().isEmpty())
        throw FormatException(QStringLiteral("installedThemeId cannot be empty."));
}

Json WidgetThemeConfig::toJson() const
{
    Json variables = Json::object();
    // The list may hold a name twice; the later value then overwrites the earlier one in the
    // object.
    for (const auto &[name, value] : _cssVariables)
        variables[name.toStdString()] = value;
    Json json = Json::object();
    json["themeId"] = _themeId;
    json["themeApiVersion"] = _themeApiVersion;
    json["cssVariables"] = std::move(variables);
    // "customCss" is written even when absent, as null, while the two optional keys below are left
    // out. optionalThemeText() reads null and a missing key alike, so both forms survive a round
    // trip.
    json["customCss"] = _customCss ? Json(*_customCss) : Json(nullptr);
    if (_compositionJson)
        json["compositionJson"] = *_compositionJson;
    if (_installedThemeId)
        json["installedThemeId"] = *_installedThemeId;
    return json;
}

namespace {

// A missing key and null both mean "not set", while an empty string counts as a value. Another
// type throws instead of being dropped.
std::optional<QString> optionalThemeText(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw FormatException(QStringLiteral("Theme %1 must be a string.").arg(QLatin1String(key)));
    return jsonStringValue(*found);
}

} // namespace

// The three required keys are checked before any value is converted, so the dereferences below are
// valid.
WidgetThemeConfig WidgetThemeConfig::fromJson(const Json &json)
{
    if (!json.is_object())
        throw FormatException(QStringLiteral("Theme configuration must be an object."));
    const auto variables = json.find("cssVariables");
    if (variables == json.end() || !variables->is_object())
        throw FormatException(QStringLiteral("Theme cssVariables must be an object."));
    const auto themeId = json.find("themeId");
    const auto version = json.find("themeApiVersion");
    if (themeId == json.end() || !themeId->is_string() || version == json.end() || !isJsonInteger(*version))
        throw FormatException(QStringLiteral("Theme ID and theme API compatibility are required."));
    CssVariables css;
    for (auto it = variables->begin(); it != variables->end(); ++it) {
        if (!it.value().is_string())
            throw FormatException(QStringLiteral("Theme variable values must be strings."));
        // The "--lm-" prefix is not checked here; the constructor does that for the whole list.
        css.append({QString::fromStdString(it.key()), jsonStringValue(it.value())});
    }
    // Any version past the known ones reads as an unsupported one, not as
    // a wrapped-around int.
    const qint64 apiVersion = *jsonInteger(*version, -1, 1'000'000, OutOfRange::clamp);
    // The clamp bounds make the cast to int lossless: 5000000000 becomes 1000000, and -7 becomes
    // -1, which the constructor then refuses.
    return WidgetThemeConfig(jsonStringValue(*themeId), static_cast<int>(apiVersion), std::move(css),
                             optionalThemeText(json, "customCss"), optionalThemeText(json, "compositionJson"),
                             optionalThemeText(json, "installedThemeId"));
}
