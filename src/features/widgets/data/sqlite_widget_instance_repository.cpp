#include "features/widgets/data/sqlite_widget_instance_repository.h"

#include "core/common/lumora_exception.h"
#include "core/storage/database/lumora_database.h"
#include "features/widgets/domain/spotify_queue_widget_settings.h"
#include "features/widgets/domain/widget_definition_registry.h"

namespace {

const QString widgetInstanceColumns = QStringLiteral(
    "widget_id, widget_type, name, settings_json, settings_schema_version, theme_json, created_at_us, updated_at_us");

QString widgetInstanceByIdSql()
{
    return QStringLiteral("SELECT %1 FROM widget_instances WHERE widget_id = ? LIMIT 1").arg(widgetInstanceColumns);
}

QString widgetInstancesInOrderSql()
{
    return QStringLiteral("SELECT %1 FROM widget_instances ORDER BY created_at_us ASC").arg(widgetInstanceColumns);
}

// The settings of a known kind: a JSON object, and for the music queue its strict form.
Json decodeWidgetSettings(const QString &widgetType, const Json &settings)
{
    if (!settings.is_object())
        throw FormatException(QStringLiteral("Widget settings must be a JSON object."));
    if (widgetType == QStringLiteral("spotifyQueue"))
        return SpotifyQueueWidgetSettings::fromJson(settings).toJson();
    return settings;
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

WidgetInstance SqliteWidgetInstanceRepository::decodeRow(const SqliteRow &row) const
{
    const QString id = row.text(u"widget_id");
    const QString widgetType = row.text(u"widget_type");
    const int schemaVersion = static_cast<int>(row.integer(u"settings_schema_version"));
    std::optional<QString> loadError;

    Json settings = Json::object();
    try {
        settings = parseJson(row.text(u"settings_json"));
    } catch (const std::exception &error) {
        loadError = QStringLiteral("Invalid widget settings: ") + exceptionText(error);
    }
    if (!loadError) {
        const std::optional<WidgetDefinition> definition = _registry.tryResolve(widgetType);
        if (!definition) {
            loadError = QStringLiteral("Unknown widget type \"%1\".").arg(widgetType);
        } else if (schemaVersion != definition->settingsSchemaVersion()) {
            loadError = QStringLiteral("Unsupported widget settings version %1; expected %2.")
                            .arg(schemaVersion)
                            .arg(definition->settingsSchemaVersion());
        } else {
            try {
                settings = decodeWidgetSettings(widgetType, settings);
            } catch (const LumoraException &error) {
                loadError = QStringLiteral("Invalid widget settings: ") + error.message();
                if (_diagnostic)
                    _diagnostic(QStringLiteral("Widget settings load failed for instance %1.").arg(id));
            }
        }
    }

    Json theme = WidgetInstance::defaultTheme();
    try {
        const Json stored = parseJson(row.text(u"theme_json"));
        if (!stored.is_object())
            throw FormatException(QStringLiteral("Theme configuration must be a JSON object."));
        const auto version = stored.find("themeApiVersion");
        if (version != stored.end() && !isJsonInteger(*version))
            throw FormatException(QStringLiteral("themeApiVersion must be an integer."));
        theme = stored;
        const qint64 apiVersion = version == stored.end() ? 1 : version->get<qint64>();
        if (apiVersion != 1 && !loadError)
            loadError = QStringLiteral("Theme API %1 is unsupported; expected 1.").arg(apiVersion);
    } catch (const std::exception &error) {
        if (!loadError)
            loadError = QStringLiteral("Invalid theme configuration: ") + exceptionText(error);
    }

    return WidgetInstance(id, widgetType, row.text(u"name"), std::move(settings), schemaVersion, std::move(theme),
                          UtcTime::fromMicros(row.integer(u"created_at_us")),
                          UtcTime::fromMicros(row.integer(u"updated_at_us")), std::move(loadError));
}
