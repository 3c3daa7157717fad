#pragma once

#include "features/widgets/domain/widget_instance.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

class IdGenerator;
class SecureWidgetAccessKeyStore;
class SqliteWidgetInstanceRepository;
class WidgetDefinitionRegistry;

// The widget instances of the account: reads through the repository and
// the access key of each instance from the secure key store. After
// dispose() every call fails with StateError.
class WidgetInstanceService {
public:
    WidgetInstanceService(SecureWidgetAccessKeyStore &keyStore, IdGenerator &idGenerator,
                          const WidgetDefinitionRegistry &registry, SqliteWidgetInstanceRepository &repository);

    QCoro::Task<std::optional<WidgetInstance>> findById(QString id);
    // Every instance, oldest first.
    QCoro::Task<QList<WidgetInstance>> all();
    QCoro::Task<std::optional<QString>> accessKeyFor(QString id);
    const WidgetDefinitionRegistry &registry() const { return _registry; }

    QCoro::Task<void> dispose();
    bool isDisposed() const { return _disposed; }

private:
    void requireOpen() const;

    SecureWidgetAccessKeyStore &_keyStore;
    IdGenerator &_idGenerator;
    const WidgetDefinitionRegistry &_registry;
    SqliteWidgetInstanceRepository &_repository;
    bool _disposed = false;
};
