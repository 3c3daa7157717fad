#pragma once

#include "core/common/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// A Spotify track as the product API returns it.
struct SpotifyPrototypeTrack {
    static constexpr const char *invalidRequestEntryMessage = "Invalid Spotify request history entry.";

    std::optional<QString> id;
    std::optional<QString> uri;
    QString name = QStringLiteral("Spotify track");
    QStringList artists;
    std::optional<QString> album;
    std::optional<QString> artworkUrl;
    std::optional<qint64> durationMs;
    bool explicitContent = false;
    std::optional<QString> spotifyUrl;

    // The artist names joined by ", ", or "Unknown artist" without any.
    QString artistText() const;
    // Whether the text is exactly a Spotify track URI: "spotify:track:"
    // (any case) and 22 base-62 characters. Only such a text is handed to
    // the desktop player.
    static bool isTrackUri(const QString &uri);

    // {"id", "uri", "name", "artists", "album", "artworkUrl", "durationMs",
    // "explicit", "spotifyUrl"}.
    Json toJson() const;
    // Text fields take text or null (another type throws FormatException);
    // "artists" keeps the text elements of an array; "durationMs" rounds a
    // number; "explicit" is true only for JSON true.
    static SpotifyPrototypeTrack fromJson(const Json &json);
};
