/*
 * Sends authorized HTTP requests below one base address and repeats a request once with a
 * refreshed token when the answer is a 401. send() and openStream() encode the body, ask for a
 * token, build the network request and hand it to sendOnce() or openOnce(), which do one exchange
 * and tell the observer's watch how it went. Each coroutine takes a lifetime token at its start
 * and checks it after a wait, before it uses the client's members again.
 */
#include "core/net/product_api_client.h"

#include "core/common/url_path.h"

#include <QNetworkRequest>

namespace {

QCoro::Task<HttpResponse> attempt(const ProductApiRequest &request, QCoro::Task<HttpResponse> exchange)
{
    // A QCoro task starts when it is created, so the exchange is already under way here: a wrapper
    // can bound or race the wait, but not delay the start.
    if (request.eachAttempt)
        return request.eachAttempt(std::move(exchange));
    return exchange;
}

void throwIfClientGone(const LifetimeToken &alive)
{
    if (!alive)
        throw StateError(QStringLiteral("The product API client was disposed."));
}

} // namespace

ProductApiClient::ProductApiClient(const QString &baseUrl, AccessTokenProvider accessToken)
    : _baseUrl(withoutOneTrailingSlash(baseUrl)), _accessToken(std::move(accessToken))
{
}

QUrl ProductApiClient::endpoint(QString path, const QUrlQuery &query) const
{
    // Only one slash goes: "/a" and "a" give the same address, while "//a" keeps its second slash.
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // Joined as text because resolving a relative URL would replace the last segment of the base
    // path: base path "/v1" with "a/b" must give "/v1/a/b".
    QUrl url(_baseUrl.toString() + QLatin1Char('/') + path);
    // setQuery() replaces the whole query, so one written inside the path survives only when this
    // one is empty.
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QNetworkRequest ProductApiClient::networkRequest(const ProductApiRequest &request, const QString &token) const
{
    QNetworkRequest network(endpoint(request.path, request.query));
    network.setRawHeader("authorization", "Bearer " + token.toUtf8());
    if (request.jsonBody)
        network.setRawHeader("content-type", "application/json");
    // These come last, and setRawHeader() replaces an earlier value of the same name, so a
    // caller's header wins over the two set above.
    for (const auto &[name, value] : request.headers)
        network.setRawHeader(name, value);
    return network;
}

ProductApiExchangeWatch ProductApiClient::watch(const QByteArray &verb, const QUrl &url) const
{
    return _observer ? _observer(verb, url) : ProductApiExchangeWatch{};
}

// The watch reports into what the client's owner gave its observer (a
// diagnostics log, a clock), so it hears of an exchange only while the
// client lives: an answer or failure that arrives after the client was
// disposed or destroyed is told to no one.
QCoro::Task<HttpResponse> ProductApiClient::sendOnce(QNetworkRequest request, QByteArray verb, QByteArray body)
{
    const LifetimeToken alive = _lifetime.token();
    // The URL must be read here, since the request is moved away in the send below.
    ProductApiExchangeWatch exchange = watch(verb, request.url());
    try {
        HttpResponse response = co_await _http.send(std::move(request), verb, std::move(body));
        if (alive && exchange.answered)
            exchange.answered(response.statusCode);
        co_return response;
    } catch (...) {
        if (alive && exchange.failed)
            exchange.failed(std::current_exception());
        throw;
    }
}

QCoro::Task<std::unique_ptr<HttpStream>> ProductApiClient::openOnce(QNetworkRequest request, QByteArray verb,
                                                                    QByteArray body)
{
    const LifetimeToken alive = _lifetime.token();
    ProductApiExchangeWatch exchange = watch(verb, request.url());
    try {
        std::unique_ptr<HttpStream> stream = co_await _http.openStream(std::move(request), verb, std::move(body));
        // Told once the head is there; a failure while the caller later reads the body is not
        // reported to this watch.
        if (alive && exchange.answered)
            exchange.answered(stream->statusCode());
        co_return std::move(stream);
    } catch (...) {
        if (alive && exchange.failed)
            exchange.failed(std::current_exception());
        throw;
    }
}

QCoro::Task<HttpResponse> ProductApiClient::send(ProductApiRequest request)
{
    const LifetimeToken alive = _lifetime.token();
    throwIfClientGone(alive);
    // Encoded once, so both attempts send the same bytes.
    const QByteArray body = request.jsonBody ? dumpJsonBytes(*request.jsonBody) : QByteArray();
    const QString token = co_await _accessToken(false);
    // The client may have gone during the token wait, and the next line reads its base address and
    // HTTP client.
    throwIfClientGone(alive);
    HttpResponse response = co_await attempt(request, sendOnce(networkRequest(request, token), request.verb, body));
    if (response.statusCode != 401)
        co_return response;
    throwIfClientGone(alive);
    const QString refreshed = co_await _accessToken(true);
    throwIfClientGone(alive);
    // The second answer is returned unexamined, even another 401. The wrapper is called anew, so a
    // 10-second deadline in it would apply to each attempt separately.
    co_return co_await attempt(request, sendOnce(networkRequest(request, refreshed), request.verb, body));
}

QCoro::Task<std::unique_ptr<HttpStream>> ProductApiClient::openStream(ProductApiRequest request)
{
    const LifetimeToken alive = _lifetime.token();
    throwIfClientGone(alive);
    const QByteArray body = request.jsonBody ? dumpJsonBytes(*request.jsonBody) : QByteArray();
    const QString token = co_await _accessToken(false);
    throwIfClientGone(alive);
    std::unique_ptr<HttpStream> stream = co_await openOnce(networkRequest(request, token), request.verb, body);
    if (stream->statusCode() != 401)
        co_return std::move(stream);
    // If this read fails, the error propagates and no retry is made.
    co_await stream->readToEnd();
    stream.reset();
    throwIfClientGone(alive);
    const QString refreshed = co_await _accessToken(true);
    throwIfClientGone(alive);
    co_return co_await openOnce(networkRequest(request, refreshed), request.verb, body);
}

std::optional<QString> ProductApiClient::errorBodyMessage(const QByteArray &body)
{
    try {
        const Json json = parseJson(body);
        if (!json.is_object() || !json.contains("message"))
            return std::nullopt;
        const Json &value = json["message"];
        if (value.is_string()) {
            const QString text = fromJsonString(value.get_ref<const std::string &>());
            // A blank text falls through to the absent result at the end.
            if (!text.trimmed().isEmpty())
                return text;
        } else if (value.is_array()) {
            QStringList lines;
            for (const Json &item : value)
                lines.append(item.is_string() ? fromJsonString(item.get_ref<const std::string &>())
                                              : dumpJsonText(item));
            // An empty list gives a present but empty text, not an absent one.
            return lines.join(QLatin1Char('\n'));
        }
    } catch (const std::exception &) {
        // Not JSON (an HTML error page): no message.
    }
    return std::nullopt;
}

Json ProductApiClient::jsonBody(const QByteArray &body)
{
    // Lets callers look up keys in an answer without content. A body of spaces is not empty and
    // goes to the parser.
    if (body.isEmpty())
        return Json::object();
    return parseJson(body);
}
