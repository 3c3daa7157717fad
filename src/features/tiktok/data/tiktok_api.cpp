/*
 * Wraps the TikTok endpoints of the backend: requests go out through the shared client, failed
 * responses become TikTokApiException, and JSON bodies become domain values. Calls pass through
 * authorized(), except beginLink(), which has to look at the status code itself. Both ticket calls
 * share one helper and differ only in their request.
 */
#include "features/tiktok/data/tiktok_api.h"

#include "core/platform/domain/platform_link_refusal.h"
#include "core/platform/domain/platform_media_url_resolver.h"

TikTokApi::TikTokApi(const QString &baseUrl, AccessTokenProvider accessToken,
                     const PlatformMediaUrlResolver *mediaUrlResolver)
    : _client(baseUrl, std::move(accessToken)), _mediaUrlResolver(mediaUrlResolver)
{
}

QCoro::Task<HttpResponse> TikTokApi::authorized(ProductApiRequest request)
{
    HttpResponse response = co_await _client.send(std::move(request));
    if (!response.isSuccess())
        throw exceptionFrom(response);
    co_return response;
}

// Picks the most specific text available. A message in a JSON body wins, and JSON without one
// keeps the default, such as "TikTok request failed (502)." A body that is not JSON is shown only
// if it is not blank and has fewer than 300 characters before trimming, so a long HTML page never
// becomes the message.
TikTokApiException TikTokApi::exceptionFrom(const HttpResponse &response)
{
    QString message = QStringLiteral("TikTok request failed (%1).").arg(response.statusCode);
    bool isJson = true;
    try {
        parseJson(response.body);
    } catch (const std::exception &) {
        isJson = false;
    }
    if (isJson) {
        if (const std::optional<QString> bodyMessage = ProductApiClient::errorBodyMessage(response.body))
            message = *bodyMessage;
    } else {
        const QString text = response.bodyText();
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty() && text.size() < 300)
            message = trimmed;
    }
    return TikTokApiException(message, response.statusCode);
}

Json TikTokApi::jsonMap(const QByteArray &body)
{
    Json json = ProductApiClient::jsonBody(body);
    // Callers look up values by key, which arrays and plain values do not support.
    if (!json.is_object())
        throw TikTokApiException(QStringLiteral("Lumora API returned invalid JSON."));
    return json;
}

QCoro::Task<TikTokLinkState> TikTokApi::status()
{
    ProductApiRequest request;
    request.path = QStringLiteral("platforms/tiktok/status");
    const HttpResponse response = co_await authorized(std::move(request));
    Json json = jsonMap(response.body);
    // On a mutable object this lookup adds a null entry for a missing key, so the string test
    // covers both missing and null avatars. Without a resolver, or with a blank address, the value
    // stays as received.
    const Json &avatar = json["avatarUrl"];
    if (avatar.is_string() && _mediaUrlResolver) {
        const QString address = fromJsonString(avatar.get_ref<const std::string &>());
        if (!address.trimmed().isEmpty())
            json["avatarUrl"] = toJsonString(_mediaUrlResolver->resolve(address));
    }
    co_return TikTokLinkState::fromJson(json);
}

QCoro::Task<QUrl> TikTokApi::beginLink()
{
    ProductApiRequest request;
    request.verb = "POST";
    request.path = QStringLiteral("platforms/tiktok/oauth/start");
    const HttpResponse response = co_await _client.send(std::move(request));
    // Here 404 means that linking is not offered, so it gets its own text. authorized() would have
    // thrown the general error first.
    if (response.statusCode == 404)
        throw TikTokApiException(platformLinkNotOfferedText(StreamPlatform::tiktok), response.statusCode);
    if (!response.isSuccess())
        throw exceptionFrom(response);
    const Json json = jsonMap(response.body);
    const auto found = json.find("authorizationUrl");
    if (found == json.end() || !found->is_string() || found->get_ref<const std::string &>().empty())
        throw TikTokApiException(QStringLiteral("Lumora API did not return a TikTok authorization URL."));
    // Strict mode makes QUrl reject a malformed address instead of repairing it.
    const QUrl address(fromJsonString(found->get_ref<const std::string &>()), QUrl::StrictMode);
    if (!address.isValid())
        throw FormatException(QStringLiteral("Lumora API returned an invalid TikTok authorization URL."));
    co_return address;
}

QCoro::Task<void> TikTokApi::unlink()
{
    ProductApiRequest request;
    request.verb = "DELETE";
    request.path = QStringLiteral("platforms/tiktok/link");
    // The body is not needed; a failed response has already thrown.
    co_await authorized(std::move(request));
}

QCoro::Task<TikTokConnectionTicket> TikTokApi::ticket(ProductApiRequest request)
{
    const HttpResponse response = co_await authorized(std::move(request));
    try {
        co_return TikTokConnectionTicket::fromJson(jsonMap(response.body));
    } catch (const FormatException &error) {
        // A malformed ticket is reported as the same exception type as a failed request, so
        // callers can handle both alike.
        throw TikTokApiException(error.message());
    }
}

QCoro::Task<TikTokConnectionTicket> TikTokApi::connectionTicket()
{
    ProductApiRequest request;
    request.verb = "POST";
    request.path = QStringLiteral("platforms/tiktok/connection-ticket");
    co_return co_await ticket(std::move(request));
}

QCoro::Task<TikTokConnectionTicket> TikTokApi::developmentConnectionTicket(QString username)
{
    ProductApiRequest request;
    request.verb = "POST";
    request.path = QStringLiteral("platforms/tiktok/dev/connection-ticket");
    request.jsonBody = Json{{"username", username}};
    co_return co_await ticket(std::move(request));
}

// Trims and lowercases the name, then encodes it: " Happy Cat " ends as "happy%20cat". A slash
// becomes %2F, so the name stays a single path segment, and the encoded bytes are plain ASCII,
// which makes the Latin-1 conversion lossless.
QString TikTokApi::bracketEmoteUrl(const QString &name) const
{
    const QByteArray segment = QUrl::toPercentEncoding(name.trimmed().toLower());
    return _client.baseUrl().toString() + QStringLiteral("/platform-media/tiktok-emote/")
           + QString::fromLatin1(segment);
}
