#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "core/net/http_client.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// One request to the product API, relative to its base address.
struct ProductApiRequest {
    QByteArray verb = "GET";
    QString path;       // "platforms/twitch/status"; one leading "/" is ignored
    QUrlQuery query;    // added only when not empty
    std::optional<Json> jsonBody; // sent JSON-encoded with "content-type: application/json"
    QList<QPair<QByteArray, QByteArray>> headers;
    // Wraps each attempt's exchange (not the token request), e.g. to race it
    // against a deadline with firstOf(); without it the exchange is awaited
    // as it is. Used by send() only.
    std::function<QCoro::Task<HttpResponse>(QCoro::Task<HttpResponse>)> eachAttempt;
};

// The shared request pattern of every product-API platform client (Twitch,
// YouTube, TikTok, Kick): each request carries "authorization: Bearer
// <token>" from the account's token provider; after an HTTP 401 the token is
// asked for once more with forceRefresh and the request sent once more with
// it. There is no third attempt. What a refused answer means is the
// platform client's business: these calls return the final answer whatever
// its status, and the helpers below read the common error shapes.
//
// Failures of the token provider (AuthApiException) and of the transport
// (NetworkException) propagate unchanged. dispose() closes the HTTP client:
// requests in flight fail, later ones fail with StateError. A request
// whose client was disposed or destroyed while it waited fails with
// StateError and touches nothing of the client.
// What an observer of the client's HTTP exchanges learns about one
// exchange after its start: the status when the answer's head arrived, or the
// error when no answer came. Either member may be empty.
struct ProductApiExchangeWatch {
    std::function<void(int status)> answered;
    std::function<void(const std::exception_ptr &error)> failed;
};
// Called right before each HTTP request goes out (also the retry after a 401).
using ProductApiExchangeObserver = std::function<ProductApiExchangeWatch(const QByteArray &verb, const QUrl &url)>;

class ProductApiClient {
public:
    // One trailing "/" is removed from the base address.
    ProductApiClient(const QString &baseUrl, AccessTokenProvider accessToken);

    QUrl baseUrl() const { return _baseUrl; }
    // The base address, "/", and the path with one leading "/" removed.
    QUrl endpoint(QString path, const QUrlQuery &query = {}) const;

    // The whole answer of an authorized request.
    QCoro::Task<HttpResponse> send(ProductApiRequest request);
    // An authorized request whose body is read as it arrives. After a 401
    // the first answer's body is read to its end and dropped before the one
    // retry. The returned stream may carry any status; a caller that refuses
    // a non-2xx status reads its body with readToEnd().
    QCoro::Task<std::unique_ptr<HttpStream>> openStream(ProductApiRequest request);

    // Watches every HTTP exchange from now on (a platform's diagnostics log).
    // An exchange's watch is called only while this client is neither
    // disposed nor destroyed, so it may hold references to what the
    // client's owner keeps alive as long as the client.
    void setExchangeObserver(ProductApiExchangeObserver observer) { _observer = std::move(observer); }

    void dispose()
    {
        _lifetime.dispose();
        _http.close();
    }
    bool isDisposed() const { return _http.isClosed(); }

    // The message of a refused answer's JSON body: its "message" when that is
    // text that is not blank after trimming (returned untrimmed), or the text
    // form of each item of a "message" list joined by "\n". Absent for any
    // other body, including one that is not JSON.
    static std::optional<QString> errorBodyMessage(const QByteArray &body);
    // The JSON value of a successful answer: an empty object for an empty
    // body; otherwise the decoded body (a FormatException for malformed JSON).
    static Json jsonBody(const QByteArray &body);

private:
    QNetworkRequest networkRequest(const ProductApiRequest &request, const QString &token) const;
    ProductApiExchangeWatch watch(const QByteArray &verb, const QUrl &url) const;
    QCoro::Task<HttpResponse> sendOnce(QNetworkRequest request, QByteArray verb, QByteArray body);
    QCoro::Task<std::unique_ptr<HttpStream>> openOnce(QNetworkRequest request, QByteArray verb, QByteArray body);

    QUrl _baseUrl;
    AccessTokenProvider _accessToken;
    HttpClient _http;
    LifetimeGuard _lifetime;
    ProductApiExchangeObserver _observer;
};
