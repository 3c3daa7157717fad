#pragma once

#include "core/live/domain/message_importance_repository.h"

class LumoraDatabase;

// Marks of Important messages in the table important_message_states; a mark
// goes with its event when the event is deleted.
class SqliteMessageImportanceRepository final : public MessageImportanceRepository {
public:
    explicit SqliteMessageImportanceRepository(LumoraDatabase &database) : _database(database) {}

    QCoro::Task<QStringList> allEventIds() override;
    QCoro::Task<> upsert(QString eventId, UtcTime markedAt) override;
    QCoro::Task<> remove(QString eventId) override;
    QCoro::Task<> clear() override;

private:
    LumoraDatabase &_database;
};
