/*
 * Reads and writes the settings JSON of the ticker and of instances whose settings are kept
 * undecoded.
 */
#include "features/widgets/domain/widget_settings.h"

#include "core/common/lumora_exception.h"

WidgetSettings::~WidgetSettings() = default;

// Input that is not an object becomes {}, so toJson() still returns an object.
OpaqueWidgetSettings::OpaqueWidgetSettings(Json raw) : _raw(raw.is_object() ? std::move(raw) : Json::object()) {}

TickerWidgetSettings TickerWidgetSettings::fromJson(const Json &json)
{
    const auto found = json.is_object() ? json.find("text") : json.end();
    if (found == json.end() || !found->is_string())
        throw FormatException(QStringLiteral("Ticker text must be a string."));
    return TickerWidgetSettings(jsonStringValue(*found));
}

Json TickerWidgetSettings::toJson() const
{
    Json json = Json::object();
    json["text"] = _text;
    return json;
}
