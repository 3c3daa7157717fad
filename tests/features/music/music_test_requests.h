/*
 * Builds Spotify and link requests for the tests in which the names, links and texts follow from
 * the id, so that a request can be recognised by any of them. Status and times are left to the
 * caller.
 */
#pragma once

#include "features/music_links/domain/music_link_request.h"
#include "features/music/domain/spotify_song_request.h"

// Sample requests for the music tests.
inline SpotifySongRequester musicTestRequester(const QString &name)
{
    // The key is lower case while the shown name keeps its capitals: "Viewer7" gets the key
    // "twitch:viewer7".
    return SpotifySongRequester{QStringLiteral("twitch:") + name.toLower(), name, StreamPlatform::twitch,
                                QStringLiteral("https://example.test/%1.png").arg(name)};
}

inline SpotifySongRequest spotifyTestRequest(const QString &id, SpotifySongRequestStatus status, qint64 requestedAtMicros,
                                             std::optional<UtcTime> endedAt = std::nullopt)
{
    SpotifyPrototypeTrack track;
    track.id = QStringLiteral("track-") + id;
    track.uri = QStringLiteral("spotify:track:track-") + id;
    track.name = QStringLiteral("Song ") + id;
    track.artists = {QStringLiteral("Artist ") + id};
    // 200000 ms is 3 min 20 s, well below the default limit of ten minutes per track.
    track.durationMs = 200000;
    return SpotifySongRequest(id, track, musicTestRequester(QStringLiteral("Viewer") + id), UtcTime::fromMicros(requestedAtMicros),
                              status, std::nullopt, std::nullopt, endedAt);
}

inline MusicLinkRequest linkTestRequest(const QString &id, SpotifySongRequestStatus status, qint64 requestedAtMicros,
                                        std::optional<UtcTime> endedAt = std::nullopt)
{
    MusicLinkTrack track;
    track.provider = MusicLinkProvider::vk;
    track.canonicalUrl = QStringLiteral("https://vk.example/audio") + id;
    track.title = QStringLiteral("Link ") + id;
    // The spaces around the author are intended: id "7" gives "  Band 7 ", a text that still needs
    // trimming.
    track.author = QStringLiteral("  Band ") + id + QStringLiteral(" ");
    return MusicLinkRequest(id, track, musicTestRequester(QStringLiteral("Fan") + id), UtcTime::fromMicros(requestedAtMicros),
                            status, std::nullopt, std::nullopt, endedAt);
}
