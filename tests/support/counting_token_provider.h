#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "core/auth/domain/auth_api_exception.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

// An access-token provider that hands out "token-1", "token-2"… and records
// the forceRefresh flag of each call; with `failure` set, every call throws it.
struct CountingTokens {
    QList<bool> calls;
    std::optional<AuthApiException> failure;

    AccessTokenProvider provider()
    {
        return [this](bool forceRefresh) -> QCoro::Task<QString> { return next(forceRefresh); };
    }
    QCoro::Task<QString> next(bool forceRefresh)
    {
        calls.append(forceRefresh);
        if (failure)
            throw *failure;
        co_return QStringLiteral("token-%1").arg(calls.size());
    }
};
