/*
 * Converts the music queue widget's two settings to and from JSON, answering every kind of bad
 * input with the same exception.
 */
#include "features/widgets/domain/spotify_queue_widget_settings.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

SpotifyQueueWidgetSettings SpotifyQueueWidgetSettings::fromJson(const Json &json)
{
    const auto invalid = [] { return FormatException(QStringLiteral("Invalid Music Queue settings.")); };
    // Both keys must be known to exist before the lookups below: operator[] on a const Json may
    // not be used with a missing key.
    if (!json.is_object() || !json.contains("visibleCount") || !json.contains("showRequester"))
        throw invalid();
    const Json &count = json["visibleCount"];
    const Json &showRequester = json["showRequester"];
    if (!isJsonInteger(count) || !showRequester.is_boolean())
        throw invalid();
    // 1 and 20 still pass; 0 and 21 give no value.
    const std::optional<qint64> visible = jsonInteger(count, 1, 20, OutOfRange::refuse);
    if (!visible)
        throw invalid();
    return SpotifyQueueWidgetSettings(int(*visible), showRequester.get<bool>());
}

Json SpotifyQueueWidgetSettings::toJson() const
{
    Json json = Json::object();
    json["visibleCount"] = _visibleCount;
    json["showRequester"] = _showRequester;
    return json;
}
