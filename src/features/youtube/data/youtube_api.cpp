/*
 * Sends YouTube requests to the product API and turns the answers into records. Most calls pass
 * through authorized(), which converts an unsuccessful status into a YouTubeApiException whose
 * text comes from errorText(). JSON answers are then checked for their shape, and media addresses
 * are rewritten in the JSON before the record is parsed from it. Starting a link and opening the
 * chat stream handle their status themselves, and an observer installed at construction logs the
 * exchanges.
 */
#include "features/youtube/data/youtube_api.h"

#include "core/platform/domain/platform_link_refusal.h"
#include "core/platform/domain/platform_media_url_resolver.h"
#include "features/youtube/data/youtube_api_exception.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"


namespace {

const QString basePath = QStringLiteral("platforms/youtube/");

// Keeps just the last path segment for the log, so "live-chat/stream" is logged as "stream". The
// query is not part of the path, which keeps ids and page tokens out of the entry.
QString endpointName(const QUrl &url)
{
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.isEmpty() ? QStringLiteral("unknown") : segments.last();
}


// A query value sent exactly: everything but unreserved characters is
// percent-encoded, so a "+" in a page token is not read as a space and an
// "&" or "#" in an id cannot add parameters.
void addQueryValue(QUrlQuery &query, const QString &key, const QString &value)
{
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

// An empty body counts as an empty object, so a reader sees missing fields instead of an error. A
// body that parses to an array or a plain value is refused.
Json objectBody(const HttpResponse &response)
{
    if (response.body.isEmpty())
        return Json::object();
    Json json = parseJson(response.body);
    if (!json.is_object())
        throw YouTubeApiException(QStringLiteral("Lumora API returned invalid JSON."));
    return json;
}

} // namespace

// The client calls an exchange's watch only while it lives; the log is
// checked as well, so an exchange that ends after the log is gone records
// nothing.
ProductApiExchangeObserver temporaryYouTubeHttpObserver(YouTubeTemporaryDiagnostics &diagnostics, Clock &clock)
{
    // The log is held through a QPointer and may go away first. The clock is held by plain
    // reference and must outlive the observer and its watches.
    return [log = QPointer<YouTubeTemporaryDiagnostics>(&diagnostics), &clock](const QByteArray &verb,
                                                                            const QUrl &url) {
        ProductApiExchangeWatch watch;
        if (!log)
            return watch;
        const QString endpoint = endpointName(url);
        const QString method = QString::fromLatin1(verb);
        const Clock::Duration started = clock.monotonicNow();
        log->record(QStringLiteral("client_http_start"), Json{{"endpoint", endpoint}, {"method", method}});
        // The result is recorded as durationMs, so the division by 1000 relies on Clock::Duration
        // counting microseconds: a count of 250000 becomes 250.
        const auto elapsedMs = [&clock, started] { return (clock.monotonicNow() - started).count() / 1000; };
        watch.answered = [log, endpoint, method, elapsedMs](int status) {
            if (log)
                log->record(QStringLiteral("client_http_headers"),
                            Json{{"endpoint", endpoint}, {"method", method}, {"status", status},
                                 {"durationMs", elapsedMs()}});
        };
        // Records the type of the error and not its message.
        watch.failed = [log, endpoint, method, elapsedMs](const std::exception_ptr &error) {
            if (log)
                log->record(QStringLiteral("client_http_error"),
                            Json{{"endpoint", endpoint}, {"method", method}, {"durationMs", elapsedMs()},
                                 {"errorType", YouTubeTemporaryDiagnostics::errorTypeName(error)}});
        };
        return watch;
    };
}

// The diagnostics are initialized before the observer is installed, so they are ready when the
// first request is recorded. The resolver may be null, in which case media addresses stay as
// received.
YouTubeApi::YouTubeApi(const QString &baseUrl, AccessTokenProvider accessToken,
                       const PlatformMediaUrlResolver *resolver, YouTubeTemporaryDiagnostics &diagnostics,
                       Clock &clock)
    : _client(baseUrl, std::move(accessToken)), _resolver(resolver)
{
    diagnostics.initialize();
    _client.setExchangeObserver(temporaryYouTubeHttpObserver(diagnostics, clock));
}

// Finds the most specific text for a failed request: a body that is not JSON, then the client's
// common message format, then a nested "error" object, and last a sentence with the status code.
// It does not throw on a malformed body, so the status is not lost.
QString YouTubeApi::errorText(int status, const QByteArray &body)
{
    const QString fallback = QStringLiteral("YouTube request failed (%1).").arg(status);
    Json json;
    try {
        json = parseJson(body);
    } catch (const std::exception &) {
        const QString text = QString::fromUtf8(body);
        const QString trimmed = text.trimmed();
        // A short plain-text body is shown as it is. The limit applies to the untrimmed text, so
        // 299 characters pass while 300, like a blank body, give the fallback.
        return !trimmed.isEmpty() && text.size() < 300 ? trimmed : fallback;
    }
    if (!json.is_object())
        return fallback;
    if (const std::optional<QString> message = ProductApiClient::errorBodyMessage(body))
        return *message;
    const auto found = json.find("error");
    if (found != json.end() && found->is_object()) {
        const Json &error = *found;
        const QString message = jsonStringValue(error.value("message", Json()));
        if (!message.trimmed().isEmpty()) {
            // The first listed reason is appended when there is one: the message "Quota exceeded"
            // with the reason "quotaExceeded" becomes "Quota exceeded [quotaExceeded]". Without a
            // usable reason the message stands alone.
            const auto errors = error.find("errors");
            if (errors != error.end() && errors->is_array() && !errors->empty() && errors->front().is_object()) {
                const QString reason = jsonStringValue(errors->front().value("reason", Json()));
                if (!reason.isEmpty())
                    return message + QStringLiteral(" [") + reason + QLatin1Char(']');
            }
            return message;
        }
    }
    return fallback;
}

// A returned response is a successful one, so callers go straight to the body. The status code
// travels in the exception for those who need to tell failures apart.
QCoro::Task<HttpResponse> YouTubeApi::authorized(ProductApiRequest request)
{
    HttpResponse response = co_await _client.send(std::move(request));
    if (!response.isSuccess())
        throw YouTubeApiException(errorText(response.statusCode, response.body), response.statusCode);
    co_return response;
}

// Changes the value in place and must run before the record is parsed, or the record would keep
// the unresolved address. A missing, non-string or blank value is left alone.
void YouTubeApi::rewriteMedia(Json &object, std::string_view key) const
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string() || !_resolver)
        return;
    const QString address = fromJsonString(found->get_ref<const std::string &>());
    if (!address.trimmed().isEmpty())
        *found = _resolver->resolve(address);
}

QCoro::Task<YouTubeLinkState> YouTubeApi::status()
{
    ProductApiRequest request;
    request.path = basePath + QStringLiteral("status");
    request.query.addQueryItem(QStringLiteral("validate"), QStringLiteral("false"));
    const HttpResponse response = co_await authorized(std::move(request));
    Json body = objectBody(response);
    rewriteMedia(body, "avatarUrl");
    co_return YouTubeLinkState::fromJson(body);
}

// Does not use authorized(), because a 404 here means that linking is not offered and needs its
// own text. That test must come before the general one, which would also match it.
QCoro::Task<QUrl> YouTubeApi::beginLink()
{
    ProductApiRequest request;
    request.verb = "POST";
    request.path = basePath + QStringLiteral("oauth/start");
    const HttpResponse response = co_await _client.send(std::move(request));
    if (response.statusCode == 404)
        throw YouTubeApiException(platformLinkNotOfferedText(StreamPlatform::youtube), response.statusCode);
    if (!response.isSuccess())
        throw YouTubeApiException(errorText(response.statusCode, response.body), response.statusCode);
    const Json body = objectBody(response);
    const auto found = body.find("authorizationUrl");
    // The type is tested before the string is read, since get_ref() throws on a value of another
    // type.
    if (found == body.end() || !found->is_string() || found->get_ref<const std::string &>().empty())
        throw YouTubeApiException(QStringLiteral("Lumora API did not return a YouTube authorization URL."));
    co_return QUrl(fromJsonString(found->get_ref<const std::string &>()));
}

QCoro::Task<void> YouTubeApi::unlink()
{
    ProductApiRequest request;
    request.verb = "DELETE";
    request.path = basePath + QStringLiteral("link");
    co_await authorized(std::move(request));
}

// An answer that is not an array is an error here, whereas recentSubscribers() treats it as an
// empty list.
QCoro::Task<QList<YouTubeLiveBroadcast>> YouTubeApi::connectableBroadcasts()
{
    ProductApiRequest request;
    request.path = basePath + QStringLiteral("broadcasts");
    const HttpResponse response = co_await authorized(std::move(request));
    const Json body = parseJson(response.body);
    if (!body.is_array())
        throw YouTubeApiException(QStringLiteral("Lumora API returned an invalid YouTube broadcast list."));
    QList<YouTubeLiveBroadcast> broadcasts;
    // Each item is copied because the body is const and rewriteMedia() changes the item. Entries
    // that are not objects or have no id are skipped without failing the whole list.
    for (Json item : body) {
        if (!item.is_object())
            continue;
        rewriteMedia(item, "thumbnailUrl");
        YouTubeLiveBroadcast broadcast = YouTubeLiveBroadcast::fromJson(item);
        if (!broadcast.id.isEmpty())
            broadcasts.append(std::move(broadcast));
    }
    co_return broadcasts;
}

QCoro::Task<YouTubeBroadcastState> YouTubeApi::broadcastState(QString broadcastId)
{
    ProductApiRequest request;
    request.path = basePath + QStringLiteral("broadcast-state");
    addQueryValue(request.query, QStringLiteral("broadcastId"), broadcastId);
    const HttpResponse response = co_await authorized(std::move(request));
    co_return YouTubeBroadcastState::fromJson(objectBody(response));
}

QCoro::Task<QList<YouTubeRecentSubscriber>> YouTubeApi::recentSubscribers()
{
    ProductApiRequest request;
    request.path = basePath + QStringLiteral("subscribers/recent");
    const HttpResponse response = co_await authorized(std::move(request));
    const Json body = ProductApiClient::jsonBody(response.body);
    QList<YouTubeRecentSubscriber> subscribers;
    if (!body.is_array())
        co_return subscribers;
    for (Json item : body) {
        if (!item.is_object())
            continue;
        rewriteMedia(item, "avatarUrl");
        YouTubeRecentSubscriber subscriber = YouTubeRecentSubscriber::fromJson(item);
        // Both ids are required, so an entry with just one of them is left out.
        if (!subscriber.subscriptionId.isEmpty() && !subscriber.channelId.isEmpty())
            subscribers.append(std::move(subscriber));
    }
    co_return subscribers;
}

// Returns the open stream, which the caller then owns and reads. An empty page token is not sent
// at all, so the parameter never appears without a value.
QCoro::Task<std::unique_ptr<HttpStream>> YouTubeApi::openLiveChatStream(QString liveChatId, QString pageToken)
{
    ProductApiRequest request;
    request.path = basePath + QStringLiteral("live-chat/stream");
    addQueryValue(request.query, QStringLiteral("liveChatId"), liveChatId);
    if (!pageToken.isEmpty())
        addQueryValue(request.query, QStringLiteral("pageToken"), pageToken);
    request.headers.append(qMakePair(QByteArray("accept"), QByteArray("application/json")));
    std::unique_ptr<HttpStream> stream = co_await _client.openStream(std::move(request));
    if (stream->isSuccess())
        co_return std::move(stream);
    // A refused stream still carries an error body. It is read to the end so that the exception
    // gets the same kind of text as an ordinary request.
    const int status = stream->statusCode();
    const QByteArray body = co_await stream->readToEnd();
    throw YouTubeApiException(errorText(status, body), status);
}
