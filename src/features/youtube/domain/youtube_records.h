#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>
#include <QStringList>

#include <optional>

// The answers of the product API's YouTube endpoints, read field by field
// with the rules of youtube_json_reading.h. Image addresses are already
// passed through the media resolver by YouTubeApi before fromJson.

// The streamer's YouTube account link ("platforms/youtube/status").
struct YouTubeLinkState {
    bool linked = false;
    std::optional<QString> youtubeChannelId;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    QStringList scopes;
    bool reauthorizationRequired = false;
    std::optional<UtcTime> linkedAt;
    std::optional<UtcTime> updatedAt;

    static YouTubeLinkState notLinked() { return {}; }
    static YouTubeLinkState fromJson(const Json &json);
    // The display name when it is not blank (untrimmed), else absent.
    std::optional<QString> bestName() const;
};

// One broadcast of the channel ("platforms/youtube/broadcasts").
struct YouTubeLiveBroadcast {
    QString id;
    QString title = QStringLiteral("YouTube Live");
    std::optional<QString> liveChatId;
    std::optional<QString> thumbnailUrl;
    std::optional<UtcTime> publishedAt;
    std::optional<UtcTime> actualStartTime;
    std::optional<UtcTime> scheduledStartTime;
    qint64 viewerCount = 0;
    bool viewerCountAvailable = false;
    std::optional<QString> lifeCycleStatus;
    std::optional<QString> privacyStatus;

    struct Changes {
        std::optional<QString> liveChatId = std::nullopt;
        std::optional<UtcTime> actualStartTime = std::nullopt;
        std::optional<QString> lifeCycleStatus = std::nullopt;
        std::optional<qint64> viewerCount = std::nullopt;
        std::optional<bool> viewerCountAvailable = std::nullopt;
    };

    static YouTubeLiveBroadcast fromJson(const Json &json);
    bool hasLiveChat() const { return liveChatId && !liveChatId->isEmpty(); }
    bool isActuallyLive() const { return lifeCycleStatus == QStringLiteral("live") && actualStartTime.has_value(); }
    YouTubeLiveBroadcast copyWith(const Changes &changes) const;
};

// The state of one broadcast ("platforms/youtube/broadcast-state").
struct YouTubeBroadcastState {
    QString id;
    qint64 viewerCount = 0;
    bool viewerCountAvailable = false;
    std::optional<QString> lifeCycleStatus;
    std::optional<QString> liveChatId;
    std::optional<UtcTime> actualStartTime;
    std::optional<UtcTime> actualEndTime;

    static YouTubeBroadcastState fromJson(const Json &json);
    bool hasEnded() const;
    bool isActuallyLive() const { return lifeCycleStatus == QStringLiteral("live") && actualStartTime.has_value(); }
};

// One of the channel's recent subscribers ("platforms/youtube/subscribers/recent").
struct YouTubeRecentSubscriber {
    QString subscriptionId;
    QString channelId;
    QString displayName = QStringLiteral("YouTube subscriber");
    std::optional<QString> avatarUrl;
    std::optional<UtcTime> subscribedAt;

    static YouTubeRecentSubscriber fromJson(const Json &json);
};
