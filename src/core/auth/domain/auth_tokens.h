#pragma once

#include "core/auth/domain/auth_user.h"
#include "core/common/json.h"

#include <QString>

#include <cstdint>

// The answer of a sign-in exchange or a token refresh.
struct AuthTokens {
    QString accessToken;
    QString refreshToken;
    std::int64_t expiresIn = 0; // seconds
    AuthUser user;

    // Throws TypeError when a key is missing or has another type. The error
    // names the key, never a value.
    static AuthTokens fromJson(const Json &json);
};
