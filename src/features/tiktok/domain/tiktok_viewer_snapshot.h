#pragma once

#include "core/common/json.h"
#include "core/events/domain/platform_user.h"

#include <QList>
#include <QString>

#include <optional>

class TikTokPlatformUserNormalizer;

// Whether a connector event type is one of TikTok's room-user messages
// ("roomUser", "roomUserSeq", "WebcastRoomUserSeqMessage").
bool isTikTokRoomUserType(const QString &type);

// The room's current viewer count from a room-user message.
class TikTokViewerCountResolver {
public:
    // 0 or more, or nothing (other types, no count, a negative count).
    std::optional<qint64> resolve(const QString &type, const Json &payload) const;
};

// The room's top viewers from a room-user message: at most 10, in the order
// TikTok ranks them, without the broadcaster and without repeats.
class TikTokLiveViewerSnapshotResolver {
public:
    static constexpr qsizetype maxViewers = 10;

    explicit TikTokLiveViewerSnapshotResolver(const TikTokPlatformUserNormalizer &users);

    // An empty list means the ranking is known to be empty; nothing means the
    // message says nothing about the top viewers.
    std::optional<QList<PlatformUser>> resolve(const QString &type, const Json &payload) const;

private:
    const TikTokPlatformUserNormalizer &_users;
};
