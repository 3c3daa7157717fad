#pragma once

#include "features/widgets/domain/widget_instance.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class LumoraDatabase;
class SqliteRow;
class WidgetDefinitionRegistry;

// Reads widget instances from the widget_instances table. A row that cannot
// be read as it is stays an instance with a load error, its settings kept as
// stored, so nothing the streamer configured is lost or rewritten:
// an unknown type, another settings schema version than the kind's,
// settings that do not decode, a theme that does not decode (the default
// theme is used) or a theme API version other than 1.
class SqliteWidgetInstanceRepository {
public:
    using DiagnosticSink = std::function<void(const QString &line)>;

    SqliteWidgetInstanceRepository(LumoraDatabase &database, const WidgetDefinitionRegistry &registry,
                                   DiagnosticSink diagnostic);

    QCoro::Task<std::optional<WidgetInstance>> findById(QString id);
    // Every instance, oldest first.
    QCoro::Task<QList<WidgetInstance>> all();

    // The writes the instance service makes. insert writes all eight
    // columns; update rewrites the name, settings, schema version, theme and
    // update time (never the kind or creation time).
    QCoro::Task<void> insert(WidgetInstance instance);
    QCoro::Task<void> update(WidgetInstance instance);
    QCoro::Task<void> updateTheme(QString id, WidgetThemeConfig theme, UtcTime updatedAt);
    QCoro::Task<void> updateSettings(QString id, Json settings, UtcTime updatedAt);
    QCoro::Task<void> remove(QString id);

    // Decodes one row (exposed for the tests of the decoding rules).
    WidgetInstance decodeRow(const SqliteRow &row) const;

private:
    void report(const QString &line) const;

    LumoraDatabase &_database;
    const WidgetDefinitionRegistry &_registry;
    DiagnosticSink _diagnostic;
};
