#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "core/net/product_api_client.h"

#include <QString>

// The client of the product API's moderator management endpoints under
// "moderation/" (the streamer's moderators, their devices and invitations).
// One per signed-in account; its controller closes it.
class ModerationManagementApi {
public:
    ModerationManagementApi(const QString &apiBaseUrl, AccessTokenProvider accessToken);

    ProductApiClient &client() { return _client; }
    // Closes the HTTP client: requests in flight fail, later ones too.
    void dispose() { _client.dispose(); }
    bool isDisposed() const { return _client.isDisposed(); }

private:
    ProductApiClient _client;
};
