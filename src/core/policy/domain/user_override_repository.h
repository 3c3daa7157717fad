#pragma once

#include "core/policy/domain/user_override.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// The lasting copy of the streamer's viewer overrides.
class UserOverrideRepository {
public:
    virtual ~UserOverrideRepository() = default;

    // Every override of the four platforms, least recently written first.
    virtual QCoro::Task<QList<UserOverride>> all() = 0;
    // Writes the override, replacing the stored one of that viewer.
    virtual QCoro::Task<void> upsert(UserOverride override) = 0;
    // Removes the override of "<platform>:<platformUserId>"; the key is split
    // at its first colon, so user ids may contain colons. A key whose first
    // colon is its first or last character removes nothing.
    virtual QCoro::Task<void> remove(QString key) = 0;
};
