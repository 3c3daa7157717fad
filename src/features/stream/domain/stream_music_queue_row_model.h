#pragma once

#include "core/common/json.h"
#include "core/events/domain/platform_user.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What one request row of the music queue shows, read from its request map
// (the same shape for every provider). Pure; absent or mistyped values read
// as absent.
struct StreamMusicQueueRowModel {
    // The track's name; none shows the "music request" text.
    std::optional<QString> title;
    // The request's provider, else the track's.
    std::optional<QString> provider;
    // The track's provider label, else the one of the provider ("Spotify"
    // for any unknown one).
    QString providerLabel;
    // The localization key of the now-playing status, if any.
    std::optional<QString> statusKey;
    // Artists, album (unless it only repeats the provider label) and the
    // status text, each non-empty, in this order; the caller joins them
    // with " · " after translating the status.
    QStringList artists;
    QString album;
    // The now-playing row while it really plays: the wave badge shows.
    bool playing = false;
    QString artworkUrl;

    static StreamMusicQueueRowModel of(const Json &request, bool nowPlaying, bool playbackPaused);
    QString subtitle(const QString &translatedStatus) const;
};

// "YouTube", "VK Music", "Yandex Music", else "Spotify".
QString streamMusicProviderLabel(const std::optional<QString> &provider);

// The requester of a request as a viewer of a platform: platform, user key
// ("<platform>:<id>") and name must all be present and agree; otherwise none,
// and the chip shows only the name it was given.
std::optional<PlatformUser> streamMusicRequester(const Json &request);

// The address a row's "Open" entry opens: the first http(s) address with a
// host among "sourceUrl", "spotifyUrl", "externalUrl" and "uri", else for a
// Spotify track the web player's track page; none otherwise. Other schemes
// are never offered, so a request cannot make the desktop open a local file
// or another program.
std::optional<QUrl> streamMusicExternalUri(const Json &track, const std::optional<QString> &provider);

// The addresses tried in turn to bring up the Spotify desktop app for the
// now-playing request: the track's own "spotify:" link when it has one,
// then the bare "spotify:". Only the "spotify" scheme is ever tried.
QList<QUrl> streamSpotifyLaunchCandidates(const Json &nowPlaying);

// The Spotify web player's host of track pages.
inline constexpr const char *streamSpotifyWebHost = "open.spotify.com";
