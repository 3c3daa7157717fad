/*
 * Stores user badges as a JSON list and reads them back. The text overload of the decoder parses
 * and hands over to the Json overload, which platform user decoding also uses.
 */
#include "core/storage/serialization/platform_user_badge_codec.h"

#include "core/storage/serialization/json_field_reads.h"
#include "core/storage/serialization/json_value_codec.h"

using namespace json_fields;

Json encodePlatformUserBadge(const PlatformUserBadge &badge)
{
    return Json{{"id", badge.id()},
                {"label", textOrNull(badge.label())},
                {"imageUrl", textOrNull(badge.imageUrl())},
                {"metadata", badge.metadata().is_object() ? badge.metadata() : Json::object()}};
}

QString encodePlatformUserBadges(const QList<PlatformUserBadge> &badges)
{
    // Starts as an array because a default Json is null: no badges must give [] and not null.
    Json list = Json::array();
    for (const PlatformUserBadge &badge : badges)
        list.push_back(encodePlatformUserBadge(badge));
    return encodeJsonValue(list);
}

QList<PlatformUserBadge> decodePlatformUserBadges(const QString &text)
{
    return decodePlatformUserBadges(decodeJsonValue(text));
}

QList<PlatformUserBadge> decodePlatformUserBadges(const Json &value)
{
    QList<PlatformUserBadge> badges;
    if (!value.is_array())
        return badges;
    for (const Json &item : value) {
        if (!item.is_object())
            continue;
        const auto id = textIfString(item, "id");
        if (!id || id->isEmpty())
            continue;
        // One label or imageUrl of a wrong type throws out of the loop, so no badges are returned
        // at all, whereas an item with an unusable id costs only itself.
        badges.append(PlatformUserBadge(*id, optionalText(item, "label", "badge"),
                                        optionalText(item, "imageUrl", "badge"), objectOrEmpty(item, "metadata")));
    }
    return badges;
}
