/*
 * Keeps the account session as separate text entries in the credential store and puts it together
 * again on reading. The access token decides whether a session exists: without it readSession
 * returns nothing and writeSession clears every entry. A token found only under the legacy key is
 * moved to the current one while reading. Store failures reach the caller.
 */
#include "features/yandex_music/data/yandex_music_token_store.h"

#include "core/auth/credential_store.h"

#include <vector>

QCoro::Task<std::optional<YandexMusicAuthSession>> YandexMusicTokenStore::readSession()
{
    // Each awaited value lands in a variable of its own before it is used.
    const std::optional<QString> storedAccess = co_await _store.read(QString::fromLatin1(accessTokenKey));
    QString access = storedAccess.value_or(QString()).trimmed();
    if (access.isEmpty()) {
        const std::optional<QString> storedLegacy = co_await _store.read(QString::fromLatin1(legacyTokenKey));
        const QString legacy = storedLegacy.value_or(QString()).trimmed();
        if (!legacy.isEmpty()) {
            // The new entry is written before the old one is removed, so a failure between the two
            // steps still leaves the token stored.
            co_await _store.write(QString::fromLatin1(accessTokenKey), legacy);
            co_await _store.remove(QString::fromLatin1(legacyTokenKey));
            access = legacy;
        }
    }
    if (access.isEmpty())
        co_return std::nullopt;
    YandexMusicAuthSession session;
    session.accessToken = access;
    const std::optional<QString> storedRefresh = co_await _store.read(QString::fromLatin1(refreshTokenKey));
    const QString refresh = storedRefresh.value_or(QString()).trimmed();
    if (!refresh.isEmpty())
        session.refreshToken = refresh;
    const std::optional<QString> storedType = co_await _store.read(QString::fromLatin1(tokenTypeKey));
    const QString type = storedType.value_or(QString()).trimmed();
    // Entries without a stored type are read as bearer tokens.
    session.tokenType = type.isEmpty() ? QStringLiteral("bearer") : type;
    const std::optional<QString> storedExpiry = co_await _store.read(QString::fromLatin1(expiresAtKey));
    const QString expiry = storedExpiry.value_or(QString()).trimmed();
    // With no stored expiry, expiresAt stays unset.
    if (!expiry.isEmpty())
        session.expiresAt = UtcTime::parseIso8601(expiry);
    co_return session;
}

// An absent or blank value deletes the entry, so a new session without, say, a refresh token does
// not inherit the previous one.
QCoro::Task<void> YandexMusicTokenStore::writeOrRemove(const char *key, std::optional<QString> value)
{
    const QString trimmed = value.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        co_await _store.remove(QString::fromLatin1(key));
    else
        co_await _store.write(QString::fromLatin1(key), trimmed);
}

QCoro::Task<void> YandexMusicTokenStore::writeSession(YandexMusicAuthSession session)
{
    const QString access = session.accessToken.trimmed();
    // A session without an access token could not be read back, so its other parts are not kept
    // either.
    if (access.isEmpty()) {
        co_await clear();
        co_return;
    }
    co_await _store.write(QString::fromLatin1(accessTokenKey), access);
    co_await writeOrRemove(refreshTokenKey, session.refreshToken);
    co_await writeOrRemove(tokenTypeKey, session.tokenType);
    std::optional<QString> expiry;
    if (session.expiresAt)
        expiry = session.expiresAt->toIso8601();
    co_await writeOrRemove(expiresAtKey, expiry);
    // A legacy token left behind would be picked up by readSession as soon as the access entry is
    // empty.
    co_await _store.remove(QString::fromLatin1(legacyTokenKey));
}

QCoro::Task<void> YandexMusicTokenStore::clear()
{
    // All five deletions start at once; the first failure is passed on
    // after every one has ended.
    std::vector<QCoro::Task<void>> removals;
    for (const char *key : {legacyTokenKey, accessTokenKey, refreshTokenKey, tokenTypeKey, expiresAtKey})
        removals.push_back(_store.remove(QString::fromLatin1(key)));
    std::exception_ptr firstFailure;
    // Catching inside the loop lets the remaining tasks be awaited after one has failed.
    for (QCoro::Task<void> &removal : removals) {
        try {
            co_await std::move(removal);
        } catch (...) {
            // First means first in the order of the key list, since the tasks are awaited in that
            // order, not the earliest in time.
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}
