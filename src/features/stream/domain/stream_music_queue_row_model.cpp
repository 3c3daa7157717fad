/*
 * Turns loosely typed request maps into what a music queue row displays and into the addresses it
 * can open. Values are read through the musicState helpers, so a missing or mistyped one falls to
 * the next source or to an empty field instead of failing. of() fills the model with a status key,
 * the caller translates that key, and subtitle() joins the parts. The remaining functions each
 * work from the maps they are given and keep no state.
 */
#include "features/stream/domain/stream_music_queue_row_model.h"

#include "features/stream/domain/stream_music_queue_state.h"

StreamMusicQueueRowModel StreamMusicQueueRowModel::of(const Json &request, bool nowPlaying, bool playbackPaused)
{
    const Json track = musicStateMap(request, "track");
    StreamMusicQueueRowModel model;
    model.title = musicStateText(track, "name");
    if (model.title && model.title->isEmpty())
        model.title.reset();
    model.provider = musicStateText(request, "provider");
    // The track is asked only when the request has no provider value; an empty string counts as
    // present and stops this fallback.
    if (!model.provider)
        model.provider = musicStateText(track, "provider");
    const std::optional<QString> label = musicStateText(track, "providerLabel");
    model.providerLabel = label && !label->isEmpty() ? *label : streamMusicProviderLabel(model.provider);

    const std::optional<QString> status = musicStateText(request, "status");
    if (nowPlaying) {
        // Waiting and starting win over a paused player, so a request that is still starting says
        // so even while playbackPaused is set.
        if (status == QStringLiteral("waitingForDevice"))
            model.statusKey = QStringLiteral("ui.waitingForSpotifyDevice_413274");
        else if (status == QStringLiteral("starting"))
            model.statusKey = QStringLiteral("ui.starting_e5f580");
        else if (playbackPaused || status == QStringLiteral("paused"))
            model.statusKey = QStringLiteral("ui.paused_c7dfb6");
    }
    // An absent status differs from all three texts, so a now-playing request without one counts
    // as playing unless playback is paused.
    model.playing = nowPlaying && !playbackPaused && status != QStringLiteral("waitingForDevice")
                    && status != QStringLiteral("starting") && status != QStringLiteral("paused");

    const auto artists = track.is_object() ? track.find("artists") : track.end();
    if (track.is_object() && artists != track.end() && artists->is_array()) {
        for (const Json &artist : *artists) {
            // The one-key map lets musicStateText convert a bare array element: the number 42
            // becomes "42", while null or a nested map is skipped.
            const std::optional<QString> text = musicStateText(Json{{"a", artist}}, "a");
            if (text && !text->isEmpty())
                model.artists.append(*text);
        }
    }
    const QString album = musicStateTrimmedText(track, "album");
    // Compared after the label is settled: an album "spotify" under the label "Spotify" stays
    // empty, so the subtitle does not repeat it.
    if (album.compare(model.providerLabel, Qt::CaseInsensitive) != 0)
        model.album = album;
    model.artworkUrl = musicStateText(track, "artworkUrl").value_or(QString());
    return model;
}

QString StreamMusicQueueRowModel::subtitle(const QString &translatedStatus) const
{
    QStringList parts;
    if (!artists.isEmpty())
        parts.append(artists.join(QStringLiteral(", ")));
    if (!album.isEmpty())
        parts.append(album);
    if (statusKey && !translatedStatus.isEmpty())
        parts.append(translatedStatus);
    return parts.join(QStringLiteral(" · "));
}

QString streamMusicProviderLabel(const std::optional<QString> &provider)
{
    if (provider == QStringLiteral("youtube"))
        return QStringLiteral("YouTube");
    if (provider == QStringLiteral("vk"))
        return QStringLiteral("VK Music");
    if (provider == QStringLiteral("yandex"))
        return QStringLiteral("Yandex Music");
    return QStringLiteral("Spotify");
}

std::optional<PlatformUser> streamMusicRequester(const Json &request)
{
    const Json requester = musicStateMap(request, "requester");
    const QString platformName = musicStateTrimmedText(requester, "platform");
    const QString userKey = musicStateTrimmedText(requester, "userKey");
    const QString displayName = musicStateTrimmedText(requester, "displayName");
    if (platformName.isEmpty() || userKey.isEmpty() || displayName.isEmpty())
        return std::nullopt;
    const std::optional<StreamPlatform> platform = fromName<StreamPlatform>(platformName);
    // The name must match toName() exactly, whatever spellings fromName() takes, because the user
    // key's prefix is built from this same text.
    if (!platform || toName(*platform) != platformName)
        return std::nullopt;
    const QString prefix = platformName + QLatin1Char(':');
    // At least one character must follow the colon. Only the part after it becomes the user's id,
    // so "<platform>:42" passes on "42".
    if (!userKey.startsWith(prefix) || userKey.size() <= prefix.size())
        return std::nullopt;
    const std::optional<QString> avatar = musicStateText(requester, "avatarUrl");
    return PlatformUser(*platform, userKey.mid(prefix.size()), displayName, avatar, {PlatformUserRole::viewer});
}

namespace {

std::optional<QUrl> streamMusicWebAddress(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Validity alone is not enough, since "spotify:track:1" is a valid URL too; the scheme and
    // host checks are what limit the result to web addresses.
    if ((scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QUrl> streamMusicExternalUri(const Json &track, const std::optional<QString> &provider)
{
    // The order of the keys is their precedence. A "uri" holding a "spotify:" link fails the web
    // check here and is read again below.
    for (const char *key : {"sourceUrl", "spotifyUrl", "externalUrl", "uri"}) {
        if (auto url = streamMusicWebAddress(musicStateTrimmedText(track, key)))
            return url;
    }
    if (provider != QStringLiteral("spotify"))
        return std::nullopt;
    QString id = musicStateTrimmedText(track, "id");
    const QString uri = musicStateTrimmedText(track, "uri");
    const QString trackPrefix = QStringLiteral("spotify:track:");
    // The track's own id comes first; without one, "spotify:track:abc" gives "abc". Links of
    // another kind, such as albums, leave the id empty and yield no page.
    if (id.isEmpty() && uri.startsWith(trackPrefix))
        id = uri.mid(trackPrefix.size()).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    QUrl page;
    page.setScheme(QStringLiteral("https"));
    page.setHost(QString::fromLatin1(streamSpotifyWebHost));
    // One path segment: an id cannot reach another page of the player.
    page.setPath(QStringLiteral("/track/") + QString::fromUtf8(QUrl::toPercentEncoding(id)), QUrl::TolerantMode);
    return page;
}

QList<QUrl> streamSpotifyLaunchCandidates(const Json &nowPlaying)
{
    QList<QUrl> candidates;
    const QString uri = musicStateTrimmedText(musicStateMap(nowPlaying, "track"), "uri");
    if (!uri.isEmpty()) {
        const QUrl url(uri, QUrl::TolerantMode);
        if (url.isValid() && url.scheme().compare(QStringLiteral("spotify"), Qt::CaseInsensitive) == 0)
            candidates.append(url);
    }
    // Added whatever the track holds, so the list has at least this entry, and it stays last
    // because the candidates are tried in order.
    candidates.append(QUrl(QStringLiteral("spotify:")));
    return candidates;
}
