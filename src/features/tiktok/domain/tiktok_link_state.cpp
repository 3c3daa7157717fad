/*
 * Builds the account's link state from one JSON object and picks a name to show from it. fromJson
 * gives each field its own strictness: flags and texts go through the shared json_fields helpers,
 * scopes and times through the two lenient local ones. The constructor stores what it is given and
 * does not compare fields, so any combination of them is accepted.
 */
#include "features/tiktok/domain/tiktok_link_state.h"

#include "core/storage/serialization/json_field_reads.h"

namespace {

// A value that is not an array gives an empty list. Items that are not text are skipped; the rest
// keep their order, spacing and duplicates, so ["a", 3, "a"] gives two entries.
QStringList textItems(const Json &object, const char *key)
{
    QStringList items;
    const Json &value = json_fields::field(object, key);
    if (!value.is_array())
        return items;
    for (const Json &item : value) {
        if (item.is_string())
            items.append(fromJsonString(item.get_ref<const std::string &>()));
    }
    return items;
}

std::optional<UtcTime> lenientTime(const Json &object, const char *key)
{
    const std::optional<QString> text = json_fields::textIfString(object, key);
    return text ? UtcTime::parseIso8601(text->trimmed()) : std::nullopt;
}

} // namespace

TikTokLinkState::TikTokLinkState(bool linked, std::optional<QString> tiktokOpenId, std::optional<QString> username,
                                 std::optional<QString> displayName, std::optional<QString> avatarUrl,
                                 QStringList scopes, bool reauthorizationRequired,
                                 std::optional<UtcTime> tokenExpiresAt, std::optional<UtcTime> refreshTokenExpiresAt,
                                 std::optional<UtcTime> linkedAt, std::optional<UtcTime> updatedAt)
    : _linked(linked), _tiktokOpenId(std::move(tiktokOpenId)), _username(std::move(username)),
      _displayName(std::move(displayName)), _avatarUrl(std::move(avatarUrl)), _scopes(std::move(scopes)),
      _reauthorizationRequired(reauthorizationRequired), _tokenExpiresAt(tokenExpiresAt),
      _refreshTokenExpiresAt(refreshTokenExpiresAt), _linkedAt(linkedAt), _updatedAt(updatedAt)
{
}

TikTokLinkState TikTokLinkState::fromJson(const Json &object)
{
    using namespace json_fields;
    // Arguments are matched by position, and neighbours share types: four optional texts, then
    // four optional times. Swapping two of them would still compile, so keep this order equal to
    // the constructor's.
    return TikTokLinkState(isTrue(object, "linked"), optionalText(object, "tiktokOpenId", "TikTok link state"),
                           optionalText(object, "username", "TikTok link state"),
                           optionalText(object, "displayName", "TikTok link state"),
                           optionalText(object, "avatarUrl", "TikTok link state"), textItems(object, "scopes"),
                           isTrue(object, "reauthorizationRequired"), lenientTime(object, "tokenExpiresAt"),
                           lenientTime(object, "refreshTokenExpiresAt"), lenientTime(object, "linkedAt"),
                           lenientTime(object, "updatedAt"));
}

// A blank name counts as missing: display name "  " with username " ana " gives "@ana". The "@"
// marks only the username.
std::optional<QString> TikTokLinkState::bestName() const
{
    if (_displayName && !_displayName->trimmed().isEmpty())
        return _displayName->trimmed();
    if (_username && !_username->trimmed().isEmpty())
        return QStringLiteral("@") + _username->trimmed();
    return std::nullopt;
}
