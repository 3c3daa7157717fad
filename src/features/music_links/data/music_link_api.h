#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "core/net/product_api_client.h"

#include <QString>
#include <QUrl>

// The client of the product API's music-link endpoints. Every request carries the account's access token
// and is sent once more with a refreshed token after HTTP 401
// (ProductApiClient). dispose() closes its HTTP client: requests in flight
// and later ones fail.
class MusicLinkApi {
public:
    MusicLinkApi(AccessTokenProvider accessToken, const QString &apiBaseUrl);

    QUrl baseUrl() const { return _client.baseUrl(); }
    void dispose() { _client.dispose(); }
    bool isDisposed() const { return _client.isDisposed(); }

private:
    ProductApiClient _client;
};
