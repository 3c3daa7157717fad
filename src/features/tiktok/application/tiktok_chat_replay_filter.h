#pragma once

#include "core/common/clock.h"
#include "core/common/json.h"
#include "core/events/domain/normalized_platform_event.h"

#include <QHash>
#include <QString>

#include <deque>
#include <optional>

// Drops chat messages that TikTok delivers a second time. Messages with an
// identifier are remembered by it (the last 4,096). After a reconnect the
// provider may replay the room's recent comments: during that replay window
// (and a 15-second grace after it) comments without a native message id are
// recognised by their content and, where the provider sends one, by their
// creation time, counted from the last 256 comments accepted within 180 s.
class TikTokChatReplayFilter {
public:
    static constexpr qsizetype seenIdCapacity = 4096;
    static constexpr qsizetype recentChatCapacity = 256;
    static constexpr qsizetype contentTextLimit = 256;
    static constexpr Clock::Duration replayLookBack = std::chrono::seconds(180);
    static constexpr Clock::Duration replayGrace = std::chrono::seconds(15);

    explicit TikTokChatReplayFilter(Clock &clock);

    // True to emit the event. Anything but a chat message passes untouched.
    bool accept(const NormalizedPlatformEvent &event, const Json &envelope);
    void beginReconnect(const std::optional<QString> &room);
    void finishReconnect();
    void cancelReplay();

private:
    struct ChatKey {
        std::optional<QString> room;
        QString text;
        QString type;
        QString user;
        QString encoded() const;
    };
    struct RecentChat {
        ChatKey key;
        std::optional<QString> timestamp;
        UtcTime acceptedAt;
    };
    static QString idKey(const QString &id, const std::optional<QString> &room);
    static QString timestampKey(const QString &chatKey, const QString &timestamp);
    void rememberId(const QString &key);
    void consumeOccurrence(const QString &chatKey, const std::optional<QString> &timestamp);

    Clock &_clock;
    QHash<QString, bool> _seenIds;
    std::deque<QString> _seenOrder;
    std::deque<RecentChat> _recentChats;
    bool _replaying = false;
    std::optional<UtcTime> _graceEnd;
    std::optional<QString> _replayRoom;
    std::optional<QHash<QString, int>> _contentCounts;
    std::optional<QHash<QString, int>> _timestampCounts;
};
