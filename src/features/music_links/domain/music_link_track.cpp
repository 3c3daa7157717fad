/*
 * Converts a resolved link between its stored JSON, the queue widget's track map and the in-memory
 * form, and merges in what the player learns later. Stored JSON and the widget map differ: the
 * first can be read back with fromJson, the second is written only, with derived fields such as
 * the provider label. Merging returns a copy, and hasSameMetadata compares just the fields a merge
 * can change.
 */
#include "features/music_links/domain/music_link_track.h"

#include "core/common/lumora_exception.h"
#include "features/music/domain/music_json_fields.h"

QString musicLinkProviderLabel(MusicLinkProvider provider)
{
    switch (provider) {
    case MusicLinkProvider::youtube:
        return QStringLiteral("YouTube");
    case MusicLinkProvider::vk:
        return QStringLiteral("VK Music");
    case MusicLinkProvider::yandex:
        return QStringLiteral("Yandex Music");
    }
    // Serves a value outside the enumerators, with the same fallback provider that fromJson uses.
    return QStringLiteral("YouTube");
}

Json MusicLinkTrack::toJson() const
{
    using MusicJsonFields::textOrNull;
    Json json = Json::object();
    json["provider"] = toName(provider);
    json["canonicalUrl"] = canonicalUrl;
    json["title"] = title;
    json["author"] = textOrNull(author);
    json["artworkUrl"] = textOrNull(artworkUrl);
    // An unknown duration is written as null, so it stays distinct from a duration of 0.
    json["durationMs"] = durationMs ? Json(*durationMs) : Json(nullptr);
    json["providerItemId"] = textOrNull(providerItemId);
    json["playerPath"] = textOrNull(playerPath);
    json["requiresInteraction"] = requiresInteraction;
    return json;
}

MusicLinkTrack MusicLinkTrack::fromJson(const Json &json)
{
    using MusicJsonFields::strictText;
    MusicLinkTrack track;
    const std::optional<QString> provider = strictText(json, "provider");
    // Two cases end in youtube: no provider at all, and a name that matches none of the known
    // ones.
    track.provider = provider ? fromName<MusicLinkProvider>(*provider).value_or(MusicLinkProvider::youtube)
                              : MusicLinkProvider::youtube;
    track.canonicalUrl = strictText(json, "canonicalUrl").value_or(QString());
    // The fallback is the title the new track already holds, so the default text is written only
    // in the struct.
    track.title = strictText(json, "title").value_or(track.title);
    track.author = strictText(json, "author");
    track.artworkUrl = strictText(json, "artworkUrl");
    track.durationMs = MusicJsonFields::strictTruncatedInteger(json, "durationMs");
    track.providerItemId = strictText(json, "providerItemId");
    track.playerPath = strictText(json, "playerPath");
    track.requiresInteraction = MusicJsonFields::isExactlyTrue(json, "requiresInteraction");
    return track;
}

Json MusicLinkTrack::toWidgetTrackJson() const
{
    // A missing or blank author gives an empty artists array, never an array with an empty name.
    const QString trimmedAuthor = author.value_or(QString()).trimmed();
    Json artists = Json::array();
    if (!trimmedAuthor.isEmpty())
        artists.push_back(trimmedAuthor);
    const QString label = musicLinkProviderLabel(provider);
    Json json = Json::object();
    // The address stands in only when the item id is unset; an id that is present but empty is
    // used as it is.
    json["id"] = providerItemId.value_or(canonicalUrl);
    json["uri"] = canonicalUrl;
    json["name"] = title;
    json["artists"] = std::move(artists);
    json["album"] = label;
    json["artworkUrl"] = MusicJsonFields::textOrNull(artworkUrl);
    json["durationMs"] = durationMs ? Json(*durationMs) : Json(nullptr);
    json["explicit"] = false;
    json["spotifyUrl"] = nullptr;
    json["provider"] = toName(provider);
    json["providerLabel"] = label;
    json["sourceUrl"] = canonicalUrl;
    return json;
}

// Starts from a full copy and overwrites only what is given. With title "Music link", a new title
// "  Song " gives "Song", while "   " leaves "Music link".
MusicLinkTrack MusicLinkTrack::withMetadata(std::optional<qint64> newDurationMs, const std::optional<QString> &newTitle,
                                            const std::optional<QString> &newAuthor,
                                            const std::optional<QString> &newArtworkUrl) const
{
    // Makes missing and blank the same case, so blank text from a player cannot erase a known
    // value.
    const auto given = [](const std::optional<QString> &value) -> std::optional<QString> {
        if (!value)
            return std::nullopt;
        QString trimmed = value->trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(std::move(trimmed));
    };
    MusicLinkTrack track = *this;
    if (const auto givenTitle = given(newTitle))
        track.title = *givenTitle;
    if (const auto givenAuthor = given(newAuthor))
        track.author = givenAuthor;
    if (const auto artwork = given(newArtworkUrl))
        track.artworkUrl = artwork;
    // Only presence is tested here: a given 0 replaces the current duration.
    if (newDurationMs)
        track.durationMs = newDurationMs;
    return track;
}

// Covers exactly the four fields withMetadata can change, so comparing before and after shows
// whether the merge had an effect. An unset author differs from an empty one.
bool MusicLinkTrack::hasSameMetadata(const MusicLinkTrack &other) const
{
    return title == other.title && author == other.author && artworkUrl == other.artworkUrl
        && durationMs == other.durationMs;
}
