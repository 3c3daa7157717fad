/*
 * Loads, saves and copies the Spotify request settings. Loading starts from the defaults in the
 * class and lets each key replace its own field, so one bad entry doesn't cost the others.
 * Commands and limits go through the helpers and maximums of MusicRequestSettings, which keeps
 * both kinds of settings under the same bounds. Limits are bounded only on loading; copying and
 * saving take values as they are.
 */
#include "features/music/domain/spotify_request_settings.h"

#include "features/music/domain/music_json_fields.h"
#include "features/music/domain/music_request_settings.h"

SpotifyRequestSettings SpotifyRequestSettings::fromJson(const Json &json)
{
    SpotifyRequestSettings settings;
    // Without an object there are no keys to look up, so the plain defaults are the answer.
    if (!json.is_object())
        return settings;
    using namespace MusicJsonFields;
    settings._enabled = boolOr(json, "enabled", true);
    // The fields shared with the music request settings read and bound as there.
    settings._requestCommand = MusicRequestSettings::commandFromJson(json, "requestCommand", settings._requestCommand);
    settings._revokeCommand = MusicRequestSettings::commandFromJson(json, "revokeCommand", settings._revokeCommand);
    settings._skipCommand = MusicRequestSettings::commandFromJson(json, "skipCommand", settings._skipCommand);
    // The field's current value is still the class default here and serves as the fallback, 25 for
    // the queue limit. Changing a default in the header therefore changes what a file without that
    // key loads as.
    settings._queueLimit = boundedInt(json, "queueLimit", settings._queueLimit, MusicRequestSettings::maxQueueLimit);
    settings._perViewerLimit =
        boundedInt(json, "perViewerLimit", settings._perViewerLimit, MusicRequestSettings::maxPerViewerLimit);
    // These two must be opted into: a missing key, the text "true" or the number 1 all read as
    // false. The enabled and showWorkspacePanel flags instead fall back to true.
    settings._allowExplicit = isExactlyTrue(json, "allowExplicit");
    settings._allowDuplicates = isExactlyTrue(json, "allowDuplicates");
    settings._maxTrackMinutes =
        boundedInt(json, "maxTrackMinutes", settings._maxTrackMinutes, MusicRequestSettings::maxTrackMinutesLimit);
    settings._showWorkspacePanel = boolOr(json, "showWorkspacePanel", true);
    return settings;
}

Json SpotifyRequestSettings::toJson() const
{
    Json json = Json::object();
    json["enabled"] = _enabled;
    json["requestCommand"] = _requestCommand;
    json["revokeCommand"] = _revokeCommand;
    json["skipCommand"] = _skipCommand;
    json["queueLimit"] = _queueLimit;
    json["perViewerLimit"] = _perViewerLimit;
    json["allowExplicit"] = _allowExplicit;
    json["allowDuplicates"] = _allowDuplicates;
    json["maxTrackMinutes"] = _maxTrackMinutes;
    json["showWorkspacePanel"] = _showWorkspacePanel;
    return json;
}

// Unset changes keep the current value. Nothing is bounded here, so a queueLimit above
// maxQueueLimit stays in the copy and is written by toJson() as given; callers have to pass values
// already in range.
SpotifyRequestSettings SpotifyRequestSettings::copyWith(const Changes &changes) const
{
    SpotifyRequestSettings copy = *this;
    copy._enabled = changes.enabled.value_or(_enabled);
    copy._requestCommand = changes.requestCommand.value_or(_requestCommand);
    copy._revokeCommand = changes.revokeCommand.value_or(_revokeCommand);
    copy._skipCommand = changes.skipCommand.value_or(_skipCommand);
    copy._queueLimit = changes.queueLimit.value_or(_queueLimit);
    copy._perViewerLimit = changes.perViewerLimit.value_or(_perViewerLimit);
    copy._allowExplicit = changes.allowExplicit.value_or(_allowExplicit);
    copy._allowDuplicates = changes.allowDuplicates.value_or(_allowDuplicates);
    copy._maxTrackMinutes = changes.maxTrackMinutes.value_or(_maxTrackMinutes);
    copy._showWorkspacePanel = changes.showWorkspacePanel.value_or(_showWorkspacePanel);
    return copy;
}
