/*
 * Turns the runtime state into the JSON that moderators' pages receive.
 * ModeratorRuntimeState::toJson() builds the whole document, calling the toJson() of the speech,
 * platform, summary and marker parts and writing pins, voices and blacklist words itself. Lists
 * keep their stored order, so reordering one is enough to change jsonText(), the text the relay
 * compares.
 */
#include "features/moderation/domain/moderator_runtime_state.h"

#include "core/common/json_number.h"

#include <cmath>
#include <limits>

namespace {

// Keeps the key in the object with null for a missing value. The speech state does not use it,
// because there a missing value leaves out the key.
template<typename T>
Json optionalJson(const std::optional<T> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

Json ModeratorTtsRuntimeState::toJson() const
{
    Json json = Json::object();
    json["playing"] = playing;
    // Each text is tested on its own, so any combination can go out; playing does not decide which
    // keys appear.
    if (eventId)
        json["eventId"] = *eventId;
    if (displayName)
        json["displayName"] = *displayName;
    if (originalDisplayName)
        json["originalDisplayName"] = *originalDisplayName;
    if (text)
        json["text"] = *text;
    return json;
}

Json ModeratorSummaryRuntimeState::toJson() const
{
    Json json = Json::object();
    json["enabled"] = enabled;
    // This and generationState are plain text written as given, so whoever fills the struct must
    // use the words listed beside the fields.
    json["triggerMode"] = triggerMode;
    json["collectedMessages"] = collectedMessages;
    json["messageThreshold"] = messageThreshold;
    json["intervalMinutes"] = intervalMinutes;
    json["generationState"] = generationState;
    json["hasError"] = hasError;
    return json;
}

Json ModeratorPlatformRuntimeState::toJson() const
{
    Json json = Json::object();
    json["platform"] = toName(platform);
    json["status"] = toName(status);
    // The count is written even when viewerCountAvailable is false; a reader needs that flag to
    // tell a real zero from no count.
    json["viewerCount"] = viewerCount;
    json["viewerCountAvailable"] = viewerCountAvailable;
    json["mediaStartedAt"] = optionalJson(mediaStartedAt);
    json["liveSessionId"] = optionalJson(liveSessionId);
    json["streamId"] = optionalJson(streamId);
    json["mediaStartReliable"] = mediaStartReliable;
    return json;
}

Json ModeratorStreamMarker::toJson() const
{
    Json json = Json::object();
    json["markerId"] = markerId;
    json["sessionId"] = sessionId;
    json["capturedAt"] = capturedAt;
    json["markedAt"] = markedAt;
    json["description"] = optionalJson(description);
    json["createdAt"] = createdAt;
    json["updatedAt"] = updatedAt;
    // The author is a nested object whose three keys are always there; moderatorUserId is null
    // when the marker carries no moderator's id.
    json["createdBy"] = Json{{"role", toJsonString(createdByRole)},
                             {"displayName", toJsonString(createdByDisplayName)},
                             {"moderatorUserId", optionalJson(createdByModeratorUserId)}};
    Json timestamps = Json::array();
    for (const ModeratorStreamMarkerTimestamp &stamp : platformTimestamps) {
        Json entry = Json::object();
        entry["platform"] = toName(stamp.platform);
        entry["streamId"] = optionalJson(stamp.streamId);
        entry["liveSessionId"] = optionalJson(stamp.liveSessionId);
        // The offset is a double but goes out as an integer, so 75.9 becomes 75. Values beyond the
        // 64-bit range are clamped to its ends, and when no integer can be made the key still gets
        // 0.
        entry["offsetSeconds"] = checkedInteger(stamp.offsetSeconds, std::numeric_limits<std::int64_t>::min(),
                                                std::numeric_limits<std::int64_t>::max(), OutOfRange::clamp)
                                     .value_or(0);
        timestamps.push_back(std::move(entry));
    }
    json["platformTimestamps"] = std::move(timestamps);
    return json;
}

Json ModeratorRuntimeState::toJson() const
{
    Json json = Json::object();
    json["tts"] = tts.toJson();
    json["queueDepth"] = queueDepth;
    // Without a pin the key stays, holding null, so a cleared pin changes the text and gets
    // published.
    json["pin"] = pin ? Json{{"id", toJsonString(pin->id)}, {"text", toJsonString(pin->text)}, {"expiresAt", pin->expiresAt}}
                      : Json(nullptr);
    Json voiceList = Json::array();
    for (const ModeratorVoice &voice : voices) {
        // Starting from Json::array() makes a voice without languages give [] rather than null;
        // the other lists here do the same.
        Json codes = Json::array();
        for (const QString &code : voice.languageCodes)
            codes.push_back(toJsonString(code));
        voiceList.push_back(Json{{"id", toJsonString(voice.id)}, {"name", toJsonString(voice.name)}, {"languageCodes", codes}});
    }
    json["voices"] = std::move(voiceList);
    json["globalVoiceId"] = optionalJson(globalVoiceId);
    Json platformList = Json::array();
    for (const ModeratorPlatformRuntimeState &platform : platforms)
        platformList.push_back(platform.toJson());
    json["platforms"] = std::move(platformList);
    json["summary"] = summary.toJson();
    json["streamerImportantMessagesVisible"] = streamerImportantMessagesVisible;
    Json words = Json::array();
    for (const QString &word : blacklistWords)
        words.push_back(toJsonString(word));
    json["blacklistWords"] = std::move(words);
    json["activeSessionId"] = optionalJson(activeSessionId);
    json["canAddStreamMarker"] = canAddStreamMarker;
    Json markers = Json::array();
    for (const ModeratorStreamMarker &marker : streamMarkers)
        markers.push_back(marker.toJson());
    json["streamMarkers"] = std::move(markers);
    return json;
}
