/*
 * Passes credential operations to a platform store until one fails as unavailable, then keeps
 * values in a map in memory. The switch is one way and reports a notice once; reads and writes
 * then use the map alone, while removals still try the platform store too. Other failures reach
 * the caller and leave the mode unchanged.
 */
#include "core/auth/data/fallback_credential_store.h"

#include <QDebug>

namespace {

bool isUnavailable(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CredentialStoreException &storeError) {
        return storeError.isUnavailable();
    } catch (...) {
        // An exception of another type does not count as unavailable, so the callers rethrow it
        // instead of switching.
        return false;
    }
}

void throwIfGone(const LifetimeToken &alive)
{
    if (!alive)
        throw CredentialStoreException(QStringLiteral("The credential store was closed."));
}

} // namespace

FallbackCredentialStore::FallbackCredentialStore(std::unique_ptr<CredentialStore> platformStore,
                                                 NoticeHandler onNotice)
    : _platformStore(std::move(platformStore)), _onNotice(std::move(onNotice))
{
}

QString FallbackCredentialStore::notice()
{
    return QStringLiteral("No secure credential store is available on this system, so your Lumora sign-in "
                          "will not be remembered after you close the app.");
}

void FallbackCredentialStore::switchToMemory()
{
    if (_inMemory)
        return;
    // Set before the handler runs, so a nested call from it returns at once and the notice is not
    // repeated.
    _inMemory = true;
    qWarning().noquote() << "[CredentialStore]" << notice();
    if (_onNotice)
        _onNotice(notice());
}

QCoro::Task<std::optional<QString>> FallbackCredentialStore::read(QString key)
{
    const LifetimeToken alive = _lifetime.token();
    if (!_inMemory) {
        std::exception_ptr error;
        try {
            co_return co_await _platformStore->read(key);
        } catch (...) {
            error = std::current_exception();
        }
        // Must come before switchToMemory, which changes members; if the store is gone, this error
        // replaces the original one.
        throwIfGone(alive);
        if (!isUnavailable(error))
            std::rethrow_exception(error);
        switchToMemory();
    }
    // A read that has just caused the switch also ends here, and gets nothing unless the map holds
    // the key.
    const auto it = _memory.constFind(key);
    co_return it == _memory.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> FallbackCredentialStore::write(QString key, QString value)
{
    const LifetimeToken alive = _lifetime.token();
    if (!_inMemory) {
        std::exception_ptr error;
        try {
            co_await _platformStore->write(key, value);
            co_return;
        } catch (...) {
            error = std::current_exception();
        }
        throwIfGone(alive);
        if (!isUnavailable(error))
            std::rethrow_exception(error);
        switchToMemory();
    }
    // The platform call received copies, so key and value are still intact, and the write that
    // found no store succeeds in memory.
    _memory.insert(key, value);
}

QCoro::Task<void> FallbackCredentialStore::remove(QString key)
{
    // Removal always tries the platform store, also after the fall back to
    // memory: a token written there in an earlier run would otherwise sign
    // the account back in at the next start.
    const LifetimeToken alive = _lifetime.token();
    // Done before the wait, while the object is certain to exist, and kept even if the platform
    // removal fails.
    _memory.remove(key);
    std::exception_ptr error;
    try {
        co_await _platformStore->remove(key);
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    throwIfGone(alive);
    if (!isUnavailable(error))
        std::rethrow_exception(error);
    // An unavailable store is not an error for the caller: the removal completes normally.
    switchToMemory();
}
