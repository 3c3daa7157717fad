#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

class Clock;
class LumoraDatabase;

// Where a widget's state was last reset within a live session: the events
// up to that sequence no longer count for the widget (table widget_state_resets).
class SqliteWidgetStateResetRepository {
public:
    SqliteWidgetStateResetRepository(LumoraDatabase &database, Clock &clock);

    QCoro::Task<std::optional<qint64>> resetAfterSequence(QString widgetId, QString sessionId);
    QCoro::Task<void> saveReset(QString widgetId, QString sessionId, qint64 afterSequence);
    // Rows whose widget or session no longer exists.
    QCoro::Task<void> deleteOrphans();
    QCoro::Task<void> deleteForInstance(QString widgetId);

private:
    LumoraDatabase &_database;
    Clock &_clock;
};
