/*
 * Creates, copies, changes and deletes widget instances, keeping a database row and a separately
 * stored access key in step for each. New rows go through one helper that writes the key first and
 * takes it back if the insert fails. Changes to an existing row pass through a per-instance queue,
 * where each write waits for the one before it, rereads the row and builds the new row from that.
 * Every stored change ends in a signal, and disposing sets a flag that new calls check first and
 * that silences later signals.
 */
#include "features/widgets/application/widget_instance_service.h"

#include "core/common/clock.h"
#include "core/common/id_generator.h"
#include "core/common/lumora_exception.h"
#include "features/widgets/data/secure_widget_access_key_store.h"
#include "features/widgets/data/widget_address_store.h"
#include "features/widgets/data/sqlite_widget_instance_repository.h"
#include "features/widgets/domain/widget_definition_registry.h"

#include <QSet>

WidgetInstanceService::WidgetInstanceService(SecureWidgetAccessKeyStore &keyStore, IdGenerator &idGenerator,
                                             const WidgetDefinitionRegistry &registry,
                                             SqliteWidgetInstanceRepository &repository, Clock &clock,
                                             WidgetAddressStore *addresses, QObject *parent)
    : QObject(parent), _keyStore(keyStore), _idGenerator(idGenerator), _registry(registry), _repository(repository),
      _clock(clock), _addresses(addresses)
{
}

QCoro::Task<std::optional<WidgetInstance>> WidgetInstanceService::findById(QString id)
{
    // Not a coroutine, so after dispose() the StateError leaves the call itself and not a returned
    // task.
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

QString WidgetInstanceService::validatedName(const QString &name)
{
    // Trimmed before it is measured: "  Chat  " counts as 4 characters, and a name of blanks only
    // is refused as empty. Exactly 120 passes and 121 throws. QString counts UTF-16 units, so an
    // emoji outside the basic plane counts as two.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > maxNameLength)
        throw ArgumentError(QStringLiteral("Widget name must contain 1-120 characters."));
    return trimmed;
}

QCoro::Task<WidgetInstance> WidgetInstanceService::require(QString id)
{
    // Checked again here even when the caller has checked, because the service may have been
    // disposed while a queued write waited.
    requireOpen();
    const std::optional<WidgetInstance> instance = co_await _repository.findById(std::move(id));
    if (!instance)
        throw StateError(QStringLiteral("Widget instance not found."));
    co_return *instance;
}

QCoro::Task<void> WidgetInstanceService::insertWithNewKey(WidgetInstance instance)
{
    const QString key = _keyGenerator.next();
    // The key is stored before the row, so a row never appears without its key. If this write
    // throws, nothing has been inserted and there is nothing to undo.
    co_await _keyStore.write(instance.id(), key);
    // Carries the error out of the handler, because C++ does not allow co_await inside a catch
    // block and removing the key has to be awaited.
    std::exception_ptr insertError;
    try {
        co_await _repository.insert(instance);
    } catch (...) {
        insertError = std::current_exception();
    }
    if (!insertError)
        co_return;
    // The key must not outlive the row it was made for; the insert's error
    // is the one the caller needs.
    try {
        co_await _keyStore.remove(instance.id());
    } catch (...) {
        // The insert's failure is what the caller hears about.
    }
    std::rethrow_exception(insertError);
}

QCoro::Task<WidgetInstance> WidgetInstanceService::create(QString name, QString widgetType)
{
    requireOpen();
    // Resolved before anything is stored, so an unknown kind leaves neither key nor row behind.
    // The name check below also comes before the key is written.
    const WidgetDefinition &definition = _registry.resolve(widgetType);
    const UtcTime now = _clock.now();
    const QString id = _idGenerator.next(QStringLiteral("widget"));
    const WidgetInstance instance(id, widgetType, validatedName(name), definition.defaultSettings(),
                                  definition.settingsSchemaVersion(), WidgetThemeConfig(), now, now);
    co_await insertWithNewKey(instance);
    announce(WidgetInstanceChangeKind::created, instance);
    co_return instance;
}

QCoro::Task<WidgetInstance> WidgetInstanceService::duplicate(QString id, QString name)
{
    const WidgetInstance source = co_await require(std::move(id));
    // Refused before settings() is dereferenced for the copy below.
    if (source.loadError())
        throw StateError(*source.loadError());
    const UtcTime now = _clock.now();
    const QString copyId = _idGenerator.next(QStringLiteral("widget"));
    const QString copyName = validatedName(name);
    const WidgetDefinition &definition = _registry.resolve(source.widgetType());
    // Through JSON both ways, so the copy shares nothing with its source.
    const WidgetInstance copy(copyId, source.widgetType(), copyName,
                              definition.decodeSettings(source.settings()->toJson()), source.settingsSchemaVersion(),
                              WidgetThemeConfig::fromJson(source.theme().toJson()), now, now);
    co_await insertWithNewKey(copy);
    announce(WidgetInstanceChangeKind::created, copy);
    co_return copy;
}

// The writes below hand writeInOrder a plain function and are not
// coroutines themselves: every check runs inside the ordered write, on the
// stored row, so a refusal always arrives through the returned task.
QCoro::Task<WidgetInstance> WidgetInstanceService::rename(QString id, QString name)
{
    // The name is captured by value because the function may run much later, after earlier writes
    // of the same instance have finished.
    return writeInOrder(std::move(id), WidgetInstanceChangeKind::renamed, [this, name](const WidgetInstance &current) {
        return current.copyWith({.name = validatedName(name), .updatedAt = _clock.now()});
    });
}

QCoro::Task<WidgetInstance> WidgetInstanceService::updateSettings(QString id, WidgetSettingsPtr settings)
{
    return writeInOrder(std::move(id), WidgetInstanceChangeKind::settings,
                        [this, settings](const WidgetInstance &current) {
                            // Must come before settings->toJson(). Throwing here stores nothing
                            // and still ends this write's turn in the queue.
                            if (!settings)
                                throw ArgumentError(QStringLiteral("Widget settings are required."));
                            const WidgetDefinition &definition = _registry.resolve(current.widgetType());
                            // Settings and schema version come from the same definition, so the
                            // stored version matches the decoder that produced the settings.
                            WidgetSettingsPtr normalized = definition.decodeSettings(settings->toJson());
                            return current.copyWith({.settings = std::move(normalized),
                                                     .settingsSchemaVersion = definition.settingsSchemaVersion(),
                                                     .updatedAt = _clock.now()});
                        });
}

QCoro::Task<WidgetInstance> WidgetInstanceService::updateTheme(QString id, WidgetThemeConfig theme)
{
    return writeInOrder(std::move(id), WidgetInstanceChangeKind::theme, [this, theme](const WidgetInstance &current) {
        const WidgetDefinition &definition = _registry.resolve(current.widgetType());
        // Compared with the kind of the stored row: a theme of API version 2 is refused for a kind
        // whose definition says 1.
        if (theme.themeApiVersion() != definition.themeApiVersion())
            throw StateError(QStringLiteral("Theme is incompatible with widget type %1.").arg(current.widgetType()));
        return current.copyWith({.theme = theme, .updatedAt = _clock.now()});
    });
}

// Example: write A gets ticket 1 and finds no entry. B, asked for meanwhile, gets ticket 2,
// remembers A's completion and replaces the entry. When A finishes, it sees ticket 2 and leaves
// the entry alone; B then reads the row A stored, and removes the entry at its own end.
QCoro::Task<WidgetInstance> WidgetInstanceService::writeInOrder(QString id, WidgetInstanceChangeKind kind,
                                                                InstanceWrite write)
{
    requireOpen();
    // Read before this write puts in its own entry, or it would wait for itself. Nothing suspends
    // between here and the insert, so two calls cannot pick the same predecessor.
    const std::optional<Completion> previous =
        _writeTails.contains(id) ? std::optional<Completion>(_writeTails.value(id).done) : std::nullopt;
    // Tickets start at 1, so the default 0 of a missing entry never matches one. The map holds a
    // copy of this turn, so the queue relies on copies of a Completion sharing one state.
    const WriteTurn mine{++_lastWriteTicket, Completion()};
    _writeTails.insert(id, mine);
    const auto finish = [this, id, mine] {
        mine.done.complete();
        // Only the last write asked for clears the entry; a later one has
        // taken its place otherwise.
        if (_writeTails.value(id).ticket == mine.ticket)
            _writeTails.remove(id);
    };
    try {
        // A failed predecessor completes as well, so its error stays with its own caller and this
        // write goes ahead on the row as it is.
        if (previous)
            co_await previous->wait();
        const WidgetInstance current = co_await require(id);
        const WidgetInstance updated = write(current);
        co_await _repository.update(updated);
        finish();
        announce(kind, updated);
        co_return updated;
    } catch (...) {
        // Without this, a refused or failed write would leave every later write to the instance
        // waiting forever.
        finish();
        throw;
    }
}

QCoro::Task<void> WidgetInstanceService::remove(QString id)
{
    // Loaded first because the announcement needs the instance after its row is gone. An unknown
    // id fails here, before anything is deleted.
    const WidgetInstance instance = co_await require(id);
    co_await _repository.remove(id);
    // Remembered before the key goes: from now on a page with the widget's
    // address is told it is deleted, never to come back for a key.
    _deletedThisRun.insert(id);
    if (_addresses) {
        try {
            _addresses->widgetDeleted(id);
        } catch (const std::exception &) {
            // The row is gone all the same; this run still remembers it.
        }
    }
    co_await _keyStore.remove(id);
    announce(WidgetInstanceChangeKind::deleted, instance);
}

bool WidgetInstanceService::wasDeleted(const QString &id) const
{
    // Answers after dispose() too, since it does not call requireOpen().
    return _deletedThisRun.contains(id) || (_addresses && _addresses->wasDeleted(id));
}

QCoro::Task<QString> WidgetInstanceService::nextAvailableName(QString name)
{
    const QString validated = validatedName(name);
    QSet<QString> taken;
    for (const WidgetInstance &instance : co_await all())
        taken.insert(instance.name());
    if (!taken.contains(validated))
        co_return validated;
    // With "Chat" and "Chat 2" taken, "Chat" becomes "Chat 3". Names are compared exactly, so
    // "chat" does not block "Chat".
    for (int number = 2;; ++number) {
        const QString candidate = validated + QLatin1Char(' ') + QString::number(number);
        if (!taken.contains(candidate))
            co_return candidate;
    }
}

QUrl WidgetInstanceService::browserSourceUrl(const QString &accessKey, const WidgetInstance &instance, int port,
                                             const QUrl &bootstrapUri)
{
    // Id and key are percent-encoded so that an "&" or "=" inside them cannot split the fragment:
    // "a&b" becomes "a%26b". Browsers do not send the fragment with the request, so the key stays
    // on the page's side.
    const QString fragment = QStringLiteral("instance=") + QString::fromLatin1(QUrl::toPercentEncoding(instance.id()))
                             + QStringLiteral("&key=") + QString::fromLatin1(QUrl::toPercentEncoding(accessKey))
                             + QStringLiteral("&port=") + QString::number(port);
    QUrl address(bootstrapUri);
    // Tolerant mode keeps the escapes made above; decoded mode would turn "%26" into "%2526". A
    // fragment already in the bootstrap address is replaced.
    address.setFragment(fragment, QUrl::TolerantMode);
    return address;
}

void WidgetInstanceService::announce(WidgetInstanceChangeKind kind, const WidgetInstance &instance)
{
    // A write that was already storing when the service was disposed still keeps its row, but
    // nobody is told.
    if (!_disposed)
        Q_EMIT changed(WidgetInstanceChange{kind, instance});
}

QCoro::Task<void> WidgetInstanceService::dispose()
{
    // Does not wait for running writes. One still queued fails in require() when its turn comes.
    _disposed = true;
    co_return;
}

void WidgetInstanceService::requireOpen() const
{
    if (_disposed)
        throw StateError(QStringLiteral("Widget instance service is disposed."));
}

#include "moc_widget_instance_service.cpp"
