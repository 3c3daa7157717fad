#pragma once

#include "core/auth/domain/auth_user.h"
#include "core/common/json.h"

#include <QString>

#include <cstdint>

// The answer of a sign-in exchange or a token refresh.
struct AuthTokens {
    QString accessToken;
    QString refreshToken;
    std::int64_t expiresIn = 0; // seconds, 0 to maxExpiresInSeconds
    AuthUser user;

    // The longest lifetime an answer can give a token; a longer one is held
    // to it (the token is refreshed earlier), a negative one counts as 0.
    // Larger values would overflow the expiry time.
    static constexpr std::int64_t maxExpiresInSeconds = 366LL * 24 * 3600;

    // Throws TypeError when a key is missing or has another type. The error
    // names the key, never a value.
    static AuthTokens fromJson(const Json &json);
};
