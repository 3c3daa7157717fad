/*
 * Turns posted music links into tracks, and tracks into addresses that can be played. A link the
 * Yandex Music client supports is resolved through that client, any other through a POST to the
 * product API; playback addresses for Yandex Music tracks come from a separately set stream
 * source. The account calls share the same client, which requireYandexClient() checks for. Both
 * the client and the source are optional borrowed pointers, so their absence is handled at the
 * time of each call.
 */
#include "features/music_links/data/music_link_api.h"

#include "features/music_links/data/yandex_music_stream_source.h"

#include "core/common/cancellation_token.h"
#include "core/common/first_of.h"
#include "features/music_links/domain/vk_music_track_locator.h"
#include "features/yandex_music/data/yandex_music_client.h"
#include "features/yandex_music/domain/yandex_music_api_exception.h"

namespace {

// A text "message" counts trimmed; a list of messages joined by line breaks.
MusicLinkApiException refusedAnswer(const HttpResponse &response)
{
    QString message = QStringLiteral("Music Link request failed (%1).").arg(response.statusCode);
    if (const std::optional<QString> own = ProductApiClient::errorBodyMessage(response.body)) {
        const Json json = parseJson(response.body);
        message = json["message"].is_string() ? own->trimmed() : *own;
    }
    return MusicLinkApiException(message, response.statusCode);
}

// The Yandex Music client's error as this client's: the same message and status.
MusicLinkApiException fromYandex(const YandexMusicApiException &error)
{
    return MusicLinkApiException(error.message(), error.statusCode());
}

} // namespace

MusicLinkApi::MusicLinkApi(AccessTokenProvider accessToken, const QString &apiBaseUrl, Clock &clock)
    : _client(apiBaseUrl, std::move(accessToken)), _clock(clock)
{
}

QCoro::Task<MusicLinkTrack> MusicLinkApi::resolve(QString url)
{
    // Tested first, so a supported link never reaches the product API; without a client, such a
    // link is posted like any other.
    if (_yandexClient && _yandexClient->supportsUrl(url))
        co_return co_await resolveYandex(std::move(url));
    ProductApiRequest post;
    post.verb = "POST";
    post.path = QString::fromLatin1(resolvePath);
    Json body = Json::object();
    body["url"] = url;
    post.jsonBody = std::move(body);
    // The callback captures the clock itself and not this object, so it depends only on the clock
    // staying alive.
    Clock &clock = _clock;
    // Wraps each exchange separately, so a repeated attempt starts with its full time limit
    // instead of what the first one left over.
    post.eachAttempt = [&clock](QCoro::Task<HttpResponse> exchange) {
        return firstOf<HttpResponse>(std::move(exchange), CancellationToken(), clock,
                                     std::chrono::duration_cast<Clock::Duration>(attemptTimeout), [] {
                                         return std::make_exception_ptr(MusicLinkApiException(
                                             QStringLiteral("Music Link request timed out. Please try again.")));
                                     });
    };
    const HttpResponse response = co_await _client.send(std::move(post));
    // Checked before parsing, so a refused answer is reported with its status and not as invalid
    // track JSON.
    if (!response.isSuccess())
        throw refusedAnswer(response);
    const Json json = parseJson(response.body);
    if (!json.is_object())
        throw MusicLinkApiException(QStringLiteral("Lumora API returned invalid music-link JSON."));
    MusicLinkTrack track = MusicLinkTrack::fromJson(json);
    if (track.provider == MusicLinkProvider::vk) {
        // The link is judged as posted, not by the answer's canonical URL. When it names an exact
        // audio id, that id replaces the resolver's choice and the player path is dropped, since
        // it came with the resolver's answer. Title, author and the other fields stay as answered.
        if (const std::optional<QString> exact = VkMusicTrackLocator::exactAudioId(url)) {
            track.canonicalUrl = url.trimmed();
            track.providerItemId = *exact;
            track.playerPath = std::nullopt;
        }
    }
    co_return track;
}

QCoro::Task<QString> MusicLinkApi::resolvePlaybackUrl(MusicLinkTrack track)
{
    if (track.provider != MusicLinkProvider::yandex)
        co_return track.canonicalUrl;
    // A missing id and one made only of spaces are refused alike, before the stream source is
    // asked.
    if (track.providerItemId.value_or(QString()).trimmed().isEmpty())
        throw MusicLinkApiException(QStringLiteral("Yandex Music track is missing its provider id."));
    if (!_yandex)
        throw MusicLinkApiException(QStringLiteral("Yandex Music playback needs a connected Yandex Music account."));
    // Kept in a local so that the token test after the wait asks the same source that gave the
    // address, even if the member was changed meanwhile.
    YandexMusicStreamSource *source = _yandex;
    YandexMusicStreamSource::PlaybackSource playback;
    try {
        playback = co_await source->playbackSource(track.providerItemId->trimmed());
    } catch (const YandexMusicApiException &error) {
        throw fromYandex(error);
    }
    // A preview is refused only when a token is present; without one, the preview's address is
    // returned and plays as it is.
    if (playback.preview && source->hasToken())
        throw MusicLinkApiException(QStringLiteral(
            "Yandex Music returned only a preview for the connected account. Check that Yandex Plus/full playback "
            "is available for this account and track."));
    co_return QString(playback.streamUrl);
}

// --- Yandex Music -------------------------------------------------------------------

YandexMusicClient &MusicLinkApi::requireYandexClient() const
{
    if (!_yandexClient)
        throw MusicLinkApiException(QStringLiteral("Yandex Music is not available."));
    return *_yandexClient;
}

QCoro::Task<MusicLinkTrack> MusicLinkApi::resolveYandex(QString url)
{
    YandexMusicClient &client = requireYandexClient();
    // Declared outside the try block because the fields are read after it; only the client call
    // needs its errors translated.
    std::optional<YandexMusicTrack> found;
    try {
        found = co_await client.resolveTrackUrl(std::move(url));
    } catch (const YandexMusicApiException &error) {
        throw fromYandex(error);
    }
    MusicLinkTrack track;
    track.provider = MusicLinkProvider::yandex;
    track.canonicalUrl = found->canonicalUrl(client.endpoints().siteAddress());
    track.title = found->title();
    // Artists "A" and "B" give the author "A, B"; with no artists the author keeps its default
    // instead of becoming an empty text.
    if (!found->artists().isEmpty())
        track.author = found->artists().join(QStringLiteral(", "));
    track.artworkUrl = found->artworkUrl();
    track.durationMs = found->durationMs();
    track.providerItemId = found->trackId();
    track.playerPath = std::nullopt;
    track.requiresInteraction = false;
    co_return track;
}

// Only YandexMusicApiException is translated; other exceptions pass through unchanged.
QCoro::Task<YandexMusicAccountStatus> MusicLinkApi::yandexAccountStatus()
{
    YandexMusicClient &client = requireYandexClient();
    try {
        co_return co_await client.getAccountStatus();
    } catch (const YandexMusicApiException &error) {
        throw fromYandex(error);
    }
}

QCoro::Task<std::optional<YandexMusicAuthSession>> MusicLinkApi::yandexAuthSession()
{
    co_return co_await requireYandexClient().session();
}

// A missing client is an ordinary "no" here, so callers can ask without handling an exception.
QCoro::Task<bool> MusicLinkApi::hasYandexToken()
{
    if (!_yandexClient)
        co_return false;
    co_return co_await _yandexClient->hasToken();
}

QCoro::Task<void> MusicLinkApi::clearYandexToken() { co_await requireYandexClient().clearToken(); }

QCoro::Task<YandexMusicAuthSession> MusicLinkApi::acceptYandexOAuthToken(YandexMusicOAuthToken token)
{
    YandexMusicClient &client = requireYandexClient();
    try {
        co_return co_await client.acceptOAuthToken(std::move(token));
    } catch (const YandexMusicApiException &error) {
        throw fromYandex(error);
    }
}

QCoro::Task<YandexMusicDeviceCode> MusicLinkApi::requestYandexDeviceCode()
{
    co_return co_await requireYandexClient().requestDeviceCode();
}

// An empty result is passed on as it is, so the caller decides whether to poll again.
QCoro::Task<std::optional<YandexMusicOAuthToken>> MusicLinkApi::pollYandexDeviceToken(QString deviceCode)
{
    co_return co_await requireYandexClient().pollDeviceToken(std::move(deviceCode));
}
