/*
 * Builds a PlatformUser from a chat item's authorDetails, turning each author flag into a role, a
 * badge or both, and takes the channel id from snippet when authorDetails has none.
 */
#include "features/youtube/data/youtube_platform_user_normalizer.h"

#include "core/platform/domain/platform_media_url_resolver.h"
#include "features/youtube/domain/youtube_json_reading.h"

using namespace youtube_json;

QString YouTubePlatformUserNormalizer::resolve(const QString &address) const
{
    return _resolver ? _resolver->resolve(address) : address;
}

PlatformUser YouTubePlatformUserNormalizer::normalize(const Json &item) const
{
    const Json &author = object(item, "authorDetails");
    const Json &snippet = object(item, "snippet");
    // Roles add up and viewer is always first: an owner who also moderates gets viewer,
    // broadcaster and moderator, plus both badges.
    QList<PlatformUserRole> roles{PlatformUserRole::viewer};
    QList<PlatformUserBadge> badges;
    if (flag(author, "isChatOwner")) {
        roles.append(PlatformUserRole::broadcaster);
        badges.append(PlatformUserBadge(QStringLiteral("owner"), QStringLiteral("Owner")));
    }
    if (flag(author, "isChatModerator")) {
        roles.append(PlatformUserRole::moderator);
        badges.append(PlatformUserBadge(QStringLiteral("moderator"), QStringLiteral("Moderator")));
    }
    if (flag(author, "isChatSponsor")) {
        roles.append(PlatformUserRole::member);
        badges.append(PlatformUserBadge(QStringLiteral("member"), QStringLiteral("Member")));
    }
    // Verification adds a badge but no role.
    if (flag(author, "isVerified"))
        badges.append(PlatformUserBadge(QStringLiteral("verified"), QStringLiteral("Verified")));
    // Authors with a channel id in neither object share the fallback id.
    QString id = optionalText(author, "channelId").value_or(text(snippet, "authorChannelId", QStringLiteral("youtube")));
    // Filtered before resolving, so the resolver is asked only when an address is left; otherwise
    // the user has no avatar.
    std::optional<QString> avatar = nonBlankText(optionalText(author, "profileImageUrl"));
    if (avatar)
        avatar = resolve(*avatar);
    return PlatformUser(StreamPlatform::youtube, std::move(id), text(author, "displayName", QStringLiteral("YouTube")),
                        avatar, roles, badges);
}
