/*
 * Turns an event's policy decision into JSON text and back. Decoding is lenient per flag: whatever
 * is not a JSON boolean takes the value a default-constructed EventPolicyDecision holds. The
 * written schemaVersion is not read.
 */
#include "core/storage/serialization/event_policy_codec.h"

#include "core/storage/serialization/json_field_reads.h"
#include "core/storage/serialization/json_value_codec.h"

QString encodeEventPolicy(const EventPolicyDecision &policy)
{
    return encodeJsonValue(Json{{"schemaVersion", 1},
                                {"visibleInChatWidget", policy.visibleInChatWidget},
                                {"ttsAllowed", policy.ttsAllowed},
                                {"summaryAllowed", policy.summaryAllowed},
                                {"flaggedAsSpam", policy.flaggedAsSpam},
                                {"blacklistedWord", policy.blacklistedWord}});
}

EventPolicyDecision decodeEventPolicy(const QString &text)
{
    const Json object = decodeJsonMap(text);
    // A missing key reads as JSON null, so it takes the same fallback path as a wrong type:
    // "ttsAllowed" stored as 1 or "true" yields the default, not true.
    const auto flag = [&object](const char *key, bool fallback) {
        const Json &value = json_fields::field(object, key);
        return value.is_boolean() ? value.get<bool>() : fallback;
    };
    const EventPolicyDecision defaults;
    return EventPolicyDecision{
        .visibleInChatWidget = flag("visibleInChatWidget", defaults.visibleInChatWidget),
        .ttsAllowed = flag("ttsAllowed", defaults.ttsAllowed),
        .summaryAllowed = flag("summaryAllowed", defaults.summaryAllowed),
        .flaggedAsSpam = flag("flaggedAsSpam", defaults.flaggedAsSpam),
        .blacklistedWord = flag("blacklistedWord", defaults.blacklistedWord),
    };
}
