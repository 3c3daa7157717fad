#include "features/widgets/application/widget_instance_service.h"

#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "features/widgets/data/secure_widget_access_key_store.h"
#include "features/widgets/data/sqlite_widget_instance_repository.h"
#include "features/widgets/domain/widget_definition_registry.h"

WidgetInstanceService::WidgetInstanceService(SecureWidgetAccessKeyStore &keyStore, IdGenerator &idGenerator,
                                             const WidgetDefinitionRegistry &registry,
                                             SqliteWidgetInstanceRepository &repository, Clock &clock, QObject *parent)
    : QObject(parent), _keyStore(keyStore), _idGenerator(idGenerator), _registry(registry), _repository(repository),
      _clock(clock)
{
}

QCoro::Task<std::optional<WidgetInstance>> WidgetInstanceService::findById(QString id)
{
    requireOpen();
    return _repository.findById(std::move(id));
}

QCoro::Task<QList<WidgetInstance>> WidgetInstanceService::all()
{
    requireOpen();
    return _repository.all();
}

QCoro::Task<std::optional<QString>> WidgetInstanceService::accessKeyFor(QString id)
{
    requireOpen();
    return _keyStore.read(std::move(id));
}

QCoro::Task<WidgetInstance> WidgetInstanceService::requireAvailable(QString id)
{
    requireOpen();
    const std::optional<WidgetInstance> instance = co_await _repository.findById(std::move(id));
    if (!instance || !instance->isAvailable())
        throw StateError(QStringLiteral("Widget instance is unavailable."));
    co_return *instance;
}

QCoro::Task<WidgetInstance> WidgetInstanceService::updateTheme(QString id, WidgetThemeConfig theme)
{
    if (theme.themeApiVersion() != 1)
        throw ArgumentError(QStringLiteral("Invalid argument (themeApiVersion): must be 1"));
    const WidgetInstance current = co_await requireAvailable(id);
    const UtcTime now = _clock.now();
    co_await _repository.updateTheme(id, theme, now);
    const WidgetInstance updated = current.withTheme(std::move(theme), now);
    if (!_disposed)
        Q_EMIT changed(WidgetInstanceChange{WidgetInstanceChangeKind::theme, updated});
    co_return WidgetInstance(updated);
}

QCoro::Task<WidgetInstance> WidgetInstanceService::updateSettings(QString id, Json settings)
{
    const WidgetInstance current = co_await requireAvailable(id);
    const WidgetSettingsPtr decoded = _registry.resolve(current.widgetType()).decodeSettings(settings);
    const UtcTime now = _clock.now();
    co_await _repository.updateSettings(id, decoded->toJson(), now);
    const WidgetInstance updated = current.withSettings(decoded, now);
    if (!_disposed)
        Q_EMIT changed(WidgetInstanceChange{WidgetInstanceChangeKind::settings, updated});
    co_return WidgetInstance(updated);
}

QCoro::Task<void> WidgetInstanceService::remove(QString id)
{
    requireOpen();
    const std::optional<WidgetInstance> instance = co_await _repository.findById(id);
    if (!instance)
        co_return;
    co_await _repository.remove(id);
    co_await _keyStore.remove(id);
    if (!_disposed)
        Q_EMIT changed(WidgetInstanceChange{WidgetInstanceChangeKind::deleted, *instance});
}

QCoro::Task<void> WidgetInstanceService::dispose()
{
    _disposed = true;
    co_return;
}

void WidgetInstanceService::requireOpen() const
{
    if (_disposed)
        throw StateError(QStringLiteral("Widget instance service is disposed."));
}

#include "moc_widget_instance_service.cpp"
