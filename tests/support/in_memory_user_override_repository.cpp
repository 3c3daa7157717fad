/*
 * Keeps the overrides in a plain list behind coroutines, so a test can stop a write midway. Both
 * writes pass the hold first, then the failure switch, and only then change the list and the log,
 * so a failed write leaves no trace in either.
 */
#include "support/in_memory_user_override_repository.h"

#include "core/common/lumora_exception.h"

#include <QCoroSignal>

#include <algorithm>

namespace {

void eraseKey(QList<UserOverride> &overrides, const QString &key)
{
    overrides.erase(std::remove_if(overrides.begin(), overrides.end(),
                                   [&key](const UserOverride &o) { return o.key() == key; }),
                    overrides.end());
}

} // namespace

QCoro::Task<QList<UserOverride>> InMemoryUserOverrideRepository::all()
{
    if (failAll)
        throw StateError(QStringLiteral("overrides unavailable"));
    co_return stored;
}

// One released() signal resumes the writes waiting at that moment. `holdWrites` stays set, so
// later writes wait again.
QCoro::Task<void> InMemoryUserOverrideRepository::waitIfHeld()
{
    if (holdWrites)
        co_await qCoro(this, &InMemoryUserOverrideRepository::released);
}

QCoro::Task<void> InMemoryUserOverrideRepository::upsert(UserOverride override)
{
    co_await waitIfHeld();
    if (failWrites)
        throw StateError(QStringLiteral("write failed"));
    eraseKey(stored, override.key());
    stored.append(override);
    writes.append(QStringLiteral("upsert ") + override.key());
}

QCoro::Task<void> InMemoryUserOverrideRepository::remove(QString key)
{
    co_await waitIfHeld();
    if (failWrites)
        throw StateError(QStringLiteral("write failed"));
    eraseKey(stored, key);
    writes.append(QStringLiteral("remove ") + key);
}

#include "moc_in_memory_user_override_repository.cpp"
