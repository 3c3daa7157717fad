/*
 * Talks to the product API's Twitch endpoints and turns the JSON replies into domain objects. A
 * call builds a request, sends it through the shared client, rejects a non-success status,
 * requires a JSON object and hands it to the matching parser. Both kinds of rejection surface as
 * TwitchApiException, so callers get either a parsed result or an exception. Starting a link sends
 * its request directly, because one status needs its own message there.
 */
#include "features/twitch/data/twitch_api.h"

#include "core/platform/domain/platform_link_refusal.h"
#include "core/platform/domain/platform_media_url_resolver.h"

namespace {

// Leaves the verb at the request's default; unlink() starts from this and overrides it.
ProductApiRequest get(QString path)
{
    ProductApiRequest request;
    request.path = std::move(path);
    return request;
}

// Without a body argument jsonBody stays empty, as when a link is started.
ProductApiRequest post(QString path, std::optional<Json> body = std::nullopt)
{
    ProductApiRequest request;
    request.verb = "POST";
    request.path = std::move(path);
    request.jsonBody = std::move(body);
    return request;
}

} // namespace

// The resolver is kept as a plain pointer and must outlive this object. It may be null, in which
// case avatar addresses pass through unchanged.
TwitchApi::TwitchApi(const QString &apiBaseUrl, AccessTokenProvider accessToken,
                     const PlatformMediaUrlResolver *mediaUrlResolver)
    : _client(apiBaseUrl, std::move(accessToken)), _mediaUrlResolver(mediaUrlResolver)
{
}

TwitchApi::~TwitchApi() = default;

// The message found in the error body wins. Without one, a 503 reads "Twitch request failed
// (503)." The status code travels with the exception either way.
TwitchApiException TwitchApi::exceptionFrom(const HttpResponse &response)
{
    const QString fallback = QStringLiteral("Twitch request failed (%1).").arg(response.statusCode);
    return TwitchApiException(ProductApiClient::errorBodyMessage(response.body).value_or(fallback), response.statusCode);
}

// A response that comes back from here has a success status, so callers need not check it again.
QCoro::Task<HttpResponse> TwitchApi::authorized(ProductApiRequest request)
{
    HttpResponse response = co_await _client.send(std::move(request));
    if (!response.isSuccess())
        throw exceptionFrom(response);
    co_return response;
}

// An array, a bare string or null is refused even with a success status, which lets callers use
// find() on the result as on an object.
QCoro::Task<Json> TwitchApi::jsonObject(ProductApiRequest request)
{
    const HttpResponse response = co_await authorized(std::move(request));
    Json json = ProductApiClient::jsonBody(response.body);
    if (!json.is_object())
        throw TwitchApiException(QStringLiteral("Lumora API returned invalid JSON."));
    co_return json;
}

// Works on its own copy of the object. A missing, non-string or blank avatar is left for the
// parser as it came; trimming serves only the blank test, and the resolver gets the address
// untrimmed.
Json TwitchApi::withResolvedAvatar(Json object) const
{
    const auto avatar = object.find("avatarUrl");
    if (_mediaUrlResolver && avatar != object.end() && avatar->is_string()) {
        const QString address = fromJsonString(avatar->get_ref<const std::string &>());
        if (!address.trimmed().isEmpty())
            *avatar = toJsonString(_mediaUrlResolver->resolve(address));
    }
    return object;
}

QCoro::Task<TwitchLinkState> TwitchApi::status()
{
    ProductApiRequest request = get(QStringLiteral("platforms/twitch/status"));
    const Json json = co_await jsonObject(std::move(request));
    co_return TwitchLinkState::fromJson(withResolvedAvatar(json));
}

QCoro::Task<TwitchStreamState> TwitchApi::streamState()
{
    ProductApiRequest request = get(QStringLiteral("platforms/twitch/stream"));
    const Json json = co_await jsonObject(std::move(request));
    co_return TwitchStreamState::fromJson(json);
}

// An id such as "a/b" is sent as "a%2Fb", so the slash does not split the path. The avatar is
// resolved before parsing, as in status().
QCoro::Task<TwitchUserProfile> TwitchApi::userProfile(QString userId)
{
    // The id comes from a platform payload: one encoded path segment, so it
    // can never reach another path of the API.
    ProductApiRequest request =
        get(QStringLiteral("platforms/twitch/users/") + QString::fromLatin1(QUrl::toPercentEncoding(userId)));
    const Json json = co_await jsonObject(std::move(request));
    co_return TwitchUserProfile::fromJson(withResolvedAvatar(json));
}

QCoro::Task<QList<TwitchBadgeArtwork>> TwitchApi::chatBadges()
{
    ProductApiRequest request = get(QStringLiteral("platforms/twitch/chat/badges"));
    const Json json = co_await jsonObject(std::move(request));
    QList<TwitchBadgeArtwork> badges;
    const auto list = json.find("badges");
    // A reply without a badge array gives an empty list, not an exception.
    if (list == json.end() || !list->is_array())
        co_return badges;
    for (const Json &item : *list) {
        if (!item.is_object())
            continue;
        const auto setId = item.find("setId");
        const auto versionId = item.find("versionId");
        const auto imageUrl = item.find("imageUrl");
        // One malformed entry is skipped and the rest of the list still counts. Each end() test
        // must come before its is_string(), since the end iterator may not be dereferenced.
        if (setId == item.end() || !setId->is_string() || versionId == item.end() || !versionId->is_string()
            || imageUrl == item.end() || !imageUrl->is_string())
            continue;
        badges.append(TwitchBadgeArtwork{fromJsonString(setId->get_ref<const std::string &>()),
                                         fromJsonString(versionId->get_ref<const std::string &>()),
                                         fromJsonString(imageUrl->get_ref<const std::string &>())});
    }
    co_return badges;
}

// Returns the address at which the streamer authorizes the link; opening it is left to the caller.
QCoro::Task<QUrl> TwitchApi::beginLink()
{
    ProductApiRequest request = post(QStringLiteral("platforms/twitch/oauth/start"));
    const HttpResponse response = co_await _client.send(std::move(request));
    // Tested before the general failure check, which would otherwise report a 404 with the
    // server's message or the numbered fallback instead of the text that linking is not offered.
    if (response.statusCode == 404)
        throw TwitchApiException(platformLinkNotOfferedText(StreamPlatform::twitch), response.statusCode);
    if (!response.isSuccess())
        throw exceptionFrom(response);
    const Json json = ProductApiClient::jsonBody(response.body);
    if (!json.is_object())
        throw TwitchApiException(QStringLiteral("Lumora API returned invalid JSON."));
    const auto address = json.find("authorizationUrl");
    // The type is checked before get_ref, which throws a JSON library error on anything but a
    // string.
    if (address != json.end() && address->is_string() && !address->get_ref<const std::string &>().empty()) {
        const QUrl url(fromJsonString(address->get_ref<const std::string &>()), QUrl::StrictMode);
        // A relative address such as "/oauth" parses as valid but has no scheme to open, so it
        // falls through to the exception below, like a missing or empty one.
        if (url.isValid() && !url.isRelative())
            co_return url;
    }
    throw TwitchApiException(QStringLiteral("Lumora API did not return a Twitch authorization URL."));
}

QCoro::Task<void> TwitchApi::unlink()
{
    ProductApiRequest request = get(QStringLiteral("platforms/twitch/link"));
    request.verb = "DELETE";
    // Only the status matters: the body is not parsed, so an empty success reply is accepted.
    co_await authorized(std::move(request));
}

// Both attach steps share this. For session "abc" the body is {"sessionId":"abc"}. The parameters
// are taken by value so that they live in the coroutine while the request is in flight.
QCoro::Task<TwitchEventSubAttachReport> TwitchApi::attach(QString path, QString sessionId)
{
    ProductApiRequest request = post(std::move(path), Json{{"sessionId", sessionId}});
    const Json json = co_await jsonObject(std::move(request));
    co_return TwitchEventSubAttachReport::fromJson(json);
}

// Not a coroutine itself: it hands back the task of attach(), which already owns the path and the
// session id, so nothing refers to this function's locals after it returns.
QCoro::Task<TwitchEventSubAttachReport> TwitchApi::attachCriticalEventSub(QString sessionId)
{
    return attach(QStringLiteral("platforms/twitch/eventsub/attach/critical"), std::move(sessionId));
}

// Differs from the critical step only in the path; the body and the report have the same shape.
QCoro::Task<TwitchEventSubAttachReport> TwitchApi::attachRemainingEventSub(QString sessionId)
{
    return attach(QStringLiteral("platforms/twitch/eventsub/attach/remaining"), std::move(sessionId));
}
