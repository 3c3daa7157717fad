#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "core/common/clock.h"
#include "core/net/product_api_client.h"
#include "features/youtube/domain/youtube_records.h"

#include <QList>
#include <QUrl>

#include <QCoroTask>

#include <memory>

class PlatformMediaUrlResolver;
class YouTubeTemporaryDiagnostics;

// The YouTube connector's only road to the outside: the product API under
// "platforms/youtube/", which talks to YouTube on the streamer's behalf.
// Requests carry the account's bearer token and are sent once more with a
// refreshed token after a 401. Refused answers become YouTubeApiException.
// Every HTTP exchange is written to the diagnostics log (start, head or error).
// One instance per signed-in account, owned by the connector.
class YouTubeApi {
public:
    // `resolver` may be null (image addresses are kept as they are).
    YouTubeApi(const QString &baseUrl, AccessTokenProvider accessToken, const PlatformMediaUrlResolver *resolver,
               YouTubeTemporaryDiagnostics &diagnostics, Clock &clock);

    QCoro::Task<YouTubeLinkState> status();
    // The product API's base address (its scheme and host tell a local
    // deployment).
    QUrl baseUrl() const { return _client.baseUrl(); }
    QCoro::Task<QUrl> beginLink();
    QCoro::Task<void> unlink();
    QCoro::Task<QList<YouTubeLiveBroadcast>> connectableBroadcasts();
    QCoro::Task<YouTubeBroadcastState> broadcastState(QString broadcastId);
    QCoro::Task<QList<YouTubeRecentSubscriber>> recentSubscribers();
    // A 2xx streamed answer whose body the caller reads (and aborts); any
    // other status is read whole and thrown as YouTubeApiException.
    QCoro::Task<std::unique_ptr<HttpStream>> openLiveChatStream(QString liveChatId, QString pageToken);

    void dispose() { _client.dispose(); }
    QUrl endpoint(const QString &path, const QUrlQuery &query = {}) const { return _client.endpoint(path, query); }

    // The error text of a refused answer (see the product API's error shapes).
    static QString errorText(int status, const QByteArray &body);

private:
    QCoro::Task<HttpResponse> authorized(ProductApiRequest request);
    void rewriteMedia(Json &object, std::string_view key) const;

    ProductApiClient _client;
    const PlatformMediaUrlResolver *_resolver;
};

// The diagnostics of the HTTP exchanges of YouTubeApi: "client_http_start"
// before a request goes out, "client_http_headers" when its head arrived and
// "client_http_error" when no answer came, with the endpoint (the last path
// segment), the method and whole milliseconds since the start.
ProductApiExchangeObserver temporaryYouTubeHttpObserver(YouTubeTemporaryDiagnostics &diagnostics, Clock &clock);
