/*
 * Reads TikTok room-user messages into a viewer count and a ranked list of viewers. Both resolvers
 * turn other event types away first. The list resolver finds the ranking array, hands each entry
 * to the normalizer, and builds a user by hand where the normalizer recognizes nobody. It then
 * drops broadcasters and repeats and stops at the limit, so the result keeps the order of the
 * array.
 */
#include "features/tiktok/domain/tiktok_viewer_snapshot.h"

#include "features/tiktok/domain/tiktok_json_reads.h"
#include "features/tiktok/domain/tiktok_platform_user_normalizer.h"

#include <QSet>

using namespace tiktok_json;

namespace {

// Returns the first ranking list that has entries, so an empty list in one place does not hide a
// filled one further on. When only empty lists turn up, the first of them is returned, and null
// means there was no list at all. resolve() turns these two cases into an empty result and no
// result.
const Json *ranking(const Json &payload)
{
    const std::initializer_list<const Json *> sources{
        &mapValue(payload),          &mapAt(payload, "data"),        &mapAt(payload, "message"),
        &mapAt(payload, "roomUser"), &mapAt(payload, "roomUserSeq"), &mapAt(payload, "webcastRoomUserSeqMessage")};
    const Json *firstEmpty = nullptr;
    bool first = true;
    for (const Json *source : sources) {
        // The payload itself always counts; the nested maps only when not empty.
        if (!first && source->empty())
            continue;
        first = false;
        for (const char *key :
             {"topViewers", "topViewersList", "ranksList", "rankList", "ranks", "ranks_list", "rank_list"}) {
            const Json &list = at(*source, key);
            if (!list.is_array())
                continue;
            if (!list.empty())
                return &list;
            if (!firstEmpty)
                firstEmpty = &list;
        }
    }
    return firstEmpty;
}

std::optional<QString> rankedIdentifier(const Json &value)
{
    if (value.is_number())
        return QString::fromStdString(value.dump());
    if (std::optional<QString> text = textValue(value))
        return text;
    return splitIdText(value);
}

// Keys are tried in order, and a key's own text comes before its lists. Text that does not start
// with "http" is passed over and the search goes on with the next candidate.
std::optional<QString> rankedAvatar(const Json &source)
{
    for (const char *key : {"profilePictureUrl", "profile_picture_url", "avatarUrl", "avatar_url", "profilePicture",
                            "avatarThumb", "avatarLarge"}) {
        const Json &value = at(source, key);
        const std::optional<QString> text = textValue(value);
        if (text && text->startsWith(QLatin1String("http")))
            return text;
        const Json &map = mapValue(value);
        for (const char *listKey : {"urlList", "url_list", "urls"}) {
            const Json &list = at(map, listKey);
            if (!list.is_array())
                continue;
            for (const Json &item : list) {
                const std::optional<QString> address = textValue(item);
                if (address && address->startsWith(QLatin1String("http")))
                    return address;
            }
        }
    }
    return std::nullopt;
}

// Needs a nickname or a handle, otherwise the entry yields nobody. The handle stands in for a
// missing nickname and also for a missing id.
std::optional<PlatformUser> fallbackRankedUser(const Json &entry, const Json &userMap, qsizetype position)
{
    const Json &source = userMap.empty() ? entry : userMap;
    const std::optional<QString> handle = firstText(source, {"uniqueId", "unique_id", "displayId", "display_id"});
    std::optional<QString> name = firstText(source, {"nickname", "nickName", "nick_name"});
    if (!name)
        name = handle;
    if (!name)
        return std::nullopt;
    std::optional<QString> id;
    for (const char *key :
         {"userId", "userIdStr", "user_id", "user_id_str", "id", "idStr", "id_str", "uid", "secUid", "sec_uid"}) {
        id = rankedIdentifier(at(source, key));
        if (id)
            break;
    }
    if (!id)
        id = handle;
    if (!id) {
        std::optional<QString> rank;
        for (const char *key : {"rank", "rankIndex", "rank_index"}) {
            rank = rankedIdentifier(at(entry, key));
            if (rank)
                break;
        }
        // With neither id nor handle, the id is made from rank and name: rank 3 and name "Ana"
        // give "room-rank:3:Ana". Without a rank the zero-based list index takes its place, so the
        // same viewer gets another id after moving in the list.
        id = QStringLiteral("room-rank:%1:%2").arg(rank.value_or(QString::number(position)), *name);
    }
    return PlatformUser(StreamPlatform::tiktok, *id, *name, rankedAvatar(source), {PlatformUserRole::viewer});
}

} // namespace

bool isTikTokRoomUserType(const QString &type)
{
    return type == u"roomUser" || type == u"roomUserSeq" || type == u"WebcastRoomUserSeqMessage";
}

std::optional<qint64> TikTokViewerCountResolver::resolve(const QString &type, const Json &payload) const
{
    if (!isTikTokRoomUserType(type))
        return std::nullopt;
    std::optional<qint64> count = integerAt(payload, "viewerCount");
    if (!count)
        count = integerAt(payload, "total");
    // A negative viewerCount is not replaced by the total: -1 beside a total of 50 gives nothing.
    if (!count || *count < 0)
        return std::nullopt;
    return count;
}

TikTokLiveViewerSnapshotResolver::TikTokLiveViewerSnapshotResolver(const TikTokPlatformUserNormalizer &users)
    : _users(users)
{
}

std::optional<QList<PlatformUser>> TikTokLiveViewerSnapshotResolver::resolve(const QString &type,
                                                                             const Json &payload) const
{
    if (!isTikTokRoomUserType(type))
        return std::nullopt;
    const Json *list = ranking(payload);
    if (!list)
        return std::nullopt;
    QList<PlatformUser> viewers;
    QSet<QString> keys;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json &entry = mapValue((*list)[i]);
        if (entry.empty())
            continue;
        const Json &userMap = firstMap(entry, {"user", "userInfo", "user_info"});
        std::optional<PlatformUser> viewer = _users.normalize(userMap.empty() ? entry : Json{{"user", userMap}});
        // This id is the normalizer's built-in broadcaster, its answer when no field identifies
        // anyone. Left as it is, the role check below would drop the entry even though it may
        // carry a usable name.
        if (viewer->platformUserId() == u"tiktok")
            viewer = fallbackRankedUser(entry, userMap, static_cast<qsizetype>(i));
        if (!viewer || viewer->hasRole(PlatformUserRole::broadcaster))
            continue;
        const QString key = viewer->key();
        if (keys.contains(key))
            continue;
        keys.insert(key);
        viewers.append(*viewer);
        if (viewers.size() >= maxViewers)
            break;
    }
    return viewers;
}
