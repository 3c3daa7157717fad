/*
 * Turns each Spotify operation into a request to the product API and its JSON answer into a domain
 * value. Operations that need an answer go through jsonObject(), which builds on authorized();
 * pause, volume and unlink call authorized() directly and ignore the body. authorized() adds the
 * time limit and turns a refusal into an exception, so code after it sees successful answers only.
 * Both share one counter of running calls.
 */
#include "features/music/data/spotify_prototype_api.h"

#include "core/common/cancellation_token.h"
#include "core/common/first_of.h"

#include <QUrlQuery>

#include <cmath>

namespace {

ProductApiRequest spotifyRequest(const char *verb, const char *path)
{
    ProductApiRequest request;
    request.verb = verb;
    request.path = QString::fromLatin1(path);
    return request;
}

// The service's message when its body carries one; a short plain-text body
// as it is; else the status.
SpotifyPrototypeApiException refusedAnswer(const HttpResponse &response)
{
    QString message = QStringLiteral("Spotify request failed (%1).").arg(response.statusCode);
    // A message from the service wins. Otherwise a body "Bad gateway" is shown as it is, while
    // JSON without a message, an empty body or an HTML page of 2000 characters leaves the text
    // with the status, such as "Spotify request failed (502).".
    if (const std::optional<QString> own = ProductApiClient::errorBodyMessage(response.body)) {
        message = *own;
    } else {
        bool isJson = true;
        try {
            (void)parseJson(response.body);
        } catch (const FormatException &) {
            isJson = false;
        }
        const QString text = response.bodyText().trimmed();
        if (!isJson && !text.isEmpty() && response.bodyText().trimmed().size() < 400)
            message = text;
    }
    return SpotifyPrototypeApiException(message, response.statusCode);
}

// Counts one call for callsInFlight() while its frame lives.
struct InFlight {
    // Holding the shared pointer keeps the counter valid for the destructor even if the API object
    // is gone by then. Copying is deleted because a copy would count down without having counted
    // up.
    explicit InFlight(std::shared_ptr<int> shared) : counter(std::move(shared)) { ++*counter; }
    ~InFlight() { --*counter; }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;
    std::shared_ptr<int> counter;
};

} // namespace

SpotifyPrototypeApi::SpotifyPrototypeApi(AccessTokenProvider accessToken, const QString &apiBaseUrl, Clock &clock)
    : _client(apiBaseUrl, std::move(accessToken)), _clock(clock)
{
}

int SpotifyPrototypeApi::volumePercent(double volume)
{
    // The finite check must come first: clamp passes NaN through, and converting NaN to int is
    // undefined. As examples, 0.125 gives 12.5 and so 13, and 1.7 is clamped to 100.
    const double v = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    return int(std::round(v * 100.0)); // std::round rounds halves away from zero
}

QCoro::Task<HttpResponse> SpotifyPrototypeApi::authorized(ProductApiRequest request)
{
    const InFlight counted(_inFlight);
    Clock &clock = _clock;
    // The limit wraps each exchange and not the whole call, so a repeat after HTTP 401 gets a
    // fresh 15 seconds and two attempts may take up to 30, plus the token refresh. The lambda
    // refers to the clock itself and not to this object, so the clock must outlive the request.
    request.eachAttempt = [&clock](QCoro::Task<HttpResponse> exchange) {
        return firstOf<HttpResponse>(std::move(exchange), CancellationToken(), clock,
                                     std::chrono::duration_cast<Clock::Duration>(attemptTimeout), [] {
                                         return std::make_exception_ptr(SpotifyPrototypeApiException(
                                             QStringLiteral("Spotify request timed out. Please try again.")));
                                     });
    };
    HttpResponse response = co_await _client.send(std::move(request));
    if (!response.isSuccess())
        throw refusedAnswer(response);
    co_return response;
}

QCoro::Task<Json> SpotifyPrototypeApi::jsonObject(ProductApiRequest request)
{
    // Counted here as well as in authorized(), so one JSON call shows as 2 while its request runs.
    // The count stays above zero until the body has been checked; only zero or not zero is
    // meaningful, not the number of calls.
    const InFlight counted(_inFlight);
    const HttpResponse response = co_await authorized(std::move(request));
    Json json = ProductApiClient::jsonBody(response.body);
    // Valid JSON such as an array or null is refused here, so callers can use find() on the result
    // without checking its type.
    if (!json.is_object())
        throw SpotifyPrototypeApiException(QStringLiteral("Lumora API returned invalid Spotify JSON."));
    co_return json;
}

QCoro::Task<SpotifyPrototypeStatus> SpotifyPrototypeApi::status()
{
    const Json json = co_await jsonObject(spotifyRequest("GET", "platforms/spotify/status"));
    co_return SpotifyPrototypeStatus::fromJson(json);
}

QCoro::Task<SpotifyPlaybackState> SpotifyPrototypeApi::playback()
{
    const Json json = co_await jsonObject(spotifyRequest("GET", "platforms/spotify/playback"));
    co_return SpotifyPlaybackState::fromJson(json);
}

QCoro::Task<SpotifyPrototypeDevice> SpotifyPrototypeApi::playTrack(SpotifyPrototypeTrack track)
{
    // A missing URI and an empty one are treated alike and fail before a request is sent. The
    // dereference of track.uri below relies on this check.
    if (track.uri.value_or(QString()).isEmpty())
        throw SpotifyPrototypeApiException(QStringLiteral("Spotify track URI is missing."));
    ProductApiRequest request = spotifyRequest("POST", "platforms/spotify/play");
    Json body = Json::object();
    body["uri"] = *track.uri;
    request.jsonBody = std::move(body);
    const Json json = co_await jsonObject(std::move(request));
    // A successful status alone is not enough: without a device object the call fails, even though
    // the service may already have started playback.
    const auto device = json.find("device");
    if (device == json.end() || !device->is_object())
        throw SpotifyPrototypeApiException(QStringLiteral("Spotify playback device was not returned."));
    co_return SpotifyPrototypeDevice::fromJson(*device);
}

QCoro::Task<void> SpotifyPrototypeApi::pause()
{
    co_await authorized(spotifyRequest("POST", "platforms/spotify/pause"));
}

QCoro::Task<void> SpotifyPrototypeApi::setVolume(double volume)
{
    ProductApiRequest request = spotifyRequest("POST", "platforms/spotify/volume");
    Json body = Json::object();
    body["volumePercent"] = volumePercent(volume);
    request.jsonBody = std::move(body);
    co_await authorized(std::move(request));
}

QCoro::Task<SpotifyPrototypeTrack> SpotifyPrototypeApi::search(QString query)
{
    ProductApiRequest request = spotifyRequest("GET", "platforms/spotify/search");
    // QUrlQuery expects encoded values and leaves a "+" alone, which servers commonly read as a
    // space. Encoding first turns "a+b&c" into "a%2Bb%26c", so the text arrives as one unchanged
    // value.
    request.query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(query)));
    const Json json = co_await jsonObject(std::move(request));
    const auto track = json.find("track");
    if (track == json.end() || !track->is_object())
        throw SpotifyPrototypeApiException(QStringLiteral("Lumora API returned invalid Spotify track data."));
    co_return SpotifyPrototypeTrack::fromJson(*track);
}

QCoro::Task<QUrl> SpotifyPrototypeApi::beginLink()
{
    const Json json = co_await jsonObject(spotifyRequest("POST", "platforms/spotify/oauth/start"));
    const auto address = json.find("authorizationUrl");
    if (address == json.end() || !address->is_string())
        throw SpotifyPrototypeApiException(QStringLiteral("Lumora API did not return a Spotify authorization URL."));
    const QString text = fromJsonString(address->get_ref<const std::string &>());
    // A blank address counts as missing, so the caller gets an error instead of an empty QUrl to
    // open.
    if (text.trimmed().isEmpty())
        throw SpotifyPrototypeApiException(QStringLiteral("Lumora API did not return a Spotify authorization URL."));
    co_return QUrl(text);
}

QCoro::Task<void> SpotifyPrototypeApi::unlink()
{
    co_await authorized(spotifyRequest("DELETE", "platforms/spotify/link"));
}

QCoro::Task<SpotifyPrototypePlayResult> SpotifyPrototypeApi::play(QString query)
{
    // Search and playback happen in this one request, so the caller needs no search() or
    // playTrack() before it.
    ProductApiRequest request = spotifyRequest("POST", "platforms/spotify/test/play");
    Json body = Json::object();
    body["query"] = query;
    request.jsonBody = std::move(body);
    const Json json = co_await jsonObject(std::move(request));
    co_return SpotifyPrototypePlayResult::fromJson(json);
}
