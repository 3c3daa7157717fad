/*
 * Reads a stream answer into a value: the live flag and counts come from the outer object, the id
 * and start time from its nested "stream".
 */
#include "features/twitch/domain/twitch_stream_state.h"

#include "features/twitch/domain/twitch_json.h"

TwitchStreamState::TwitchStreamState(bool live, qint64 viewerCount, std::optional<QString> id,
                                     std::optional<UtcTime> startedAt)
    : _live(live), _viewerCount(viewerCount), _id(std::move(id)), _startedAt(startedAt)
{
}

TwitchStreamState TwitchStreamState::fromJson(const Json &json)
{
    using namespace twitch_json;
    const Json &stream = objectAt(json, "stream");
    textAt(stream, "title");    // checked, not kept
    textAt(stream, "gameName"); // checked, not kept
    qint64 viewers = 0;
    // Presence decides, not size: an audienceCount of 0 still wins over a viewerCount of 12.
    if (const auto audience = integerAt(json, "audienceCount"))
        viewers = *audience;
    else if (const auto count = integerAt(json, "viewerCount"))
        viewers = *count;
    std::optional<UtcTime> startedAt;
    // A start time that is not text is ignored, unlike a wrongly typed title.
    if (const auto found = stream.find("startedAt"); found != stream.end() && found->is_string())
        startedAt = UtcTime::parseIso8601(fromJsonString(found->get_ref<const std::string &>()));
    return TwitchStreamState(isTrue(json, "live"), viewers, textAt(stream, "id"), startedAt);
}
