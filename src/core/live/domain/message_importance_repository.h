#pragma once

#include "core/common/utc_time.h"

#include <QStringList>

#include <QCoroTask>

// The lasting store of messages marked Important: event ids with the time
// they were marked.
class MessageImportanceRepository {
public:
    virtual ~MessageImportanceRepository() = default;

    // The marked ids, oldest marking first.
    virtual QCoro::Task<QStringList> allEventIds() = 0;
    virtual QCoro::Task<> upsert(QString eventId, UtcTime markedAt) = 0;
    virtual QCoro::Task<> remove(QString eventId) = 0;
    virtual QCoro::Task<> clear() = 0;
};
