#pragma once

#include "core/live/domain/message_moderation_repository.h"

class LumoraDatabase;

// Hidden and spoiler states in the table message_moderation_states; a state
// goes with its event when the event is deleted.
class SqliteMessageModerationRepository final : public MessageModerationRepository {
public:
    explicit SqliteMessageModerationRepository(LumoraDatabase &database) : _database(database) {}

    QCoro::Task<QList<MessageModerationState>> all() override;
    QCoro::Task<> upsert(MessageModerationState state) override;
    QCoro::Task<> remove(QString eventId) override;

private:
    LumoraDatabase &_database;
};
