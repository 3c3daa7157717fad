#pragma once

#include "core/common/lifetime_guard.h"

#include <QString>

#include <QCoroTask>

#include <optional>

class CredentialStore;

// The account's secrets in the secure credential store: the refresh token
// and the verifier of a browser sign-in that has not come back yet. Keys are
// scoped by server environment ("lumora.auth.refresh_token.production"); an
// empty scope uses the unscoped legacy keys. With legacy migration on, a
// value found only under the legacy key moves to the scoped key on first
// read, and deletes remove both.
// Errors of the credential store reach the caller unchanged.
//
// The storage may be destroyed while an operation waits on the store (an
// account session is freed while its sign-in is still reading): the
// operation then stops at its next step without touching the storage and
// fails with CredentialStoreException, except a read whose value is already
// in hand, which still returns it. The store must outlive the storage.
class AuthTokenStorage {
public:
    static constexpr const char *legacyRefreshTokenKey = "lumora.auth.refresh_token";
    static constexpr const char *legacyPendingVerifierKey = "lumora.auth.pending_desktop_verifier";

    AuthTokenStorage(CredentialStore &store, const QString &scope, bool migrateLegacy = false);

    QString refreshTokenKey() const { return scopedKey(QLatin1String(legacyRefreshTokenKey)); }
    QString pendingVerifierKey() const { return scopedKey(QLatin1String(legacyPendingVerifierKey)); }

    QCoro::Task<std::optional<QString>> readRefreshToken();
    QCoro::Task<void> writeRefreshToken(QString token);
    QCoro::Task<std::optional<QString>> readPendingDesktopVerifier();
    QCoro::Task<void> writePendingDesktopVerifier(QString verifier);
    QCoro::Task<void> clearPendingDesktopVerifier();
    // Removes only the refresh token.
    QCoro::Task<void> clearRefreshToken();
    // The refresh token first, then the pending verifier.
    QCoro::Task<void> clear();

private:
    QString scopedKey(const QString &legacyKey) const;
    QCoro::Task<std::optional<QString>> readWithLegacyMigration(QString legacyKey);
    QCoro::Task<void> deleteScopedAndLegacy(QString legacyKey);

    CredentialStore &_store;
    QString _scope;
    bool _migrateLegacy = false;
    LifetimeGuard _lifetime;
};
