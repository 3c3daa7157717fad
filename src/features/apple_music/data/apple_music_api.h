#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "core/net/product_api_client.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

class Clock;

// Whether the hosted Apple Music player is switched on and configured for
// the account (the answer may also name an origin, which is not kept).
struct AppleMusicPrototypeStatus {
    bool enabled = false;
    bool configured = false;

    // "enabled" and "configured" count only as JSON true; an "origin" that
    // is neither text nor null is a format error.
    static AppleMusicPrototypeStatus fromJson(const Json &json);
};

// The client of the product API's Apple Music player endpoints. Every
// request carries the account's access token and is sent once more with a
// refreshed token after HTTP 401 (ProductApiClient). The status has
// `statusTimeout` in all, so the player page never waits for ever.
// dispose() closes its HTTP client: requests in flight and later ones fail.
class AppleMusicApi {
public:
    static constexpr std::chrono::seconds statusTimeout{20};
    static constexpr const char *statusPath = "music/apple/status";
    static constexpr const char *playerPath = "music/apple/player";

    AppleMusicApi(AccessTokenProvider accessToken, const QString &apiBaseUrl);

    QUrl baseUrl() const { return _client.baseUrl(); }
    // The hosted player page.
    QUrl playerUrl() const { return _client.endpoint(QString::fromLatin1(playerPath)); }
    // Fails with StateError "Apple Music status failed (<status>)." outside
    // 200..299, "Invalid Apple Music status response." for a body that is
    // not a JSON object, "Apple Music status timed out." after the limit
    // (on `clock`), or the token provider's and the transport's errors.
    QCoro::Task<AppleMusicPrototypeStatus> status(Clock &clock);

    void dispose() { _client.dispose(); }
    bool isDisposed() const { return _client.isDisposed(); }

private:
    ProductApiClient _client;
};
