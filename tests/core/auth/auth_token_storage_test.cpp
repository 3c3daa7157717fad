#include "core/auth/data/auth_token_storage.h"

#include "support/qt_printers.h"
#include "support/await_task.h"
#include "support/fake_credential_store.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
const QString legacyToken = QStringLiteral("lumora.auth.refresh_token");
const QString legacyVerifier = QStringLiteral("lumora.auth.pending_desktop_verifier");
} // namespace

TEST(AuthTokenStorage, ScopesKeysAndLeavesLegacyKeysAloneWithoutMigration)
{
    FakeCredentialStore store;
    store.setValue(legacyToken, "old");
    AuthTokenStorage storage(store, " production ");
    EXPECT_EQ(storage.refreshTokenKey(), "lumora.auth.refresh_token.production");
    EXPECT_EQ(storage.pendingVerifierKey(), "lumora.auth.pending_desktop_verifier.production");

    EXPECT_EQ(awaitTask(storage.readRefreshToken()), std::nullopt);
    awaitTask(storage.writeRefreshToken("new"));
    awaitTask(storage.writePendingDesktopVerifier("v"));
    EXPECT_EQ(awaitTask(storage.readPendingDesktopVerifier()), std::optional<QString>("v"));
    awaitTask(storage.clear());
    EXPECT_EQ(store.values(), (QMap<QString, QString>{{legacyToken, "old"}}));
    EXPECT_EQ(store.log().filter(QRegularExpression(QStringLiteral("refresh_token$"))), QStringList());
}

TEST(AuthTokenStorage, MigrationMovesALegacyValueOnFirstReadAndDeletesBoth)
{
    FakeCredentialStore store;
    store.setValue(legacyToken, "old");
    store.setValue(legacyVerifier, "legacy-verifier");
    AuthTokenStorage storage(store, "local", true);

    EXPECT_EQ(awaitTask(storage.readRefreshToken()), std::optional<QString>("old"));
    EXPECT_EQ(store.value("lumora.auth.refresh_token.local"), "old");
    EXPECT_FALSE(store.contains(legacyToken));
    EXPECT_EQ(awaitTask(storage.readRefreshToken()), std::optional<QString>("old"));

    store.setValue(legacyToken, "stale");
    awaitTask(storage.clearPendingDesktopVerifier());
    EXPECT_FALSE(store.contains(legacyVerifier));
    awaitTask(storage.clear());
    EXPECT_TRUE(store.values().isEmpty());
}

TEST(AuthTokenStorage, EmptyScopeUsesTheLegacyKeys)
{
    FakeCredentialStore store;
    AuthTokenStorage storage(store, "  ", true);
    awaitTask(storage.writeRefreshToken("t"));
    EXPECT_EQ(store.value(legacyToken), "t");
    EXPECT_EQ(awaitTask(storage.readRefreshToken()), std::optional<QString>("t"));
    awaitTask(storage.clear());
    EXPECT_EQ(store.count(FakeCredentialStore::Operation::remove), 2) << "each key is removed once";
}
