/*
 * Wraps the product service's Kick routes in coroutines that return parsed JSON, a link state, an
 * address or an open stream. Plain calls go through request(), which sends them on one shared
 * client, turns a refusal into a StateError and insists on a JSON object. beginLink() sends its
 * own request because it treats 404 apart, and openFeed() gives each feed a separate client that
 * lives as long as its stream.
 */
#include "features/kick/data/kick_api.h"

#include "core/common/lumora_exception.h"
#include "core/platform/domain/platform_link_refusal.h"
#include "features/kick/data/kick_event_feed.h"

namespace {

QString routePath(const QString &route) { return QStringLiteral("platforms/kick/") + route; }

// "<message> (<status>)" for a JSON object body, "Kick request failed" when
// it has no message; "Kick request failed (<status>)" for any other body.
QString refusalMessage(const HttpResponse &response)
{
    QString message = QStringLiteral("Kick request failed");
    try {
        const Json body = parseJson(response.body);
        if (body.is_object()) {
            const auto found = body.find("message");
            if (found != body.end() && !found->is_null()) {
                // A message that isn't text is written out as JSON, so the number 5 with status
                // 409 reads "5 (409)".
                const QString text = found->is_string() ? fromJsonString(found->get_ref<const std::string &>())
                                                        : dumpJsonText(*found);
                if (!text.isEmpty())
                    message = text;
            }
        }
    } catch (const std::exception &) {
        // Not JSON (an HTML error page): the default text.
    }
    return QStringLiteral("%1 (%2)").arg(message, QString::number(response.statusCode));
}

Json objectBody(const QByteArray &body)
{
    Json json = ProductApiClient::jsonBody(body);
    // Callers look up members by name straight away, so an array or bare value is refused here.
    if (!json.is_object())
        throw FormatException(QStringLiteral("The Kick answer is not a JSON object."));
    return json;
}

} // namespace

KickApi::KickApi(const QString &baseUrl, AccessTokenProvider accessToken)
    : _baseUrl(baseUrl), _accessToken(accessToken), _client(baseUrl, std::move(accessToken))
{
}

void KickApi::dispose()
{
    _client.dispose();
    // The feed client is held weakly: it is disposed only if an opening or a stream still keeps it
    // alive.
    if (const std::shared_ptr<ProductApiClient> feed = _feedClient.lock())
        feed->dispose();
}

QCoro::Task<Json> KickApi::request(QByteArray verb, QString route)
{
    ProductApiRequest sent;
    sent.verb = verb;
    sent.path = routePath(route);
    const HttpResponse response = co_await _client.send(std::move(sent));
    if (!response.isSuccess())
        throw StateError(refusalMessage(response));
    co_return objectBody(response.body);
}

QCoro::Task<KickLinkState> KickApi::status()
{
    const QByteArray verb = "GET";
    const QString route = QStringLiteral("status");
    const Json body = co_await request(verb, route);
    co_return KickLinkState::fromJson(body);
}

QCoro::Task<Json> KickApi::streamState() { return request("GET", QStringLiteral("stream")); }

QCoro::Task<QUrl> KickApi::beginLink()
{
    ProductApiRequest sent;
    sent.verb = "POST";
    sent.path = routePath(QStringLiteral("oauth/start"));
    const HttpResponse response = co_await _client.send(std::move(sent));
    // A 404 gets its own text, and the answer's body isn't consulted.
    if (response.statusCode == 404)
        throw StateError(platformLinkNotOfferedText(StreamPlatform::kick));
    if (!response.isSuccess())
        throw StateError(refusalMessage(response));
    const Json body = objectBody(response.body);
    const auto found = body.find("authorizationUrl");
    const QString text = found != body.end() ? jsonStringValue(*found) : QString();
    // StrictMode makes a malformed address invalid where the tolerant default would try to repair
    // it.
    const QUrl url(text, QUrl::StrictMode);
    // Only a web address goes to the system's default handler: anything else
    // (a file, a custom scheme) could start a local program.
    const QString scheme = url.scheme().toLower();
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        throw StateError(QStringLiteral("Kick did not return an authorization URL"));
    co_return url;
}

QCoro::Task<void> KickApi::unlink()
{
    const QByteArray verb = "DELETE";
    const QString route = QStringLiteral("link");
    co_await request(verb, route);
}

QCoro::Task<void> KickApi::attachEvents()
{
    const QByteArray verb = "POST";
    const QString route = QStringLiteral("events/attach");
    co_await request(verb, route);
}

QCoro::Task<Json> KickApi::repairChat() { return request("POST", QStringLiteral("events/repair-chat")); }

QCoro::Task<Json> KickApi::diagnostics() { return request("GET", QStringLiteral("events/diagnostics")); }

QCoro::Task<std::unique_ptr<HttpStream>> KickApi::openFeed(std::optional<QString> after)
{
    ProductApiRequest feed;
    feed.path = routePath(QStringLiteral("events"));
    // With no id the feed is asked for without a resume point. Encoding sends "a+b&c" as
    // "a%2Bb%26c", so the id can't be split into further parameters.
    if (after && !after->isEmpty())
        feed.query.addQueryItem(QStringLiteral("after"), QString::fromLatin1(QUrl::toPercentEncoding(*after)));
    feed.headers.append(qMakePair(QByteArray("Accept"), QByteArray("text/event-stream")));
    // dispose() reaches only a feed client that already exists, so a new one must not be made
    // after it.
    if (_client.isDisposed())
        throw StateError(QStringLiteral("The product API client was disposed."));
    auto feedClient = std::make_shared<ProductApiClient>(_baseUrl, _accessToken);
    // Stored before the wait, which lets dispose() reach a stream that is still opening.
    _feedClient = feedClient;
    std::unique_ptr<HttpStream> stream = co_await feedClient->openStream(std::move(feed));
    // The stream takes over ownership of its client; the local pointer ends with this coroutine
    // and _feedClient doesn't keep it alive.
    stream->keepOwnerAlive(feedClient);
    // Just 200 is accepted; even another success code such as 204 aborts the stream and throws.
    if (stream->statusCode() != 200) {
        const int status = stream->statusCode();
        stream->abort();
        throw StateError(QStringLiteral("Kick event stream failed (%1)").arg(status));
    }
    co_return std::move(stream);
}
