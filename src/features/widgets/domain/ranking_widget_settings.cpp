/*
 * Reads and writes the single number that both ranking widgets store; the two fromJson methods
 * share visibleCountFrom, so they accept and refuse the same input.
 */
#include "features/widgets/domain/ranking_widget_settings.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

RankingWidgetSettings::RankingWidgetSettings(int visibleCount) : _visibleCount(visibleCount) {}

Json RankingWidgetSettings::toJson() const { return Json{{"visibleCount", _visibleCount}}; }

int RankingWidgetSettings::visibleCountFrom(const Json &json)
{
    // A non-object is given end(), the same result as a missing key, so both join the non-integers
    // and the numbers outside 1 to 20 in one exception.
    const auto found = json.is_object() ? json.find("visibleCount") : json.end();
    const std::optional<qint64> count = found != json.end() && isJsonInteger(*found)
                                            ? jsonInteger(*found, 1, 20, OutOfRange::refuse)
                                            : std::nullopt;
    if (!count)
        throw FormatException(QStringLiteral("visibleCount must be between 1 and 20."));
    return static_cast<int>(*count);
}

TopLikersWidgetSettings TopLikersWidgetSettings::fromJson(const Json &json)
{
    return TopLikersWidgetSettings(visibleCountFrom(json));
}

TopDonatorsWidgetSettings TopDonatorsWidgetSettings::fromJson(const Json &json)
{
    return TopDonatorsWidgetSettings(visibleCountFrom(json));
}
