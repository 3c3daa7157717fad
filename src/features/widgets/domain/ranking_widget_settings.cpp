#include "features/widgets/domain/ranking_widget_settings.h"

#include "core/common/lumora_exception.h"

RankingWidgetSettings::RankingWidgetSettings(int visibleCount) : _visibleCount(visibleCount) {}

Json RankingWidgetSettings::toJson() const { return Json{{"visibleCount", _visibleCount}}; }

int RankingWidgetSettings::visibleCountFrom(const Json &json, const QString &label)
{
    if (!json.is_object())
        throw FormatException(QStringLiteral("Invalid %1 settings.").arg(label));
    const auto found = json.find("visibleCount");
    if (found == json.end())
        return defaultVisibleCount;
    if (!isJsonInteger(*found) || found->get<qint64>() < 1 || found->get<qint64>() > 20)
        throw FormatException(QStringLiteral("Invalid %1 settings.").arg(label));
    return static_cast<int>(found->get<qint64>());
}

TopLikersWidgetSettings TopLikersWidgetSettings::fromJson(const Json &json)
{
    return TopLikersWidgetSettings(visibleCountFrom(json, QStringLiteral("Top Likers")));
}

TopDonatorsWidgetSettings TopDonatorsWidgetSettings::fromJson(const Json &json)
{
    return TopDonatorsWidgetSettings(visibleCountFrom(json, QStringLiteral("Top Donators")));
}
