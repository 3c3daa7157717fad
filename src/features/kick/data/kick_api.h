#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "core/common/json.h"
#include "core/net/product_api_client.h"
#include "features/kick/domain/kick_link_state.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>

// The product API's Kick routes ("platforms/kick/…"): link status and
// linking, stream state, event subscription attachment and repair, chat
// diagnostics and the event feed. Requests carry the account's Bearer token
// and are sent once more with a refreshed token after a 401. Refused answers
// fail with StateError ("<message> (<status>)" or "Kick request failed
// (<status>)"); transport and token failures pass through unchanged. No
// time-outs: a hanging request waits as long as its connection lasts.
class KickApi {
public:
    KickApi(const QString &baseUrl, AccessTokenProvider accessToken);

    QCoro::Task<KickLinkState> status();
    // "live", "viewerCount", "viewerCountAvailable", "startedAt" as sent.
    QCoro::Task<Json> streamState();
    // The authorization address to open in the browser.
    // The product API's base address (its scheme and host tell a local
    // deployment).
    QUrl baseUrl() const { return _client.baseUrl(); }
    QCoro::Task<QUrl> beginLink();
    QCoro::Task<void> unlink();
    // Asks the service to create the Kick event subscriptions of the channel.
    QCoro::Task<void> attachEvents();
    // The chat diagnostics after a repair, unchanged.
    QCoro::Task<Json> repairChat();
    // The chat diagnostics, unchanged.
    QCoro::Task<Json> diagnostics();
    // Opens the server-sent event feed after the event `after` (from the
    // start when absent or empty). Only 200 is success; any other status
    // fails with StateError "Kick event stream failed (<status>)" without
    // reading the body. Each feed has an HTTP client of its own, so that no
    // connection is shared with another request or an earlier feed, and
    // destroying or aborting the stream ends the request and its connection.
    QCoro::Task<std::unique_ptr<HttpStream>> openFeed(std::optional<QString> after);

    // Closes the HTTP clients (also the newest feed's): requests in flight
    // and later ones fail.
    void dispose();
    ProductApiClient &client() { return _client; }

private:
    QCoro::Task<Json> request(QByteArray verb, QString route);

    QString _baseUrl;
    AccessTokenProvider _accessToken;
    ProductApiClient _client;
    std::weak_ptr<ProductApiClient> _feedClient; // the newest feed's, while it lives
};
