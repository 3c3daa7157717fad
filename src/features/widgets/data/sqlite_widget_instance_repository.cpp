/*
 * Stores widget instances as rows of widget_instances, with settings and theme as JSON text and
 * times as microseconds. Both reading methods pass their rows through decodeRow(), which checks
 * them against the widget definitions and turns bad settings or a bad theme into a load error on
 * the instance instead of failing the whole read. The writing methods serialize and run one
 * statement each, without consulting the registry.
 */
#include "features/widgets/data/sqlite_widget_instance_repository.h"

#include "core/common/lumora_exception.h"
#include "core/storage/database/lumora_database.h"
#include "features/widgets/domain/widget_definition_registry.h"

namespace {

// Shared by both selects and the insert. Reading goes by column name, but insert() binds by
// position, so a change of order or number here needs the same change in its placeholders and
// parameters.
const QString widgetInstanceColumns = QStringLiteral(
    "widget_id, widget_type, name, settings_json, settings_schema_version, theme_json, created_at_us, updated_at_us");

QString widgetInstanceByIdSql()
{
    return QStringLiteral("SELECT %1 FROM widget_instances WHERE widget_id = ? LIMIT 1").arg(widgetInstanceColumns);
}

QString widgetInstancesInOrderSql()
{
    // Oldest first; rows with the same created_at_us have no defined order between them.
    return QStringLiteral("SELECT %1 FROM widget_instances ORDER BY created_at_us ASC").arg(widgetInstanceColumns);
}

} // namespace

SqliteWidgetInstanceRepository::SqliteWidgetInstanceRepository(LumoraDatabase &database,
                                                               const WidgetDefinitionRegistry &registry,
                                                               DiagnosticSink diagnostic)
    : _database(database), _registry(registry), _diagnostic(std::move(diagnostic))
{
}

QCoro::Task<std::optional<WidgetInstance>> SqliteWidgetInstanceRepository::findById(QString id)
{
    const QString sql = widgetInstanceByIdSql();
    const SqliteParams params{std::move(id)};
    const SqliteRows rows = co_await _database.select(sql, params);
    std::optional<WidgetInstance> instance;
    // An empty result means that no row has this id; a row with unusable settings still gives an
    // instance, with its load error set.
    if (!rows.isEmpty())
        instance = decodeRow(rows.first());
    co_return instance;
}

QCoro::Task<QList<WidgetInstance>> SqliteWidgetInstanceRepository::all()
{
    const QString sql = widgetInstancesInOrderSql();
    const SqliteRows rows = co_await _database.select(sql);
    QList<WidgetInstance> instances;
    instances.reserve(rows.size());
    for (const SqliteRow &row : rows)
        instances.append(decodeRow(row));
    co_return instances;
}

// Decodes settings and theme in two separate steps, so that a fault in one does not cost the
// other. The first problem found becomes the load error, and settings come first. The id, type and
// version are read outside both steps, so an exception there reaches the caller.
WidgetInstance SqliteWidgetInstanceRepository::decodeRow(const SqliteRow &row) const
{
    const QString id = row.text(u"widget_id");
    const QString widgetType = row.text(u"widget_type");
    const int schemaVersion = static_cast<int>(row.integer(u"settings_schema_version"));
    const std::optional<WidgetDefinition> definition = _registry.tryResolve(widgetType);
    std::optional<QString> loadError;

    // Starts as an object so that text that does not parse still leaves something to wrap below.
    Json stored = Json::object();
    WidgetSettingsPtr settings;
    try {
        stored = parseJson(row.text(u"settings_json"));
        // Text such as [1,2] parses but is refused here; the handler then replaces the array with
        // an empty object.
        if (!stored.is_object())
            throw FormatException(QStringLiteral("Widget settings must be a JSON object."));
        if (!definition) {
            // An unknown type or another version is no exception: the parsed JSON is kept and
            // nothing goes to the diagnostic sink.
            loadError = QStringLiteral("Unknown widget type \"%1\".").arg(widgetType);
        } else if (schemaVersion != definition->settingsSchemaVersion()) {
            // The versions must be equal, and nothing is converted: a row of version 1 under a
            // definition of version 2 gives "Unsupported widget settings version 1; expected 2."
            loadError = QStringLiteral("Unsupported widget settings version %1; expected %2.")
                            .arg(schemaVersion)
                            .arg(definition->settingsSchemaVersion());
        } else {
            settings = definition->decodeSettings(stored);
        }
    } catch (const std::exception &error) {
        // If decodeSettings() threw, `stored` is already the parsed object and keeps its content
        // for the fallback.
        if (!stored.is_object())
            stored = Json::object();
        const auto *own = dynamic_cast<const LumoraException *>(&error);
        loadError = QStringLiteral("Invalid widget settings: ") + (own ? own->message() : exceptionText(error));
        // The sink gets only the instance id; the cause goes into the load error.
        report(QStringLiteral("Widget settings load failed for instance %1.").arg(id));
    }
    // From here on settings is not null, which insert() and update() rely on when they call
    // toJson() on it.
    if (!settings)
        settings = std::make_shared<OpaqueWidgetSettings>(stored);

    WidgetThemeConfig theme;
    try {
        theme = WidgetThemeConfig::fromJson(parseJson(row.text(u"theme_json")));
        const int expected = definition ? definition->themeApiVersion() : 1;
        // Without a definition there is no version to compare with, so the theme is taken as
        // parsed. On a mismatch it is also kept, and only the error is set.
        if (definition && theme.themeApiVersion() != expected) {
            // An error from the settings step stays in place; the theme problem is then seen only
            // in the diagnostic line.
            if (!loadError)
                loadError = QStringLiteral("Theme API %1 is unsupported; expected %2.")
                                .arg(theme.themeApiVersion())
                                .arg(expected);
            report(QStringLiteral("Widget theme compatibility failed for instance %1.").arg(id));
        }
    } catch (const std::exception &error) {
        // An unreadable theme is replaced by the default one, while the settings decoded above
        // remain in use.
        theme = WidgetThemeConfig();
        if (!loadError)
            loadError = QStringLiteral("Invalid theme configuration: ")
                        + (dynamic_cast<const LumoraException *>(&error)
                               ? dynamic_cast<const LumoraException *>(&error)->message()
                               : exceptionText(error));
        report(QStringLiteral("Widget theme load failed for instance %1.").arg(id));
    }

    // The version passed on is the one in the row, not the definition's, so a mismatch stays
    // visible to the caller.
    return WidgetInstance(id, widgetType, row.text(u"name"), std::move(settings), schemaVersion, std::move(theme),
                          UtcTime::fromMicros(row.integer(u"created_at_us")),
                          UtcTime::fromMicros(row.integer(u"updated_at_us")), std::move(loadError));
}

void SqliteWidgetInstanceRepository::report(const QString &line) const
{
    if (_diagnostic)
        _diagnostic(line);
}

QCoro::Task<void> SqliteWidgetInstanceRepository::insert(WidgetInstance instance)
{
    const QString sql = QStringLiteral("INSERT INTO widget_instances (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(widgetInstanceColumns);
    // Same order as widgetInstanceColumns, one value for each placeholder.
    const SqliteParams params{instance.id(),
                              instance.widgetType(),
                              instance.name(),
                              dumpJsonText(instance.settings()->toJson()),
                              static_cast<qint64>(instance.settingsSchemaVersion()),
                              dumpJsonText(instance.theme().toJson()),
                              static_cast<qint64>(instance.createdAt().micros()),
                              static_cast<qint64>(instance.updatedAt().micros())};
    co_await _database.execute(sql, params);
}

// Rewrites the editable columns; the widget type and the creation time keep the values from
// insert(). An id without a row matches nothing, so no row is created.
QCoro::Task<void> SqliteWidgetInstanceRepository::update(WidgetInstance instance)
{
    const QString sql = QStringLiteral(
        "UPDATE widget_instances SET name = ?, settings_json = ?, settings_schema_version = ?, theme_json = ?, "
        "updated_at_us = ? WHERE widget_id = ?");
    // The id comes last because its placeholder stands in the WHERE clause, after those of SET.
    const SqliteParams params{instance.name(),
                              dumpJsonText(instance.settings()->toJson()),
                              static_cast<qint64>(instance.settingsSchemaVersion()),
                              dumpJsonText(instance.theme().toJson()),
                              static_cast<qint64>(instance.updatedAt().micros()),
                              instance.id()};
    co_await _database.execute(sql, params);
}

// Leaves settings_json alone, so a theme can be changed without decoding or rewriting the
// settings.
QCoro::Task<void> SqliteWidgetInstanceRepository::updateTheme(QString id, WidgetThemeConfig theme, UtcTime updatedAt)
{
    const QString sql = QStringLiteral("UPDATE widget_instances SET theme_json = ?, updated_at_us = ? WHERE widget_id = ?");
    const SqliteParams params{dumpJsonText(theme.toJson()), static_cast<qint64>(updatedAt.micros()), std::move(id)};
    co_await _database.execute(sql, params);
}

// Does not touch settings_schema_version: the JSON must already have the form of the version in
// the row, because decodeRow() judges it by that number.
QCoro::Task<void> SqliteWidgetInstanceRepository::updateSettings(QString id, Json settings, UtcTime updatedAt)
{
    const QString sql =
        QStringLiteral("UPDATE widget_instances SET settings_json = ?, updated_at_us = ? WHERE widget_id = ?");
    const SqliteParams params{dumpJsonText(settings), static_cast<qint64>(updatedAt.micros()), std::move(id)};
    co_await _database.execute(sql, params);
}

// An id without a row deletes nothing.
QCoro::Task<void> SqliteWidgetInstanceRepository::remove(QString id)
{
    const QString sql = QStringLiteral("DELETE FROM widget_instances WHERE widget_id = ?");
    const SqliteParams params{std::move(id)};
    co_await _database.execute(sql, params);
}
