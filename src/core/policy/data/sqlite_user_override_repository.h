#pragma once

#include "core/policy/domain/user_override_repository.h"

class Clock;
class LumoraDatabase;

// The overrides in the table user_overrides: one row per viewer, flags as
// 1, 0 or NULL (default), updated_at_us the time of the last write.
class SqliteUserOverrideRepository final : public UserOverrideRepository {
public:
    SqliteUserOverrideRepository(LumoraDatabase &database, Clock &clock);

    QCoro::Task<QList<UserOverride>> all() override;
    QCoro::Task<void> upsert(UserOverride override) override;
    QCoro::Task<void> remove(QString key) override;

private:
    LumoraDatabase &_database;
    Clock &_clock;
};
