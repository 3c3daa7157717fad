#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "core/net/product_api_client.h"
#include "features/tiktok/domain/tiktok_api_exception.h"
#include "features/tiktok/domain/tiktok_connection_ticket.h"
#include "features/tiktok/domain/tiktok_link_state.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

class PlatformMediaUrlResolver;

// The product API's TikTok endpoints: the account's link state, starting and
// removing the link, the connection tickets of the connector service, and the
// address of TikTok's bracket emote images. The live events never come
// through here (they arrive over the connector socket).
//
// Refused answers throw TikTokApiException with the body's "message", a short
// plain body, or "TikTok request failed (<status>)."; token and network
// failures pass unchanged. dispose() closes the HTTP client.
class TikTokApi {
public:
    // `baseUrl` ends in "/api/v1" (one trailing "/" is ignored). The resolver
    // (may be null) rewrites the link state's avatar address.
    TikTokApi(const QString &baseUrl, AccessTokenProvider accessToken,
              const PlatformMediaUrlResolver *mediaUrlResolver = nullptr);
    TikTokApi(const TikTokApi &) = delete;
    TikTokApi &operator=(const TikTokApi &) = delete;

    QCoro::Task<TikTokLinkState> status();
    // The TikTok authorization page to open in the browser.
    // The product API's base address (its scheme and host tell a local
    // deployment).
    QUrl baseUrl() const { return _client.baseUrl(); }
    QCoro::Task<QUrl> beginLink();
    QCoro::Task<void> unlink();
    // A ticket for the linked account's own LIVE.
    QCoro::Task<TikTokConnectionTicket> connectionTicket();
    // A ticket for a test connection to the LIVE of any public username
    // (already trimmed and without leading "@").
    QCoro::Task<TikTokConnectionTicket> developmentConnectionTicket(QString username);
    // The product API's image address of the "[name]" emote; no request.
    QString bracketEmoteUrl(const QString &name) const;

    void dispose() { _client.dispose(); }

private:
    QCoro::Task<HttpResponse> authorized(ProductApiRequest request);
    QCoro::Task<TikTokConnectionTicket> ticket(ProductApiRequest request);
    static TikTokApiException exceptionFrom(const HttpResponse &response);
    static Json jsonMap(const QByteArray &body);

    ProductApiClient _client;
    const PlatformMediaUrlResolver *_mediaUrlResolver = nullptr;
};
