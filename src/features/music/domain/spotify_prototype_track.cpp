/*
 * Converts a Spotify track between JSON and its struct, and offers the artist line and the URI
 * test. Both directions use the same nine keys; absent optional values travel as null. Reading is
 * strict for text fields, which throw on a wrong type, and lenient for artists, duration and the
 * explicit flag.
 */
#include "features/music/domain/spotify_prototype_track.h"

#include "core/common/json_number.h"
#include "features/music/domain/music_json_fields.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

QString SpotifyPrototypeTrack::artistText() const
{
    return artists.isEmpty() ? QStringLiteral("Unknown artist") : artists.join(QStringLiteral(", "));
}

bool SpotifyPrototypeTrack::isTrackUri(const QString &uri)
{
    // Built once, on the first call, and reused. The anchors make the whole text count: 22 id
    // characters match, while 21, 23 or a trailing "?si=x" do not.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("spotify:track:[0-9A-Za-z]{22}")),
        QRegularExpression::CaseInsensitiveOption);
    // The scheme and kind may come in any case; the id is base 62 either way.
    return pattern.match(uri).hasMatch();
}

Json SpotifyPrototypeTrack::toJson() const
{
    using MusicJsonFields::textOrNull;
    // Starts as an array, so a track without artists is written as [] and not as null.
    Json artistList = Json::array();
    for (const QString &artist : artists)
        artistList.push_back(artist);
    Json json = Json::object();
    json["id"] = textOrNull(id);
    json["uri"] = textOrNull(uri);
    json["name"] = name;
    json["artists"] = std::move(artistList);
    json["album"] = textOrNull(album);
    json["artworkUrl"] = textOrNull(artworkUrl);
    json["durationMs"] = durationMs ? Json(*durationMs) : Json(nullptr);
    json["explicit"] = explicitContent;
    json["spotifyUrl"] = textOrNull(spotifyUrl);
    return json;
}

SpotifyPrototypeTrack SpotifyPrototypeTrack::fromJson(const Json &json)
{
    using MusicJsonFields::strictText;
    SpotifyPrototypeTrack track;
    track.id = strictText(json, "id");
    track.uri = strictText(json, "uri");
    // Only a missing or null name falls back to the default; an empty text is kept as it is.
    track.name = strictText(json, "name").value_or(track.name);
    const auto artists = json.find("artists");
    if (artists != json.end() && artists->is_array()) {
        for (const Json &artist : *artists) {
            // The test guards get_ref(), which throws when the element is no string. From ["A", 3,
            // "B"] the artists become "A" and "B".
            if (artist.is_string())
                track.artists.append(fromJsonString(artist.get_ref<const std::string &>()));
        }
    }
    track.album = strictText(json, "album");
    track.artworkUrl = strictText(json, "artworkUrl");
    const auto duration = json.find("durationMs");
    if (duration != json.end() && duration->is_number()) {
        // Rounded to whole milliseconds; a number no integer can hold is no duration.
        track.durationMs = checkedInteger(std::round(duration->get<double>()), std::numeric_limits<qint64>::min(),
                                          std::numeric_limits<qint64>::max(), OutOfRange::refuse);
    }
    track.explicitContent = MusicJsonFields::isExactlyTrue(json, "explicit");
    track.spotifyUrl = strictText(json, "spotifyUrl");
    return track;
}
