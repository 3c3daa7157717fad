#pragma once

#include "core/common/utc_time.h"

#include <QString>

#include <chrono>
#include <optional>

// The account's OAuth session with the Yandex Music service.
struct YandexMusicAuthSession {
    QString accessToken;
    std::optional<QString> refreshToken;
    QString tokenType = QStringLiteral("bearer");
    // None when the service gave no lifetime: such a token never counts as
    // expiring and is refreshed only after a rejected request.
    std::optional<UtcTime> expiresAt;

    // True when an expiry is known and is not after now + `within`.
    bool expiresWithin(UtcTime now, std::chrono::microseconds within) const
    {
        return expiresAt && !(*expiresAt > now + within);
    }
    bool canRefresh() const { return refreshToken && !refreshToken->trimmed().isEmpty(); }
};

// A token answer of the OAuth service.
struct YandexMusicOAuthToken {
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<qint64> expiresIn; // seconds
    std::optional<QString> tokenType;
};
