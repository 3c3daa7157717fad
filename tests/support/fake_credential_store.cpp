/*
 * Scripts the outcome of credential operations and keeps the values in a map. Each read, write or
 * remove first awaits begin(), which logs it, runs the hook, picks the outcome and suspends. The
 * map is touched only after begin() returns normally, so a failed write or remove leaves it
 * unchanged.
 */
#include "fake_credential_store.h"

#include "next_turn.h"

namespace {

QString operationName(FakeCredentialStore::Operation operation)
{
    switch (operation) {
    case FakeCredentialStore::Operation::read: return QStringLiteral("read");
    case FakeCredentialStore::Operation::write: return QStringLiteral("write");
    case FakeCredentialStore::Operation::remove: return QStringLiteral("remove");
    }
    return {};
}

} // namespace

QCoro::Task<void> FakeCredentialStore::begin(Operation operation, const QString &key)
{
    _log.append(operationName(operation) + QLatin1Char(' ') + key);
    if (_onOperation)
        _onOperation(operation, key);
    // The outcome is settled before the suspension, but after the hook, so a hook can still script
    // the operation it is called for. A one-time failure wins over a permanent one and is used up
    // even when the store is unavailable.
    const bool unavailable = _unavailable;
    std::optional<QString> failure;
    if (_nextFail.contains(operation))
        failure = _nextFail.take(operation);
    else if (_alwaysFail.contains(operation))
        failure = _alwaysFail.value(operation);
    // The weak pointer lives in the coroutine frame, so it can be checked after the store is gone.
    // The throw also keeps the awaiting operation from reaching the map.
    const std::weak_ptr<bool> alive = _alive;
    NextTurn nextTurn;
    co_await nextTurn;
    if (alive.expired())
        throw CredentialStoreException(QStringLiteral("The credential store was destroyed."));
    if (unavailable)
        throw CredentialStoreException(QStringLiteral("No credential store is available."), true);
    if (failure)
        throw CredentialStoreException(*failure);
}

QCoro::Task<std::optional<QString>> FakeCredentialStore::read(QString key)
{
    co_await begin(Operation::read, key);
    co_return value(key);
}

QCoro::Task<void> FakeCredentialStore::write(QString key, QString value)
{
    co_await begin(Operation::write, key);
    _values.insert(key, value);
}

QCoro::Task<void> FakeCredentialStore::remove(QString key)
{
    co_await begin(Operation::remove, key);
    _values.remove(key);
}

std::optional<QString> FakeCredentialStore::value(const QString &key) const
{
    const auto it = _values.constFind(key);
    if (it == _values.constEnd())
        return std::nullopt;
    return *it;
}

void FakeCredentialStore::failAlways(Operation operation, const QString &message)
{
    _alwaysFail.insert(operation, message);
}

void FakeCredentialStore::failNext(Operation operation, const QString &message)
{
    _nextFail.insert(operation, message);
}

void FakeCredentialStore::clearFailures()
{
    _alwaysFail.clear();
    _nextFail.clear();
    _unavailable = false;
}

int FakeCredentialStore::count(Operation operation) const
{
    // The space ends the operation name, so only the whole word matches.
    const QString prefix = operationName(operation) + QLatin1Char(' ');
    int n = 0;
    for (const QString &entry : _log) {
        if (entry.startsWith(prefix))
            ++n;
    }
    return n;
}
