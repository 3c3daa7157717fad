/*
 * Builds plain value records from JSON and derives a few answers from them. Missing fields, or a
 * value that is no object at all, give a record of defaults; a text field of another kind throws
 * TypeError, and then no record is returned. YouTubeLiveBroadcast::copyWith() lays newer values
 * over a broadcast, and the fields it can change are all found in YouTubeBroadcastState too.
 */
#include "features/youtube/domain/youtube_records.h"

#include "features/youtube/domain/youtube_json_reading.h"

using namespace youtube_json;

YouTubeLinkState YouTubeLinkState::fromJson(const Json &json)
{
    YouTubeLinkState state;
    // Anything but JSON true, a missing field included, reads as not linked.
    state.linked = flag(json, "linked");
    state.youtubeChannelId = optionalText(json, "youtubeChannelId");
    state.displayName = optionalText(json, "displayName");
    state.avatarUrl = optionalText(json, "avatarUrl");
    state.scopes = texts(json, "scopes");
    state.reauthorizationRequired = flag(json, "reauthorizationRequired");
    // Kept as the instant the text names; the zone only matters for display.
    state.linkedAt = time(json, "linkedAt");
    state.updatedAt = time(json, "updatedAt");
    return state;
}

std::optional<QString> YouTubeLinkState::bestName() const
{
    // Trimming serves the test alone: "  Desk " is returned with its spaces, "   " counts as
    // absent.
    if (displayName && !displayName->trimmed().isEmpty())
        return displayName;
    return std::nullopt;
}

YouTubeLiveBroadcast YouTubeLiveBroadcast::fromJson(const Json &json)
{
    YouTubeLiveBroadcast broadcast;
    // A missing id is no error here and becomes the empty text.
    broadcast.id = text(json, "id", {});
    // The default title stands in for a missing or null one; a title of "" stays empty.
    broadcast.title = text(json, "title", QStringLiteral("YouTube Live"));
    broadcast.liveChatId = optionalText(json, "liveChatId");
    broadcast.thumbnailUrl = optionalText(json, "thumbnailUrl");
    broadcast.publishedAt = time(json, "publishedAt");
    broadcast.actualStartTime = time(json, "actualStartTime");
    broadcast.scheduledStartTime = time(json, "scheduledStartTime");
    // A missing count and a real zero both become 0, and the flag below is read on its own, not
    // worked out from the count.
    broadcast.viewerCount = integer(json, "viewerCount");
    broadcast.viewerCountAvailable = flag(json, "viewerCountAvailable");
    broadcast.lifeCycleStatus = optionalText(json, "lifeCycleStatus");
    broadcast.privacyStatus = optionalText(json, "privacyStatus");
    return broadcast;
}

YouTubeLiveBroadcast YouTubeLiveBroadcast::copyWith(const Changes &changes) const
{
    // An absent change keeps the old value, so a field that is set cannot be made absent this way.
    YouTubeLiveBroadcast copy = *this;
    if (changes.liveChatId)
        copy.liveChatId = changes.liveChatId;
    if (changes.actualStartTime)
        copy.actualStartTime = changes.actualStartTime;
    if (changes.lifeCycleStatus)
        copy.lifeCycleStatus = changes.lifeCycleStatus;
    // Tests whether a count was given, not its value: with 12 stored, a change of 0 gives 0 and an
    // absent change leaves 12.
    if (changes.viewerCount)
        copy.viewerCount = *changes.viewerCount;
    if (changes.viewerCountAvailable)
        copy.viewerCountAvailable = *changes.viewerCountAvailable;
    return copy;
}

YouTubeBroadcastState YouTubeBroadcastState::fromJson(const Json &json)
{
    YouTubeBroadcastState state;
    state.id = text(json, "id", {});
    state.viewerCount = integer(json, "viewerCount");
    state.viewerCountAvailable = flag(json, "viewerCountAvailable");
    state.lifeCycleStatus = optionalText(json, "lifeCycleStatus");
    state.liveChatId = optionalText(json, "liveChatId");
    state.actualStartTime = time(json, "actualStartTime");
    state.actualEndTime = time(json, "actualEndTime");
    return state;
}

bool YouTubeBroadcastState::hasEnded() const
{
    // An absent status equals neither text, so the end time then decides alone. An end time also
    // outweighs any other status, such as "live".
    return lifeCycleStatus == QStringLiteral("complete") || lifeCycleStatus == QStringLiteral("revoked")
           || actualEndTime.has_value();
}

YouTubeRecentSubscriber YouTubeRecentSubscriber::fromJson(const Json &json)
{
    YouTubeRecentSubscriber subscriber;
    subscriber.subscriptionId = text(json, "subscriptionId", {});
    subscriber.channelId = text(json, "channelId", {});
    subscriber.displayName = text(json, "displayName", QStringLiteral("YouTube subscriber"));
    subscriber.avatarUrl = optionalText(json, "avatarUrl");
    subscriber.subscribedAt = time(json, "subscribedAt");
    return subscriber;
}
