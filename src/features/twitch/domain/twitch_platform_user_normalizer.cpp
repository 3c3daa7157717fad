/*
 * Attributes an event to one person by trying sources in a fixed order and returning at the first
 * that fits. Anonymity flags come first, then the moderator for moderation types, then the chatter
 * of a chat message, then the people found under a list of key prefixes that depends on the type,
 * and last the channel. The order carries the meaning, since one event can name several people. No
 * state is kept between calls.
 */
#include "features/twitch/domain/twitch_platform_user_normalizer.h"

#include "features/twitch/domain/twitch_json.h"

#include <array>

using namespace twitch_json;

namespace {

// The closing dot is part of each prefix, so only types below that family match:
// "channel.warning.send" does, a bare "channel.warning" does not.
const std::array<QLatin1StringView, 4> moderatorActedPrefixes{
    QLatin1StringView("channel.unban_request."), QLatin1StringView("channel.warning."),
    QLatin1StringView("channel.shield_mode."), QLatin1StringView("channel.suspicious_user.")};

// The order of the keys is the order of preference; normalize passes the name before the login, so
// the login shows only when the name is missing or empty.
std::optional<QString> firstNonEmpty(const Json &event, std::initializer_list<std::string> keys)
{
    for (const std::string &key : keys) {
        if (auto text = nonEmptyTextAt(event, key))
            return text;
    }
    return std::nullopt;
}

// Gives two results: the returned badges, and the roles it appends to the caller's list. A set_id
// of "subscriber" with id "12" and info "14" appends the subscriber role and a badge whose
// metadata is version "12" and info "14". A set without a matching role still becomes a badge.
QList<PlatformUserBadge> chatBadges(const Json &event, QList<PlatformUserRole> &roles)
{
    QList<PlatformUserBadge> badges;
    const auto list = event.find("badges");
    if (list == event.end() || !list->is_array())
        return badges;
    for (const Json &badge : *list) {
        if (!badge.is_object() || badge.empty())
            continue;
        const std::optional<QString> setId = nonEmptyTextAt(badge, "set_id");
        if (!setId)
            continue;
        if (*setId == QLatin1String("broadcaster"))
            roles.append(PlatformUserRole::broadcaster);
        else if (*setId == QLatin1String("moderator"))
            roles.append(PlatformUserRole::moderator);
        else if (*setId == QLatin1String("subscriber"))
            roles.append(PlatformUserRole::subscriber);
        else if (*setId == QLatin1String("vip"))
            roles.append(PlatformUserRole::vip);
        // Null or missing parts are left out rather than stored as null, so the metadata may stay
        // an empty object.
        Json metadata = Json::object();
        if (const auto version = badge.find("id"); version != badge.end() && !version->is_null())
            metadata["version"] = *version;
        if (const auto info = badge.find("info"); info != badge.end() && !info->is_null())
            metadata["info"] = *info;
        badges.append(PlatformUserBadge(*setId, *setId, std::nullopt, SharedJson(std::move(metadata))));
    }
    return badges;
}

// Each spelling needs its own test because starts_with looks from the front only:
// "to_broadcaster_user" would not match "broadcaster". "user" and "target_user" end as viewer.
PlatformUserRole roleOfPrefix(const std::string &prefix)
{
    if (prefix.starts_with("broadcaster") || prefix.starts_with("from_broadcaster")
        || prefix.starts_with("to_broadcaster"))
        return PlatformUserRole::broadcaster;
    if (prefix.starts_with("moderator"))
        return PlatformUserRole::moderator;
    return PlatformUserRole::viewer;
}

} // namespace

bool TwitchPlatformUserNormalizer::isModeratorActedType(const QString &type)
{
    // These are compared whole because "channel.chat.message" shares their beginning and must go
    // on to the chatter branch of normalize.
    static const QStringList exact{QStringLiteral("channel.ban"),
                                   QStringLiteral("channel.unban"),
                                   QStringLiteral("channel.chat.clear"),
                                   QStringLiteral("channel.chat.clear_user_messages"),
                                   QStringLiteral("channel.chat.message_delete"),
                                   QStringLiteral("channel.moderate")};
    if (exact.contains(type))
        return true;
    for (const QLatin1StringView prefix : moderatorActedPrefixes) {
        if (type.startsWith(prefix))
            return true;
    }
    return false;
}

PlatformUser TwitchPlatformUserNormalizer::anonymousUser()
{
    return PlatformUser(StreamPlatform::twitch, QStringLiteral("anonymous"), QStringLiteral("Anonymous"),
                        std::nullopt, {PlatformUserRole::viewer});
}

PlatformUser TwitchPlatformUserNormalizer::normalize(const QString &type, const Json &event) const
{
    if (isTrue(event, "is_anonymous") || isTrue(event, "chatter_is_anonymous"))
        return anonymousUser();

    if (isModeratorActedType(type)) {
        // Without a moderator id the event is not given up: a ban then falls through to the
        // prefixes below and is attributed to its "user".
        if (const auto moderatorId = nonEmptyTextAt(event, "moderator_user_id")) {
            return PlatformUser(
                StreamPlatform::twitch, *moderatorId,
                firstNonEmpty(event, {"moderator_user_name", "moderator_user_login"}).value_or(QStringLiteral("Twitch moderator")),
                std::nullopt, {PlatformUserRole::moderator});
        }
    }

    if (type == QLatin1String("channel.chat.message")) {
        // The list starts with viewer and chatBadges adds to it, so it must run before the user is
        // built from both lists.
        QList<PlatformUserRole> roles{PlatformUserRole::viewer};
        QList<PlatformUserBadge> badges = chatBadges(event, roles);
        return PlatformUser(
            StreamPlatform::twitch, nonEmptyTextAt(event, "chatter_user_id").value_or(QStringLiteral("unknown")),
            firstNonEmpty(event, {"chatter_user_name", "chatter_user_login"}).value_or(QStringLiteral("Unknown Twitch user")),
            std::nullopt, roles, badges);
    }

    // Twitch names every person of an event by "<prefix>_id", "<prefix>_login"
    // and "<prefix>_name"; the raid's two channels are "from_broadcaster_user"
    // and "to_broadcaster_user".
    std::vector<std::string> prefixes;
    // The order decides who is credited when both are named: a raid goes to the channel it comes
    // from.
    if (type == QLatin1String("channel.raid"))
        prefixes = {"from_broadcaster_user", "to_broadcaster_user"};
    else if (type == QLatin1String("channel.ban") || type == QLatin1String("channel.unban"))
        prefixes = {"user", "target_user"};
    else
        prefixes = {"user", "target_user", "from_broadcaster_user", "to_broadcaster_user", "moderator_user",
                    "broadcaster_user"};
    // The id alone selects the prefix. With "user_id" set but neither name nor login, the result
    // is "Twitch user" as a viewer, and later prefixes are not tried.
    for (const std::string &prefix : prefixes) {
        if (const auto id = nonEmptyTextAt(event, prefix + "_id")) {
            return PlatformUser(StreamPlatform::twitch, *id,
                                firstNonEmpty(event, {prefix + "_name", prefix + "_login"}).value_or(QStringLiteral("Twitch user")),
                                std::nullopt, {roleOfPrefix(prefix)});
        }
    }

    // The broadcaster id matters here for raids, bans and unbans, whose prefix lists leave out
    // "broadcaster_user"; the general list has already tried it.
    return PlatformUser(StreamPlatform::twitch,
                        nonEmptyTextAt(event, "broadcaster_user_id").value_or(QStringLiteral("twitch")),
                        nonEmptyTextAt(event, "broadcaster_user_name").value_or(QStringLiteral("Twitch")),
                        std::nullopt, {PlatformUserRole::broadcaster});
}
