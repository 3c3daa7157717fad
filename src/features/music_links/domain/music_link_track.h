#pragma once

#include "core/common/enum_names.h"
#include "core/common/json.h"

#include <QString>

#include <optional>

// The services whose links can be requested.
enum class MusicLinkProvider { youtube, vk, yandex };

template <>
struct EnumNames<MusicLinkProvider> {
    static constexpr std::array<std::string_view, 3> names{"youtube", "vk", "yandex"};
};

// "YouTube", "VK Music" or "Yandex Music".
QString musicLinkProviderLabel(MusicLinkProvider provider);

// A resolved music link.
struct MusicLinkTrack {
    static constexpr const char *invalidRequestEntryMessage = "Invalid Music Link request history entry.";

    MusicLinkProvider provider = MusicLinkProvider::youtube;
    QString canonicalUrl;
    QString title = QStringLiteral("Music link");
    std::optional<QString> author;
    std::optional<QString> artworkUrl;
    std::optional<qint64> durationMs;
    std::optional<QString> providerItemId;
    std::optional<QString> playerPath;
    bool requiresInteraction = false;

    // The nine fields under their own names, nulls written as null.
    Json toJson() const;
    // An unknown provider reads as youtube, a missing URL as "", a missing
    // title as "Music link"; a text field of another JSON type, or a
    // duration that is not a number, throws FormatException.
    static MusicLinkTrack fromJson(const Json &json);
    // The track map of the music queue widget state: "id" (the item id, else
    // the URL), "uri", "name", "artists" (the trimmed author, or empty),
    // "album" (the provider label), "artworkUrl", "durationMs", "explicit"
    // false, "spotifyUrl" null, "provider", "providerLabel", "sourceUrl".
    Json toWidgetTrackJson() const;
    // The track with what the player learned: each text is trimmed, and one
    // that is missing or blank keeps the current value, as does a missing
    // duration. Provider, address, item id, player path and the interaction
    // flag are always kept.
    MusicLinkTrack withMetadata(std::optional<qint64> newDurationMs, const std::optional<QString> &newTitle,
                                const std::optional<QString> &newAuthor,
                                const std::optional<QString> &newArtworkUrl) const;
    // Whether title, author, artwork address and duration are the same.
    bool hasSameMetadata(const MusicLinkTrack &other) const;
};
