// The local product service's music paths: the link resolver, the hosted
// link player page and the Spotify endpoints, and chat text posted on
// request. Kept apart from the sign-in and relay paths.

#include "support/local_product_service.h"

#include "core/common/json.h"
#include "support/fake_music_link_pages.h"
#include "support/fake_spotify_service.h"
#include "support/fake_youtube_api.h"

#include <QDateTime>
#include <QUrlQuery>

namespace {

// A YouTube link's video id, or empty for any other link.
QString youtubeVideoId(const QString &link)
{
    const QUrl url(link.trimmed());
    const QString host = url.host().toLower();
    if (host == u"youtu.be")
        return url.path().section(QLatin1Char('/'), 1, 1);
    // The whole host is compared, so other subdomains do not match. A link without `v`, such as
    // `/shorts/abc`, gives an empty id and is refused by resolveMusicLink().
    if (host == u"youtube.com" || host == u"www.youtube.com" || host == u"music.youtube.com" || host == u"m.youtube.com")
        return QUrlQuery(url).queryItemValue(QStringLiteral("v"));
    return {};
}

// Local tracks are short: they play out in a few seconds.
constexpr int localTrackSeconds = 6;

} // namespace

// Sends a page with one message at once, without waiting for feedChat()'s timer, and returns how
// many open streams got it. With no open stream the message is not kept for later and the result
// is 0.
int LocalProductService::postChatText(const QString &text, const QString &author)
{
    // A counter and id prefix of its own keep these messages apart from the generated ones, which
    // are numbered by `_chatSent`.
    ++_postedChat;
    const QString id = QStringLiteral("local-posted-%1").arg(_postedChat);
    // The channel id comes from the name without its spaces: `Ann  Lee` becomes `UClocal-AnnLee`,
    // so the same author keeps the same channel.
    const Json item = FakeYouTubeApi::textMessage(id, text, QStringLiteral("UClocal-") + author.simplified().remove(' '),
                                                  QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    Json page = FakeYouTubeApi::page({item}, QStringLiteral("local-posted-page-%1").arg(_postedChat));
    // The author's name as the chat shows it.
    for (Json &entry : page["items"]) {
        if (entry.contains("authorDetails") && entry["authorDetails"].is_object())
            entry["authorDetails"]["displayName"] = author;
    }
    const QByteArray bytes = dumpJsonBytes(page);
    int reached = 0;
    for (const QPointer<FakeEventStream> &stream : std::as_const(_chatStreams)) {
        if (!stream || !stream->isOpen())
            continue;
        // feedChat() uses the same `paged` property, so whichever of the two writes first to a
        // stream leaves out the comma and the joined pages stay one JSON array.
        const bool first = !stream->property("paged").toBool();
        stream->setProperty("paged", true);
        stream->sendRaw(first ? bytes : "," + bytes);
        ++reached;
    }
    return reached;
}

// No value means that the path is not a music path, and answer() goes on to its other handlers.
// Everything below `platforms/spotify/` is answered here, unknown endpoints with a 404.
std::optional<FakeResponse> LocalProductService::music(const RecordedRequest &request, const QString &api)
{
    if (request.method == "POST" && api == u"music/links/resolve")
        return resolveMusicLink(request);
    if (request.method == "GET" && request.path == QLatin1String(musicPlayerPath))
        return FakeResponse::text(200, FakeMusicLinkPages::youtubePlayerPage(), "text/html; charset=utf-8");
    const QString spotifyPrefix = QStringLiteral("platforms/spotify/");
    if (api.startsWith(spotifyPrefix))
        return spotify(request, api.mid(spotifyPrefix.size()));
    return std::nullopt;
}

FakeResponse LocalProductService::resolveMusicLink(const RecordedRequest &request)
{
    QString url;
    // A malformed body leaves `url` empty and so ends in the same 422 as a link to another site.
    try {
        const Json body = request.json();
        if (body.is_object() && body.contains("url") && body["url"].is_string())
            url = fromJsonString(body["url"]);
    } catch (const std::exception &) {
    }
    const QString id = youtubeVideoId(url);
    if (id.isEmpty())
        return FakeResponse::json(422, Json{{"message", "The local service resolves YouTube links only."}});
    Json track = Json::object();
    track["provider"] = "youtube";
    track["canonicalUrl"] = url.trimmed();
    track["title"] = QStringLiteral("Local song ") + id;
    track["author"] = "Local Channel";
    track["artworkUrl"] = nullptr;
    // Milliseconds here, but seconds in the player path's query below: 6000 and 6 for the same
    // track.
    track["durationMs"] = localTrackSeconds * 1000;
    track["providerItemId"] = id;
    // Relative to the API's base address, as the hosted player's path is.
    track["playerPath"] = QString::fromLatin1(musicPlayerPath).mid(QStringLiteral("/api/v1/").size())
                          + QStringLiteral("?mode=play&duration=%1").arg(localTrackSeconds);
    track["requiresInteraction"] = false;
    return FakeResponse::json(200, track);
}

// Works out the position at the moment of asking, so no timer has to move it. While nothing plays,
// the stored state is returned as it is.
Json LocalProductService::spotifyPlayback() const
{
    Json playback = _spotifyPlayback;
    if (!_spotifyPlayingSince || !playback.is_object() || !playback.contains("track"))
        return playback;
    const qint64 duration = localTrackSeconds * 1000;
    // The division turns the clock's microseconds into milliseconds: 2,500,000 since the start
    // gives 2500. After nine seconds the sum would be 9000, and the minimum holds it at 6000.
    const qint64 position = std::min(duration, _spotifyStartPositionMs + (_clock->now() - *_spotifyPlayingSince).count() / 1000);
    playback["progressMs"] = position;
    // At its end the track stops, as Spotify's player does with nothing queued.
    playback["playing"] = position < duration;
    return playback;
}

FakeResponse LocalProductService::spotify(const RecordedRequest &request, const QString &endpoint)
{
    // Both values are built once and shared by later requests, so `play` changes a copy of `found`
    // and a search keeps returning the original track.
    static const Json device = FakeSpotifyService::activeDevice(QStringLiteral("local-desk"));
    static const Json found = FakeSpotifyService::track(QStringLiteral("4uLU6hMCjMI75M1A2tKUQC"), localTrackSeconds * 1000);
    if (request.method == "GET" && endpoint == u"status")
        return FakeResponse::json(200, FakeSpotifyService::linkedStatus(Json::array({device})));
    if (request.method == "GET" && endpoint == u"playback")
        return FakeResponse::json(200, spotifyPlayback());
    if (request.method == "GET" && endpoint == u"search")
        return FakeResponse::json(200, Json{{"track", found}});
    if (request.method == "POST" && endpoint == u"play") {
        QString uri;
        try {
            const Json body = request.json();
            if (body.is_object() && body.contains("uri") && body["uri"].is_string())
                uri = fromJsonString(body["uri"]);
        } catch (const std::exception &) {
        }
        Json track = found;
        // For `spotify:track:abc` the text from section 2 on is `abc`. Only the uri and id change;
        // the other fields stay those of the built-in track.
        if (!uri.isEmpty()) {
            track["uri"] = uri;
            track["id"] = uri.section(QLatin1Char(':'), 2);
        }
        // These three fields belong together: spotifyPlayback() computes the position from all of
        // them, so they are set in one go.
        _spotifyPlayback = FakeSpotifyService::playbackOf(track, true, 0, device);
        _spotifyPlayingSince = _clock->now();
        _spotifyStartPositionMs = 0;
        return FakeResponse::json(200, Json{{"device", device}});
    }
    if (request.method == "POST" && endpoint == u"pause") {
        // The position has to be fixed before the start time is cleared. In the other order a
        // track paused after 2.5 seconds would report the stored 0 instead of 2500.
        _spotifyPlayback = spotifyPlayback();
        _spotifyPlayingSince.reset();
        // A pause before anything was played may find no playback object; it still succeeds.
        if (_spotifyPlayback.is_object() && _spotifyPlayback.contains("playing"))
            _spotifyPlayback["playing"] = false;
        return FakeResponse::empty(204);
    }
    // Accepted but not stored; the playback answer does not change.
    if (request.method == "POST" && endpoint == u"volume")
        return FakeResponse::empty(204);
    return FakeResponse::json(404, Json{{"message", "Not found"}});
}
