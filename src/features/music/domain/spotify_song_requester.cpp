/*
 * Converts the person behind a request to and from JSON. Missing or null names take the struct's
 * defaults; a field of the wrong type throws out of fromJson(), and so out of the request being
 * read.
 */
#include "features/music/domain/spotify_song_requester.h"

#include "features/music/domain/music_json_fields.h"

Json SpotifySongRequester::toJson() const
{
    Json json = Json::object();
    json["userKey"] = userKey;
    json["displayName"] = displayName;
    json["platform"] = toName(platform);
    json["avatarUrl"] = MusicJsonFields::textOrNull(avatarUrl);
    return json;
}

SpotifySongRequester SpotifySongRequester::fromJson(const Json &json)
{
    SpotifySongRequester requester;
    requester.userKey = MusicJsonFields::strictText(json, "userKey").value_or(requester.userKey);
    requester.displayName = MusicJsonFields::strictText(json, "displayName").value_or(requester.displayName);
    // A missing platform and a name no platform has both end as twitch, so an unknown platform
    // does not survive a load and save.
    const std::optional<QString> platform = MusicJsonFields::strictText(json, "platform");
    requester.platform = platform ? fromName<StreamPlatform>(*platform).value_or(StreamPlatform::twitch)
                                  : StreamPlatform::twitch;
    requester.avatarUrl = MusicJsonFields::strictText(json, "avatarUrl");
    return requester;
}
