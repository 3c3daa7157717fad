/*
 * Builds, copies, compares and serializes the song-request rules. Values from JSON pass through
 * normalization and bounds on their way in, while copyWith takes values as given, so its callers
 * must pass clean ones. The JSON form serves both as the stored content and as the basis of
 * equality.
 */
#include "features/music/domain/music_request_settings.h"

#include "features/music/domain/music_json_fields.h"
#include "features/music/domain/spotify_request_settings.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

double musicSettingsVolume(const Json &json)
{
    const auto it = json.find("playbackVolume");
    if (it == json.end() || !it->is_number())
        return 1.0;
    return MusicRequestSettings::clampedVolume(it->get<double>());
}

} // namespace

QString MusicRequestSettings::normalizeCommand(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fallback;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    // "play now" gives "play" and then "!play"; "!skip please" gives "!skip". The text is already
    // known not to be blank, so there is a first word.
    const QString firstWord = trimmed.split(whiteSpace, Qt::SkipEmptyParts).value(0);
    return firstWord.startsWith(QLatin1Char('!')) ? firstWord : QLatin1Char('!') + firstWord;
}

QString MusicRequestSettings::commandFromJson(const Json &json, const char *key, const QString &fallback)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return fallback;
    return normalizeCommand(fromJsonString(it->get_ref<const std::string &>()), fallback);
}

double MusicRequestSettings::clampedVolume(double volume)
{
    // Has to come before the clamp: NaN fails each comparison and would pass through std::clamp
    // unchanged, and infinity would end up as a limit instead of the default.
    if (!std::isfinite(volume))
        return 1.0;
    return std::clamp(volume, 0.0, 1.0);
}

MusicRequestSettings MusicRequestSettings::fromJson(const Json &json)
{
    // Starts from the member defaults, which then serve as the fallbacks for the commands and
    // limits below. Input that is not an object yields them untouched.
    MusicRequestSettings settings;
    if (!json.is_object())
        return settings;
    using namespace MusicJsonFields;
    settings._enabled = boolOr(json, "enabled", true);
    settings._requestCommand = commandFromJson(json, "requestCommand", settings._requestCommand);
    settings._revokeCommand = commandFromJson(json, "revokeCommand", settings._revokeCommand);
    settings._skipCommand = commandFromJson(json, "skipCommand", settings._skipCommand);
    settings._queueLimit = boundedInt(json, "queueLimit", settings._queueLimit, maxQueueLimit);
    settings._perViewerLimit = boundedInt(json, "perViewerLimit", settings._perViewerLimit, maxPerViewerLimit);
    // Duplicates are the one switch that is off by default, so anything but JSON true leaves them
    // off, while the other switches stay on unless the value is JSON false.
    settings._allowDuplicates = isExactlyTrue(json, "allowDuplicates");
    settings._allowSpotify = boolOr(json, "allowSpotify", true);
    settings._maxTrackMinutes = boundedInt(json, "maxTrackMinutes", settings._maxTrackMinutes, maxTrackMinutesLimit);
    settings._showWorkspacePanel = boolOr(json, "showWorkspacePanel", true);
    settings._playbackVolume = musicSettingsVolume(json);
    settings._showYouTubePreview = boolOr(json, "showYouTubePreview", true);
    return settings;
}

MusicRequestSettings MusicRequestSettings::fromSpotifyRequestSettings(const SpotifyRequestSettings &spotify)
{
    // Designated initializers must follow the order in which Changes declares its fields. Nothing
    // is normalized on this path, so commands and limits arrive exactly as the Spotify settings
    // hold them.
    return MusicRequestSettings().copyWith({
        .enabled = spotify.enabled(),
        .requestCommand = spotify.requestCommand(),
        .revokeCommand = spotify.revokeCommand(),
        .skipCommand = spotify.skipCommand(),
        .queueLimit = spotify.queueLimit(),
        .perViewerLimit = spotify.perViewerLimit(),
        .allowDuplicates = spotify.allowDuplicates(),
        .allowSpotify = true,
        .maxTrackMinutes = spotify.maxTrackMinutes(),
        .showWorkspacePanel = spotify.showWorkspacePanel(),
        .playbackVolume = 1.0,
        .showYouTubePreview = true,
    });
}

// A new field has to be added here as well as in fromJson; left out, it would be lost on saving
// and sameAs would not notice a change to it.
Json MusicRequestSettings::toJson() const
{
    Json json = Json::object();
    json["enabled"] = _enabled;
    json["requestCommand"] = _requestCommand;
    json["revokeCommand"] = _revokeCommand;
    json["skipCommand"] = _skipCommand;
    json["queueLimit"] = _queueLimit;
    json["perViewerLimit"] = _perViewerLimit;
    json["allowDuplicates"] = _allowDuplicates;
    json["allowSpotify"] = _allowSpotify;
    json["maxTrackMinutes"] = _maxTrackMinutes;
    json["showWorkspacePanel"] = _showWorkspacePanel;
    json["playbackVolume"] = static_cast<double>(_playbackVolume);
    json["showYouTubePreview"] = _showYouTubePreview;
    return json;
}

MusicRequestSettings MusicRequestSettings::copyWith(const Changes &changes) const
{
    // Only an unset optional keeps the old value. A false, a 0 or an empty text counts as given
    // and replaces it: a queueLimit of 0 is stored as 0, although fromJson would raise it to 1.
    MusicRequestSettings copy = *this;
    copy._enabled = changes.enabled.value_or(_enabled);
    copy._requestCommand = changes.requestCommand.value_or(_requestCommand);
    copy._revokeCommand = changes.revokeCommand.value_or(_revokeCommand);
    copy._skipCommand = changes.skipCommand.value_or(_skipCommand);
    copy._queueLimit = changes.queueLimit.value_or(_queueLimit);
    copy._perViewerLimit = changes.perViewerLimit.value_or(_perViewerLimit);
    copy._allowDuplicates = changes.allowDuplicates.value_or(_allowDuplicates);
    copy._allowSpotify = changes.allowSpotify.value_or(_allowSpotify);
    copy._maxTrackMinutes = changes.maxTrackMinutes.value_or(_maxTrackMinutes);
    copy._showWorkspacePanel = changes.showWorkspacePanel.value_or(_showWorkspacePanel);
    copy._playbackVolume = changes.playbackVolume.value_or(_playbackVolume);
    copy._showYouTubePreview = changes.showYouTubePreview.value_or(_showYouTubePreview);
    return copy;
}

bool MusicRequestSettings::sameAs(const MusicRequestSettings &other) const { return toJson() == other.toJson(); }

// Leaves out allowSpotify, playbackVolume and showYouTubePreview, which fromSpotifyRequestSettings
// fills with constants because it takes no counterpart from the Spotify settings. A change of
// volume alone therefore gives false here, though sameAs reports the two as different.
bool MusicRequestSettings::sharedSpotifyFieldsDiffer(const MusicRequestSettings &other) const
{
    return _enabled != other._enabled || _requestCommand != other._requestCommand
           || _revokeCommand != other._revokeCommand || _skipCommand != other._skipCommand
           || _queueLimit != other._queueLimit || _perViewerLimit != other._perViewerLimit
           || _allowDuplicates != other._allowDuplicates || _maxTrackMinutes != other._maxTrackMinutes
           || _showWorkspacePanel != other._showWorkspacePanel;
}
