/*
 * Turns the loosely shaped user part of a payload into a PlatformUser. normalize finds the user
 * object and its id first; without an id it returns a fallback, otherwise it gathers name, avatar,
 * roles and badges independently of each other. Badges take the most work: each list entry is
 * reduced to a scene number, a label and an image, these decide its kind, and the kind decides
 * level, label and key. Levels stated on the user itself override those of badges and add badges
 * that the list lacks. Spelling variants are handled by ordered key lists, where the first usable
 * value wins.
 */
#include "features/tiktok/domain/tiktok_platform_user_normalizer.h"

#include "features/tiktok/domain/tiktok_json_reads.h"

#include <QRegularExpression>
#include <QSet>

using namespace tiktok_json;

namespace {

// The kind selects where a badge's level comes from, how it is labelled and which key removes
// duplicates.
enum class BadgeKind { none, moderator, subscriber, gifter, fan, rank, level };

// Levels stated on the user object itself, each in 1..999 when present.
struct UserLevels {
    std::optional<qint64> gifter;
    std::optional<qint64> fan;
    std::optional<qint64> rank;
};

// Case-sensitive and only a prefix test; it covers http and https alike.
bool startsWithHttp(const QString &text) { return text.startsWith(QLatin1String("http")); }

// Goes through the keys in order and each list from its start; items that are not text or do not
// begin with http are skipped.
std::optional<QString> firstHttpInLists(const Json &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json &list = at(map, key);
        if (!list.is_array())
            continue;
        for (const Json &item : list) {
            const std::optional<QString> text = textValue(item);
            if (text && startsWithHttp(*text))
                return text;
        }
    }
    return std::nullopt;
}

// A plain string is returned whatever it holds; the http test applies only to addresses found
// inside an object. Callers that need a real web address must check the result, as badgeImage
// does.
std::optional<QString> userImageUrl(const Json &value)
{
    if (std::optional<QString> text = textValue(value))
        return text;
    const Json &map = mapValue(value);
    for (const char *key : {"url", "uri"}) {
        const std::optional<QString> text = textAt(map, key);
        if (text && startsWithHttp(*text))
            return text;
    }
    return firstHttpInLists(map, {"urlList", "url_list", "urls"});
}

std::optional<QString> avatarUrl(const Json &user)
{
    // Key order is preference: direct addresses come first, then thumb, medium and large pictures.
    // A key that is present but yields no address does not stop the search.
    for (const char *key :
         {"avatarUrl", "avatar_url", "profilePictureUrl", "profile_picture_url", "profilePicture", "profile_picture",
          "avatarThumb", "avatar_thumb", "avatarMedium", "avatar_medium", "avatarLarge", "avatar_large"}) {
        if (std::optional<QString> address = userImageUrl(at(user, key)))
            return address;
    }
    return std::nullopt;
}

QList<PlatformUserRole> roles(const Json &user)
{
    // Every user starts as a viewer, and other roles are added after it. Each role is tested once
    // over all its spellings, so none appears twice.
    QList<PlatformUserRole> result{PlatformUserRole::viewer};
    const auto any = [&](std::initializer_list<const char *> keys) {
        for (const char *key : keys) {
            if (truthy(at(user, key)))
                return true;
        }
        return false;
    };
    if (any({"isModerator", "is_moderator"}))
        result.append(PlatformUserRole::moderator);
    if (any({"isSubscriber", "is_subscriber"}))
        result.append(PlatformUserRole::subscriber);
    if (any({"isAnchor", "is_anchor", "isBroadcaster", "is_broadcaster"}))
        result.append(PlatformUserRole::broadcaster);
    return result;
}

// Reduces numeric and textual scenes to the numbers that badgeKind compares. A number, or digits
// in a string, is returned as it is; otherwise a known word is translated, so "RANK_LIST" gives 6.
// Unknown text moves on to the next key.
std::optional<qint64> badgeScene(const Json &badge)
{
    for (const char *key : {"badgeScene", "badgeSceneType", "sceneType", "scene", "badge_scene", "badge_scene_type",
                            "badgeSceneTypeValue"}) {
        const Json &value = at(badge, key);
        if (const std::optional<qint64> scene = integerValue(value))
            return scene;
        const std::optional<QString> text = textValue(value);
        if (!text)
            continue;
        const QString lower = text->toLower();
        if (lower.contains(u"user_grade") || lower.contains(u"usergrade"))
            return 8;
        if (lower.contains(u"fans"))
            return 10;
        if (lower.contains(u"rank_list") || lower.contains(u"ranklist"))
            return 6;
        if (lower.contains(u"subscriber"))
            return 4;
        if (lower.contains(u"admin"))
            return 1;
    }
    return std::nullopt;
}

// Looks at the value itself, then at its fields, then one object deeper: {"text": {"str": "Lv.
// 5"}} gives "Lv. 5". Anything nested further is not searched.
std::optional<QString> badgeText(const Json &value)
{
    if (std::optional<QString> text = textValue(value))
        return text;
    const Json &map = mapValue(value);
    for (const char *key : {"str", "defaultPattern", "default_pattern", "text", "value"}) {
        const Json &inner = at(map, key);
        if (std::optional<QString> text = textValue(inner))
            return text;
        if (inner.is_object()) {
            if (std::optional<QString> text = firstText(inner, {"str", "defaultPattern", "default_pattern"}))
                return text;
        }
    }
    return std::nullopt;
}

std::optional<QString> badgeLabel(const Json &badge)
{
    if (std::optional<QString> label = firstText(badge, {"name", "label"}))
        return label;
    for (const char *key : {"text", "str", "combineBadge", "combine"}) {
        if (std::optional<QString> text = badgeText(at(badge, key)))
            return text;
    }
    return std::nullopt;
}

std::optional<QString> badgeImage(const Json &badge)
{
    // The pointers are not null: at() returns references into the badge or to a lasting null
    // value, which userImageUrl reads as no address.
    const std::initializer_list<const Json *> candidates{&at(badge, "url"), &at(badge, "imageUrl"), &at(badge, "image"),
                                                         &at(mapAt(badge, "combineBadge"), "icon"),
                                                         &at(mapAt(badge, "combine"), "icon")};
    for (const Json *candidate : candidates) {
        const std::optional<QString> address = userImageUrl(*candidate);
        // userImageUrl lets any plain string through, so text such as "star.png" is rejected here
        // and the next candidate gets its turn.
        if (address
            && (address->startsWith(QLatin1String("https://")) || address->startsWith(QLatin1String("http://"))))
            return address;
    }
    return std::nullopt;
}

// The whole text must be a level: "Lv. 25", "level 7" and "12" give 25, 7 and 12, while "Top 12"
// and "1000" give nothing. Zero is refused as well.
std::optional<qint64> levelFromText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:lv\\.?\\s*|level\\s*)?(\\d{1,3})")),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text->trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 level = match.captured(1).toLongLong();
    return level > 0 ? std::optional<qint64>(level) : std::nullopt;
}

std::optional<qint64> levelFromImage(const std::optional<QString> &image, BadgeKind kind)
{
    // "[^/]" keeps the match within one path segment: "/grade_badge_icon_lv12.png" gives 12, but a
    // "_lv" in a later segment is not picked up. The patterns are lower case, hence the toLower()
    // below.
    static const QRegularExpression gifterPattern(QStringLiteral("grade_badge[^/]*?_lv(\\d{1,3})"));
    static const QRegularExpression fanPattern(QStringLiteral("fans_badge[^/]*?_lv(\\d{1,3})"));
    if (!image)
        return std::nullopt;
    const QRegularExpression &pattern = kind == BadgeKind::gifter ? gifterPattern : fanPattern;
    const QRegularExpressionMatch match = pattern.match(image->toLower());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

// Tries sources from most to least explicit: the badge's own number fields, fields specific to the
// kind, the label text and, for gifter and fan badges, the image name. The kind must therefore be
// settled before this is called.
std::optional<qint64> badgeLevel(const Json &badge, const std::optional<QString> &image, BadgeKind kind)
{
    if (const std::optional<qint64> level = firstLevel(badge, {"level", "grade", "memberLevel", "fanLevel", "value"}))
        return level;
    if (kind == BadgeKind::gifter) {
        if (const std::optional<qint64> level = firstLevel(firstMap(badge, {"priv", "badgePriv", "badge_priv"}),
                                                           {"levelString", "level_string", "level"}))
            return level;
    }
    if (kind == BadgeKind::rank) {
        const std::optional<qint64> rank = integerAt(badge, "rank");
        if (rank && *rank >= 1 && *rank <= 999)
            return rank;
    }
    if (const std::optional<qint64> level = levelFromText(badgeLabel(badge)))
        return level;
    if (kind == BadgeKind::gifter)
        return levelFromImage(image, kind);
    if (kind == BadgeKind::fan)
        return levelFromImage(image, kind);
    return std::nullopt;
}

// The first matching test wins, so the order of the tests is the priority between kinds. A badge
// with scene 10 whose image contains "grade_badge" is a gifter badge, because that test precedes
// the fan scene. Both type and signature must already be lower case.
BadgeKind badgeKind(std::optional<qint64> scene, const QString &type, const QString &signature,
                    const std::optional<QString> &label)
{
    const auto sceneIs = [&](std::initializer_list<qint64> values) {
        // A badge without a scene matches no number and is judged by its texts alone.
        if (!scene)
            return false;
        for (qint64 value : values) {
            if (*scene == value)
                return true;
        }
        return false;
    };
    if (sceneIs({1}) || signature.contains(u"moderator"))
        return BadgeKind::moderator;
    if (sceneIs({4, 7}))
        return BadgeKind::subscriber;
    if (signature.contains(u"/sub_") || signature.contains(u"subscriber"))
        return BadgeKind::subscriber;
    if (sceneIs({8}))
        return BadgeKind::gifter;
    if (signature.contains(u"grade_badge") || signature.contains(u"gifter_level") || type == u"gifterlevel"
        || type == u"paygrade")
        return BadgeKind::gifter;
    if (sceneIs({10}))
        return BadgeKind::fan;
    if (signature.contains(u"fans_badge") || signature.contains(u"fan_club") || type == u"clubmemberlevel"
        || type == u"fanclublevel")
        return BadgeKind::fan;
    if (sceneIs({6}) || signature.contains(u"top_gifter") || signature.contains(u"ranklist"))
        return BadgeKind::rank;
    // Reached only when nothing names a kind; a bare label such as "Lv. 5" then still counts as a
    // level.
    if (levelFromText(label))
        return BadgeKind::level;
    return BadgeKind::none;
}

UserLevels userLevels(const Json &user)
{
    UserLevels levels;
    // The general "level" key stands last, so it counts as the gifter level only when no specific
    // key holds a usable one.
    levels.gifter = firstLevel(user, {"gifterLevel", "gifter_level", "payGrade", "pay_grade", "level"});
    levels.fan = firstLevel(user, {"fanClubLevel", "fan_club_level", "clubMemberLevel", "club_member_level", "fanLevel",
                                   "fan_level", "fansLevel", "fans_level"});
    // The nested club object is consulted only when the flat keys give no level; {"fanClub":
    // {"level": 7}} then gives 7.
    if (!levels.fan) {
        levels.fan = firstLevel(firstMap(user, {"fanClub", "fan_club", "clubInfo", "club_info"}),
                                {"level", "memberLevel", "member_level"});
    }
    levels.rank = firstLevel(user, {"topGifterRank", "top_gifter_rank", "topViewerRank"});
    return levels;
}

// Works in two passes: listed badges first, then the user's own levels for kinds the list did not
// cover. Both share usedKeys, so listed badges, which can carry an image, take precedence.
QList<PlatformUserBadge> badges(const Json &user)
{
    const UserLevels levels = userLevels(user);
    QList<PlatformUserBadge> result;
    QSet<QString> usedKeys;

    const Json *list = nullptr;
    // The first key that is not null settles the choice, even if its value is not an array; in
    // that case only the level badges below remain.
    for (const char *key : {"badges", "userBadges", "user_badges", "badgeList", "badge_list"}) {
        const Json &value = at(user, key);
        if (!value.is_null()) {
            list = &value;
            break;
        }
    }
    if (list && list->is_array()) {
        for (const Json &element : *list) {
            const Json &badge = mapValue(element);
            if (badge.empty())
                continue;
            const std::optional<qint64> scene = badgeScene(badge);
            const QString type = textAt(badge, "type").value_or(QString()).toLower();
            const std::optional<QString> ownLabel = badgeLabel(badge);
            const std::optional<QString> image = badgeImage(badge);
            // The space keeps type and image apart, so a search word cannot match across the join.
            const QString signature = type + QLatin1Char(' ') + image.value_or(QString()).toLower();
            const BadgeKind kind = badgeKind(scene, type, signature, ownLabel);

            std::optional<qint64> level;
            // A level stated on the user beats the one read from the badge, which keeps this label
            // in line with the badges added at the end.
            switch (kind) {
            case BadgeKind::gifter:
                level = levels.gifter ? levels.gifter : badgeLevel(badge, image, kind);
                break;
            case BadgeKind::fan:
                level = levels.fan ? levels.fan : badgeLevel(badge, image, kind);
                break;
            case BadgeKind::rank:
                level = levels.rank ? levels.rank : badgeLevel(badge, image, kind);
                break;
            case BadgeKind::level:
                level = badgeLevel(badge, image, kind);
                break;
            default:
                break;
            }
            // Drops a general level badge that repeats a known number: with gifter level 12, a
            // plain "Lv. 12" would show the same figure twice. Testing level first matters, since
            // two empty optionals compare equal.
            if (kind == BadgeKind::level && level
                && (level == levels.gifter || level == levels.fan || level == levels.rank))
                continue;

            // Stands in when no level is known; it may be empty, which the checks after the switch
            // handle.
            const QString fallbackLabel = ownLabel.value_or(type);
            QString label;
            QString key;
            switch (kind) {
            case BadgeKind::moderator:
                label = QStringLiteral("Moderator");
                key = QStringLiteral("moderator");
                break;
            case BadgeKind::subscriber:
                label = QStringLiteral("Subscriber");
                key = QStringLiteral("subscriber");
                break;
            case BadgeKind::gifter:
                label = level ? QStringLiteral("Gifter level %1").arg(*level) : fallbackLabel;
                key = QStringLiteral("gifter");
                break;
            case BadgeKind::fan:
                label = level ? QStringLiteral("Fan level %1").arg(*level) : fallbackLabel;
                key = QStringLiteral("fan");
                break;
            case BadgeKind::rank:
                label = level ? QStringLiteral("Rank #%1").arg(*level) : fallbackLabel;
                key = QStringLiteral("rank");
                break;
            case BadgeKind::level:
                label = QStringLiteral("TikTok level %1").arg(level.value_or(0));
                // Several different badges of this kind may stand side by side, so the key is
                // built from label and image and only identical ones collapse. The fixed keys
                // above allow one badge per kind.
                key = ownLabel.value_or(QString()) + QLatin1Char('|') + image.value_or(QString());
                break;
            case BadgeKind::none:
                label = fallbackLabel;
                key = ownLabel.value_or(QString()) + QLatin1Char('|') + image.value_or(QString());
                break;
            }
            // Nothing could be shown. Skipping before the key is recorded leaves it free for a
            // later, usable badge of the same kind.
            if (label.isEmpty() && !image)
                continue;
            if (label.isEmpty())
                label = QStringLiteral("TikTok badge");
            // The first badge with a given key wins; later ones are dropped, even with another
            // level or image.
            if (usedKeys.contains(key))
                continue;
            usedKeys.insert(key);
            result.append(PlatformUserBadge(QStringLiteral("tiktok:") + key, label, image, SharedJson(badge)));
        }
    }

    // Adds a badge for a level that no listed badge represents: gifter level 12 without a gifter
    // badge becomes "tiktok:gifter" with "Gifter level 12" and no image.
    const auto addLevelBadge = [&](const char *key, const std::optional<qint64> &level, const QString &label) {
        if (!level || usedKeys.contains(QLatin1String(key)))
            return;
        usedKeys.insert(QLatin1String(key));
        result.append(PlatformUserBadge(QStringLiteral("tiktok:") + QLatin1String(key), label));
    };
    // The label is built before the lambda tests the level, so value_or(0) only avoids reading an
    // empty optional; a label with 0 made this way is discarded.
    addLevelBadge("gifter", levels.gifter, QStringLiteral("Gifter level %1").arg(levels.gifter.value_or(0)));
    addLevelBadge("fan", levels.fan, QStringLiteral("Fan level %1").arg(levels.fan.value_or(0)));
    addLevelBadge("rank", levels.rank, QStringLiteral("Rank #%1").arg(levels.rank.value_or(0)));
    return result;
}

} // namespace

// Unwraps an id by recursion: text and numbers are taken directly, wrapper objects are opened, and
// a low/high pair is tried last. {"value": {"low": 5, "high": 0}} thus gives "5". Each call goes
// one object deeper, so the nesting of the JSON bounds the depth.
std::optional<QString> TikTokPlatformUserNormalizer::stringish(const Json &value)
{
    if (std::optional<QString> text = idText(value))
        return text;
    if (!value.is_object() || value.empty())
        return std::nullopt;
    for (const char *key : {"value", "valueString", "stringValue"}) {
        if (std::optional<QString> text = stringish(at(value, key)))
            return text;
    }
    return splitIdText(value);
}

PlatformUser TikTokPlatformUserNormalizer::builtInFallback()
{
    return PlatformUser(StreamPlatform::tiktok, QStringLiteral("tiktok"), QStringLiteral("TikTok"), std::nullopt,
                        {PlatformUserRole::broadcaster});
}

PlatformUser TikTokPlatformUserNormalizer::normalize(const Json &payload,
                                                     const std::optional<PlatformUser> &fallback) const
{
    // A payload without a filled user object is read as the user itself, so both nested and flat
    // shapes work.
    const Json &nested = firstMap(payload, {"user", "userInfo", "user_info"});
    const Json &user = nested.empty() ? mapValue(payload) : nested;
    std::optional<QString> id;
    // The order decides which id a user gets when several are present, with the name-like keys
    // tried last. Reordering it would change the ids of such users.
    for (const char *key : {"userId", "userIdStr", "user_id", "user_id_str", "id", "idStr", "id_str", "uid", "secUid",
                            "sec_uid", "uniqueId", "unique_id", "displayId", "display_id"}) {
        id = stringish(at(user, key));
        if (id)
            break;
    }
    // An id is required: without one, any name, avatar or badges in the payload are ignored, and
    // the caller's fallback comes before the built-in one.
    if (!id)
        return fallback ? *fallback : builtInFallback();
    // Nicknames come before the unique or display id; with neither, the user still gets a generic
    // name rather than an empty one.
    std::optional<QString> name = firstText(user, {"nickname", "nickName", "nick_name"});
    if (!name)
        name = firstText(user, {"uniqueId", "unique_id", "displayId", "display_id"});
    return PlatformUser(StreamPlatform::tiktok, *id, name.value_or(QStringLiteral("TikTok user")), avatarUrl(user),
                        roles(user), badges(user));
}
