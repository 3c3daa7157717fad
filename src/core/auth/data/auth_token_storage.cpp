/*
 * Keeps two secrets, the refresh token and the pending verifier, in a credential store under keys
 * that may carry a scope suffix. Reads and clears go through two shared helpers, which also handle
 * the unscoped key when migration is on; writes go straight to the scoped key. After a wait, the
 * helpers check a lifetime token before they use the store reference again, because that reference
 * is a member.
 */
#include "core/auth/data/auth_token_storage.h"

#include "core/auth/credential_store.h"

namespace {

CredentialStoreException tokenStorageClosed()
{
    return CredentialStoreException(QStringLiteral("The token storage was closed."));
}

} // namespace

AuthTokenStorage::AuthTokenStorage(CredentialStore &store, const QString &scope, bool migrateLegacy)
    : _store(store), _scope(scope.trimmed()), _migrateLegacy(migrateLegacy)
{
}

QString AuthTokenStorage::scopedKey(const QString &legacyKey) const
{
    // The scope was trimmed in the constructor, so a scope of blanks alone also yields the legacy
    // key.
    return _scope.isEmpty() ? legacyKey : legacyKey + QLatin1Char('.') + _scope;
}

QCoro::Task<std::optional<QString>> AuthTokenStorage::readWithLegacyMigration(QString legacyKey)
{
    const LifetimeToken alive = _lifetime.token();
    const QString scoped = scopedKey(legacyKey);
    // With an empty scope both keys are equal; migrating would then write the value and remove it
    // again under the same key.
    const bool migrate = _migrateLegacy && scoped != legacyKey;
    std::optional<QString> value = co_await _store.read(scoped);
    // Returning a found value needs no lifetime check, since only locals are used from here.
    if (value || !migrate)
        co_return value;
    if (!alive)
        throw tokenStorageClosed();
    std::optional<QString> legacy = co_await _store.read(legacyKey);
    if (!legacy)
        co_return std::nullopt;
    if (!alive)
        throw tokenStorageClosed();
    // The scoped copy is written before the legacy one is removed, so a failed write throws with
    // the legacy value still in place.
    co_await _store.write(scoped, *legacy);
    if (!alive)
        throw tokenStorageClosed();
    co_await _store.remove(legacyKey);
    co_return legacy;
}

QCoro::Task<void> AuthTokenStorage::deleteScopedAndLegacy(QString legacyKey)
{
    const LifetimeToken alive = _lifetime.token();
    const QString scoped = scopedKey(legacyKey);
    const bool removeLegacy = _migrateLegacy && scoped != legacyKey;
    co_await _store.remove(scoped);
    if (!removeLegacy)
        co_return;
    if (!alive)
        throw tokenStorageClosed();
    co_await _store.remove(legacyKey);
}

QCoro::Task<std::optional<QString>> AuthTokenStorage::readRefreshToken()
{
    return readWithLegacyMigration(QLatin1String(legacyRefreshTokenKey));
}

QCoro::Task<void> AuthTokenStorage::writeRefreshToken(QString token)
{
    // The store's task is returned directly: the key is built before the call, and no member is
    // used after the wait.
    return _store.write(refreshTokenKey(), std::move(token));
}

QCoro::Task<std::optional<QString>> AuthTokenStorage::readPendingDesktopVerifier()
{
    return readWithLegacyMigration(QLatin1String(legacyPendingVerifierKey));
}

QCoro::Task<void> AuthTokenStorage::writePendingDesktopVerifier(QString verifier)
{
    return _store.write(pendingVerifierKey(), std::move(verifier));
}

QCoro::Task<void> AuthTokenStorage::clearPendingDesktopVerifier()
{
    return deleteScopedAndLegacy(QLatin1String(legacyPendingVerifierKey));
}

QCoro::Task<void> AuthTokenStorage::clearRefreshToken()
{
    return deleteScopedAndLegacy(QLatin1String(legacyRefreshTokenKey));
}

QCoro::Task<void> AuthTokenStorage::clear()
{
    const LifetimeToken alive = _lifetime.token();
    co_await deleteScopedAndLegacy(QLatin1String(legacyRefreshTokenKey));
    if (!alive)
        throw tokenStorageClosed();
    // Reached only when the refresh token was removed; an error there leaves the pending verifier
    // stored.
    co_await deleteScopedAndLegacy(QLatin1String(legacyPendingVerifierKey));
}
