/*
 * Builds the account link value from a decoded JSON answer and picks the name to show for it.
 * fromJson collects the scopes, then reads flags and texts through the twitch_json helpers and the
 * two times through lenientTime, and passes all of it to the constructor in one call.
 */
#include "features/twitch/domain/twitch_link_state.h"

#include "features/twitch/domain/twitch_json.h"

namespace {

// A missing key, a null or a number gives nullopt here rather than an error, so a bad time does
// not cost the caller the rest of the link.
std::optional<UtcTime> lenientTime(const Json &json, std::string_view key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string())
        return std::nullopt;
    return UtcTime::parseIso8601(fromJsonString(found->get_ref<const std::string &>()));
}

} // namespace

TwitchLinkState::TwitchLinkState(bool linked, std::optional<QString> twitchUserId, std::optional<QString> login,
                                 std::optional<QString> displayName, std::optional<QString> avatarUrl,
                                 QStringList scopes, bool reauthorizationRequired, bool scopeUpgradeAvailable,
                                 std::optional<UtcTime> linkedAt, std::optional<UtcTime> updatedAt)
    : _linked(linked), _twitchUserId(std::move(twitchUserId)), _login(std::move(login)),
      _displayName(std::move(displayName)), _avatarUrl(std::move(avatarUrl)), _scopes(std::move(scopes)),
      _reauthorizationRequired(reauthorizationRequired), _scopeUpgradeAvailable(scopeUpgradeAvailable),
      _linkedAt(linkedAt), _updatedAt(updatedAt)
{
}

TwitchLinkState TwitchLinkState::fromJson(const Json &json)
{
    using namespace twitch_json;
    // An array, a null or bare text gives the default, unlinked state before any key is looked up.
    if (!json.is_object())
        return {};
    QStringList scopes;
    if (const auto found = json.find("scopes"); found != json.end() && found->is_array()) {
        for (const Json &item : *found) {
            // Entries that are not text are skipped singly: ["a", 5, "b"] yields a and b, in that
            // order.
            if (item.is_string())
                scopes.append(fromJsonString(item.get_ref<const std::string &>()));
        }
    }
    return TwitchLinkState(isTrue(json, "linked"), textAt(json, "twitchUserId"), textAt(json, "login"),
                           textAt(json, "displayName"), textAt(json, "avatarUrl"), std::move(scopes),
                           isTrue(json, "reauthorizationRequired"), isTrue(json, "scopeUpgradeAvailable"),
                           lenientTime(json, "linkedAt"), lenientTime(json, "updatedAt"));
}

std::optional<QString> TwitchLinkState::bestName() const
{
    // Trimming serves the test only: a name of spaces falls through to the login, while " Ann " is
    // returned with its spaces.
    if (_displayName && !_displayName->trimmed().isEmpty())
        return _displayName;
    return _login;
}
