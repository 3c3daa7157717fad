#pragma once

#include "core/auth/domain/access_token_provider.h"

#include <QList>
#include <QString>

#include <QCoroTask>

// An access-token provider that hands out "token-1", "token-2"… and records
// the forceRefresh flag of each call.
struct CountingTokens {
    QList<bool> calls;

    AccessTokenProvider provider()
    {
        return [this](bool forceRefresh) -> QCoro::Task<QString> { return next(forceRefresh); };
    }
    QCoro::Task<QString> next(bool forceRefresh)
    {
        calls.append(forceRefresh);
        co_return QStringLiteral("token-%1").arg(calls.size());
    }
};
