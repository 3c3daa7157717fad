/*
 * Checks how the refresh token and the pending desktop verifier are kept in a credential store
 * under keys that carry a scope, and how values under the older unscoped keys are treated. With
 * migration on, a read moves an old value to its scoped key and clearing removes both; with it
 * off, the old keys are not touched. The fake store keeps its values and a log of operations, so
 * the tests can check what is left and which steps ran. The last group destroys the storage in the
 * middle of an operation.
 */
#include "core/auth/data/auth_token_storage.h"

#include "support/qt_printers.h"
#include "support/await_task.h"
#include "support/fake_credential_store.h"

#include <QRegularExpression>
#include <functional>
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
    // The scope is trimmed and joined with a dot: " production " gives the suffix ".production".
    EXPECT_EQ(storage.refreshTokenKey(), "lumora.auth.refresh_token.production");
    EXPECT_EQ(storage.pendingVerifierKey(), "lumora.auth.pending_desktop_verifier.production");

    // The old token is there but migration is off, so this scope has no token.
    EXPECT_EQ(awaitTask(storage.readRefreshToken()), std::nullopt);
    awaitTask(storage.writeRefreshToken("new"));
    awaitTask(storage.writePendingDesktopVerifier("v"));
    EXPECT_EQ(awaitTask(storage.readPendingDesktopVerifier()), std::optional<QString>("v"));
    awaitTask(storage.clear());
    EXPECT_EQ(store.values(), (QMap<QString, QString>{{legacyToken, "old"}}));
    // The `$` picks log lines that end in the bare legacy key. Scoped keys end in ".production",
    // so an empty list shows that the old token was not even read.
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
    // The legacy key is gone by now, so this second read is answered from the scoped key.
    EXPECT_EQ(awaitTask(storage.readRefreshToken()), std::optional<QString>("old"));

    // A legacy value can turn up again after the move. clear() must remove it too, or the next
    // read would find the scoped key empty and bring "stale" back after sign-out.
    store.setValue(legacyToken, "stale");
    // The verifier was not read before, so its legacy copy is deleted by the clear itself and not
    // by a move.
    awaitTask(storage.clearPendingDesktopVerifier());
    EXPECT_FALSE(store.contains(legacyVerifier));
    awaitTask(storage.clear());
    EXPECT_TRUE(store.values().isEmpty());
}

TEST(AuthTokenStorage, EmptyScopeUsesTheLegacyKeys)
{
    FakeCredentialStore store;
    // A blank scope trims to nothing, which makes the scoped key and the legacy key the same. A
    // move would then delete the value it had just written, so the read below must still give "t".
    AuthTokenStorage storage(store, "  ", true);
    awaitTask(storage.writeRefreshToken("t"));
    EXPECT_EQ(store.value(legacyToken), "t");
    EXPECT_EQ(awaitTask(storage.readRefreshToken()), std::optional<QString>("t"));
    awaitTask(storage.clear());
    // Two keys are cleared, the token's and the verifier's; treating scoped and legacy as separate
    // would remove each twice, four in all.
    EXPECT_EQ(store.count(FakeCredentialStore::Operation::remove), 2) << "each key is removed once";
}

// Lifetime: a storage destroyed while an operation waits on the store (an
// account session freed during its sign-in) stops at the operation's next
// step: it neither touches the destroyed storage (run under the sanitizer
// build) nor goes on with the store, and the caller sees the failure.
struct ClosedMidwayCase {
    const char *name;
    std::function<QCoro::Task<void>(AuthTokenStorage &)> start;
    QStringList expectedLog;
};

class AuthTokenStorageClosedMidwayTest : public ::testing::TestWithParam<ClosedMidwayCase> {};

TEST_P(AuthTokenStorageClosedMidwayTest, StopsAfterTheStepInFlight)
{
    FakeCredentialStore store;
    store.setValue(legacyToken, "old");
    store.setValue(legacyVerifier, "legacy-verifier");
    auto storage = std::make_unique<AuthTokenStorage>(store, "local", true);
    // A QCoro task starts running when it is called, so the operation has already reached its
    // first wait on the store when reset() destroys the storage.
    QCoro::Task<void> operation = GetParam().start(*storage);
    storage.reset();
    try {
        awaitTask(std::move(operation));
        ADD_FAILURE() << "the operation succeeded after its storage was gone";
    } catch (const CredentialStoreException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The token storage was closed."));
    }
    // The one step already handed to the store is logged; the legacy steps that would follow it
    // are not.
    EXPECT_EQ(store.log(), GetParam().expectedLog);
    EXPECT_EQ(store.value(legacyToken), "old") << "a legacy value not yet moved stays for the next session";
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AuthTokenStorageClosedMidwayTest,
    ::testing::Values(
        ClosedMidwayCase{"readWithLegacyMigration",
                         [](AuthTokenStorage &storage) -> QCoro::Task<void> {
                             // The token itself is dropped, because each row needs a Task<void>;
                             // the failure still passes through the co_await.
                             co_await storage.readRefreshToken();
                         },
                         {QStringLiteral("read lumora.auth.refresh_token.local")}},
        ClosedMidwayCase{"clear",
                         [](AuthTokenStorage &storage) -> QCoro::Task<void> { return storage.clear(); },
                         {QStringLiteral("remove lumora.auth.refresh_token.local")}},
        ClosedMidwayCase{"clearPendingVerifier",
                         [](AuthTokenStorage &storage) -> QCoro::Task<void> {
                             return storage.clearPendingDesktopVerifier();
                         },
                         {QStringLiteral("remove lumora.auth.pending_desktop_verifier.local")}}),
    [](const ::testing::TestParamInfo<ClosedMidwayCase> &row) { return std::string(row.param.name); });
