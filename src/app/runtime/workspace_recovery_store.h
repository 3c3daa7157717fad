#pragma once

#include "app/runtime/workspace_recovery_snapshot.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class Clock;
class LumoraDatabase;

// The one row of `workspace_recovery` ("last_active_workspace") that says
// which workspace to bring back at the next start. Failures reach the caller.
class WorkspaceRecoveryStore {
public:
    static inline const QString recoveryKey = QStringLiteral("last_active_workspace");

    WorkspaceRecoveryStore(LumoraDatabase &database, Clock &clock);

    // Inserts or replaces the row, stamped with the clock's now.
    QCoro::Task<void> write(const WorkspaceRecoverySnapshot &snapshot);
    // The stored snapshot (see WorkspaceRecoverySnapshot::fromStored), or
    // none without a row. A platform list that is not JSON fails with
    // FormatException.
    QCoro::Task<std::optional<WorkspaceRecoverySnapshot>> read();
    QCoro::Task<void> clear();

private:
    LumoraDatabase &_database;
    Clock &_clock;
};
