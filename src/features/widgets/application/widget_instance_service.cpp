#include "features/widgets/application/widget_instance_service.h"

#include "core/common/lumora_exception.h"
#include "features/widgets/data/secure_widget_access_key_store.h"
#include "features/widgets/data/sqlite_widget_instance_repository.h"

WidgetInstanceService::WidgetInstanceService(SecureWidgetAccessKeyStore &keyStore, IdGenerator &idGenerator,
                                             const WidgetDefinitionRegistry &registry,
                                             SqliteWidgetInstanceRepository &repository)
    : _keyStore(keyStore), _idGenerator(idGenerator), _registry(registry), _repository(repository)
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
