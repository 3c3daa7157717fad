#pragma once

#include "core/common/completion.h"
#include "features/widgets/data/widget_access_key_generator.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_instance_change.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

class Clock;
class IdGenerator;
class SecureWidgetAccessKeyStore;
class SqliteWidgetInstanceRepository;
class WidgetAddressStore;
class WidgetDefinitionRegistry;

// The widget instances of the account: creates, copies, renames, updates
// and deletes them, each with its own access key in the secure key store,
// and announces every stored change on `changed` (synchronously, after the
// store has the change, before the caller's task completes). After
// dispose() every call fails with StateError.
//
// Writes to one instance run one at a time in call order, and each reads
// the row as the previous write left it, so a settings edit and an
// appearance edit made at nearly the same time both survive.
class WidgetInstanceService : public QObject {
    Q_OBJECT

public:
    static constexpr int maxNameLength = 120;

    WidgetInstanceService(SecureWidgetAccessKeyStore &keyStore, IdGenerator &idGenerator,
                          const WidgetDefinitionRegistry &registry, SqliteWidgetInstanceRepository &repository,
                          Clock &clock, WidgetAddressStore *addresses = nullptr, QObject *parent = nullptr);

    QCoro::Task<std::optional<WidgetInstance>> findById(QString id);
    // Every instance, oldest first. (Virtual so a test can hold a read back.)
    virtual QCoro::Task<QList<WidgetInstance>> all();
    QCoro::Task<std::optional<QString>> accessKeyFor(QString id);
    const WidgetDefinitionRegistry &registry() const { return _registry; }
    // Where new instances get their access keys from.
    const WidgetAccessKeyGenerator &accessKeyGenerator() const { return _keyGenerator; }

    // A new instance of the kind with its defaults and a new access key;
    // announces "created". ArgumentError for a name that is not 1 to 120
    // characters after trimming; UnsupportedError for an unknown kind.
    QCoro::Task<WidgetInstance> create(QString name, QString widgetType);
    // A copy with its own id, key, settings and theme; announces "created".
    // StateError with the load error for a source that failed to load.
    QCoro::Task<WidgetInstance> duplicate(QString id, QString name);
    // Announces "renamed"; another instance may carry the same name.
    QCoro::Task<WidgetInstance> rename(QString id, QString name);
    // Normalizes the settings through the kind's decoder (throws what it
    // throws, nothing stored), stores them and announces "settings".
    QCoro::Task<WidgetInstance> updateSettings(QString id, WidgetSettingsPtr settings);
    // Stores the theme (its API version must be 1) and announces "theme".
    QCoro::Task<WidgetInstance> updateTheme(QString id, WidgetThemeConfig theme);
    // Deletes the row, remembers that the account deleted the widget, then
    // deletes the access key and announces "deleted".
    QCoro::Task<void> remove(QString id);
    // The account deleted that widget: in this run, and given the address
    // store in earlier ones too (its newest deletions). A page that still
    // holds the widget's address is told so for good.
    bool wasDeleted(const QString &id) const;
    // The name when no instance has it, else the name with " 2", " 3", …
    QCoro::Task<QString> nextAvailableName(QString name);
    // The bootstrap address with the fragment "instance=…&key=…&port=…".
    static QUrl browserSourceUrl(const QString &accessKey, const WidgetInstance &instance, int port,
                                 const QUrl &bootstrapUri);
    // The trimmed name; ArgumentError unless it has 1 to 120 characters.
    static QString validatedName(const QString &name);

    QCoro::Task<void> dispose();
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void changed(const WidgetInstanceChange &change);

private:
    // Makes the new row from the stored one; throws to refuse the change.
    using InstanceWrite = std::function<WidgetInstance(const WidgetInstance &current)>;

    void requireOpen() const;
    QCoro::Task<WidgetInstance> require(QString id);
    // Runs the write after the writes of the instance asked for before it,
    // on the row as they left it, and announces its result as `kind`.
    QCoro::Task<WidgetInstance> writeInOrder(QString id, WidgetInstanceChangeKind kind, InstanceWrite write);
    QCoro::Task<void> insertWithNewKey(WidgetInstance instance);
    void announce(WidgetInstanceChangeKind kind, const WidgetInstance &instance);

    SecureWidgetAccessKeyStore &_keyStore;
    IdGenerator &_idGenerator;
    const WidgetDefinitionRegistry &_registry;
    SqliteWidgetInstanceRepository &_repository;
    Clock &_clock;
    WidgetAddressStore *_addresses = nullptr;
    // Deleted in this run (also when the address store could not keep it).
    QSet<QString> _deletedThisRun;
    WidgetAccessKeyGenerator _keyGenerator;
    struct WriteTurn {
        quint64 ticket = 0;
        Completion done;
    };
    // The last write asked for, per instance id, while one is pending.
    QHash<QString, WriteTurn> _writeTails;
    quint64 _lastWriteTicket = 0;
    bool _disposed = false;
};
