/*
 * Writes one live-view row as the relay's entry object; the event key appears only when kind is
 * "event", so message rows omit it altogether.
 */
#include "features/moderation/domain/moderator_live_entry.h"

Json ModeratorLiveEntry::toJson() const
{
    Json json = Json::object();
    json["eventId"] = eventId;
    json["sequence"] = sequence;
    json["platform"] = platform;
    json["receivedAt"] = receivedAt;
    json["user"] = user;
    json["message"] = message;
    json["moderation"] = moderation;
    json["userPolicy"] = userPolicy;
    json["eventPolicy"] = eventPolicy;
    json["kind"] = kind;
    if (kind == u"event")
        json["event"] = event;
    return json;
}
