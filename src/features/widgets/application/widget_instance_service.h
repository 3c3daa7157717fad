#pragma once

#include "features/widgets/data/widget_access_key_generator.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_instance_change.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class Clock;
class IdGenerator;
class SecureWidgetAccessKeyStore;
class SqliteWidgetInstanceRepository;
class WidgetDefinitionRegistry;

// The widget instances of the account: reads through the repository and
// the access key of each instance from the secure key store; stores theme
// and settings changes and deletions and announces each on `changed`
// (synchronously, after the store has the change). After dispose() every
// call fails with StateError.
class WidgetInstanceService : public QObject {
    Q_OBJECT

public:
    WidgetInstanceService(SecureWidgetAccessKeyStore &keyStore, IdGenerator &idGenerator,
                          const WidgetDefinitionRegistry &registry, SqliteWidgetInstanceRepository &repository,
                          Clock &clock, QObject *parent = nullptr);

    QCoro::Task<std::optional<WidgetInstance>> findById(QString id);
    // Every instance, oldest first.
    QCoro::Task<QList<WidgetInstance>> all();
    QCoro::Task<std::optional<QString>> accessKeyFor(QString id);
    const WidgetDefinitionRegistry &registry() const { return _registry; }
    // Where new instances get their access keys from.
    const WidgetAccessKeyGenerator &accessKeyGenerator() const { return _keyGenerator; }

    // Stores the theme (its API version must be 1) and announces "theme".
    // StateError "Widget instance is unavailable." for a missing instance
    // or one with a load error.
    QCoro::Task<WidgetInstance> updateTheme(QString id, WidgetThemeConfig theme);
    // Decodes the settings with the kind's definition (throws what it
    // throws), stores them and announces "settings".
    QCoro::Task<WidgetInstance> updateSettings(QString id, Json settings);
    // Deletes the row and the access key, then announces "deleted"; nothing
    // for a missing instance.
    QCoro::Task<void> remove(QString id);

    QCoro::Task<void> dispose();
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void changed(const WidgetInstanceChange &change);

private:
    void requireOpen() const;
    QCoro::Task<WidgetInstance> requireAvailable(QString id);

    SecureWidgetAccessKeyStore &_keyStore;
    IdGenerator &_idGenerator;
    const WidgetDefinitionRegistry &_registry;
    SqliteWidgetInstanceRepository &_repository;
    Clock &_clock;
    WidgetAccessKeyGenerator _keyGenerator;
    bool _disposed = false;
};
