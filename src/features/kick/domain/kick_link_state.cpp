/*
 * Turns the link status JSON into a value without setters, so a new status replaces the old one
 * whole. fromJson() treats fields differently: the id and the link time become absent when their
 * type does not fit, while the three display texts go through a stricter reader.
 */
#include "features/kick/domain/kick_link_state.h"

#include "core/storage/serialization/json_field_reads.h"

namespace {

// A text, or a number in its decimal form; nothing for null, a missing key
// or any other type.
std::optional<QString> idText(const Json &json, const char *key)
{
    const Json &value = json_fields::field(json, key);
    if (value.is_string())
        return fromJsonString(value.get_ref<const std::string &>());
    // A numeric id such as 123 becomes the text "123", so callers handle one form only.
    if (value.is_number())
        return dumpJsonText(value);
    return std::nullopt;
}

// A value that is no text and a text that is no ISO 8601 time both give nothing, so a bad time
// does not spoil the rest of the state.
std::optional<UtcTime> lenientTime(const Json &json, const char *key)
{
    const Json &value = json_fields::field(json, key);
    if (!value.is_string())
        return std::nullopt;
    return UtcTime::parseIso8601(fromJsonString(value.get_ref<const std::string &>()).trimmed());
}

} // namespace

KickLinkState::KickLinkState(bool linked, std::optional<QString> kickUserId, std::optional<QString> displayName,
                             std::optional<QString> channelSlug, std::optional<QString> avatarUrl,
                             std::optional<UtcTime> linkedAt, bool reauthorizationRequired, bool subscriptionsActive)
    : _linked(linked), _kickUserId(std::move(kickUserId)), _displayName(std::move(displayName)),
      _channelSlug(std::move(channelSlug)), _avatarUrl(std::move(avatarUrl)), _linkedAt(linkedAt),
      _reauthorizationRequired(reauthorizationRequired), _subscriptionsActive(subscriptionsActive)
{
}

KickLinkState KickLinkState::fromJson(const Json &json)
{
    // A body that is no object reads as "not linked" instead of failing.
    if (!json.is_object())
        return KickLinkState();
    // The order must match the constructor: neighbouring arguments share types, so a swap would
    // still compile.
    return KickLinkState(json_fields::isTrue(json, "linked"), idText(json, "kickUserId"),
                         json_fields::optionalText(json, "displayName", "Kick link state"),
                         json_fields::optionalText(json, "channelSlug", "Kick link state"),
                         json_fields::optionalText(json, "avatarUrl", "Kick link state"), lenientTime(json, "linkedAt"),
                         json_fields::isTrue(json, "reauthorizationRequired"),
                         json_fields::isTrue(json, "subscriptionsActive"));
}

std::optional<QString> KickLinkState::bestName() const
{
    // Presence decides, not length: a display name that is set but empty still wins over the slug.
    if (_displayName)
        return _displayName;
    return _channelSlug;
}
