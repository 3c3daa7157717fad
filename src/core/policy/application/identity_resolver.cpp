/*
 * Holds the overrides in a hash for lookup and their keys in a list for order; the two must change
 * together. Lookups are answered from memory, while a change goes to memory, then to the write
 * queue, then to listeners, so a listener that asks back gets the new state. initialize() discards
 * what memory holds, so it belongs before the first change.
 */
#include "core/policy/application/identity_resolver.h"

#include "core/common/well_formed_unicode.h"
#include "core/policy/domain/user_override_repository.h"

IdentityResolver::IdentityResolver(AsyncWriteQueue::ErrorHandler onWriteError, UserOverrideRepository &repository,
                                   QObject *parent)
    : QObject(parent), _repository(repository), _writes(std::move(onWriteError))
{
}

IdentityResolver::~IdentityResolver() = default;

QCoro::Task<void> IdentityResolver::initialize()
{
    // Taken before the wait, because the resolver may be destroyed while the read is pending;
    // members are touched afterwards only if it still lives.
    const LifetimeToken alive = _lifetime.token();
    const QList<UserOverride> stored = co_await _repository.all();
    if (!alive)
        co_return;
    _overrides.clear();
    _order.clear();
    for (const UserOverride &override : stored)
        store(override);
}

void IdentityResolver::store(const UserOverride &override)
{
    const QString key = override.key();
    if (!_overrides.contains(key))
        _order.append(key);
    _overrides.insert(key, override);
}

ResolvedPlatformUser IdentityResolver::resolve(const PlatformUser &user) const
{
    const QString platformName = ensureWellFormedUnicode(user.displayName());
    QString displayName = platformName;
    const auto found = _overrides.constFind(user.key());
    if (found != _overrides.constEnd() && found->customName()) {
        // A custom name "  Ann " shows as "Ann", while one of blanks only leaves the platform name
        // in place.
        const QString custom = ensureWellFormedUnicode(*found->customName()).trimmed();
        if (!custom.isEmpty())
            displayName = custom;
    }
    return ResolvedPlatformUser(user.platform(), user.platformUserId(), platformName, displayName, user.avatarUrl(),
                                user.roles(), user.badges());
}

std::optional<UserOverride> IdentityResolver::overrideForKey(const QString &key) const
{
    const auto found = _overrides.constFind(key);
    if (found == _overrides.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<UserOverride> IdentityResolver::overrideFor(const PlatformUser &user) const
{
    return overrideForKey(user.key());
}

std::optional<UserOverride> IdentityResolver::overrideForResolved(const ResolvedPlatformUser &user) const
{
    return overrideForKey(user.key());
}

QList<UserOverride> IdentityResolver::overrides() const
{
    QList<UserOverride> list;
    list.reserve(_order.size());
    for (const QString &key : _order)
        list.append(_overrides.value(key));
    return list;
}

void IdentityResolver::upsertOverride(const UserOverride &override)
{
    store(override);
    // The job captures the repository and a copy of the override, not the resolver, so the
    // repository must outlive the queued jobs.
    _writes.add([repository = &_repository, override] { return repository->upsert(override); });
    if (!_closed)
        emit overrideChanged(UserOverrideChange{override.key(), override});
}

void IdentityResolver::removeOverride(const QString &key)
{
    if (_overrides.remove(key))
        _order.removeOne(key);
    // Queued even if memory lacked the key, so a row that exists only in storage is deleted too.
    _writes.add([repository = &_repository, key] { return repository->remove(key); });
    if (!_closed)
        emit overrideChanged(UserOverrideChange{key, std::nullopt});
}

QCoro::Task<void> IdentityResolver::flush() { return _writes.idle(); }

QCoro::Task<void> IdentityResolver::dispose()
{
    const LifetimeToken alive = _lifetime.token();
    co_await _writes.idle();
    // Set after the wait, so changes made meanwhile are still announced. Later changes still reach
    // memory and the queue; only the signal stops.
    if (alive)
        _closed = true;
}

#include "moc_identity_resolver.cpp"
