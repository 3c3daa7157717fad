/*
 * Checks a credential store that hands its work to a platform store and changes to memory once
 * that store cannot be reached. The change lasts for the rest of the run and is announced by one
 * notice. After it, reads and writes stay in memory, while removals are still tried on the
 * platform store. The tests drive this by making a fake platform store unavailable and available
 * again, then looking directly at what it holds.
 */
#include "core/auth/data/fallback_credential_store.h"

#include "support/qt_printers.h"
#include "support/await_task.h"
#include "support/fake_credential_store.h"

#include <gtest/gtest.h>

namespace {

// The notice callback captures `this`, so a Fallback must stay where it was built and not be
// moved.
struct Fallback {
    FakeCredentialStore *platform = nullptr;
    QStringList notices;
    std::unique_ptr<FallbackCredentialStore> store;

    Fallback()
    {
        auto fake = std::make_unique<FakeCredentialStore>();
        // Taken before the move below: the store then owns the fake, and this pointer is valid as
        // long as the store lives.
        platform = fake.get();
        store = std::make_unique<FallbackCredentialStore>(std::move(fake),
                                                          [this](const QString &n) { notices.append(n); });
    }
};

} // namespace

TEST(FallbackCredentialStore, UsesThePlatformStoreWhileItCanBeReached)
{
    Fallback f;
    awaitTask(f.store->write("lumora.a", "1"));
    EXPECT_EQ(f.platform->value("lumora.a"), "1");
    // A store that answers with a refusal is still reachable. The error goes to the caller, and
    // nothing changes to memory.
    f.platform->failNext(FakeCredentialStore::Operation::read, "Access denied");
    EXPECT_THROW(awaitTask(f.store->read("lumora.a")), CredentialStoreException);
    EXPECT_FALSE(f.store->isKeepingInMemory());
    EXPECT_TRUE(f.notices.isEmpty());
}

TEST(FallbackCredentialStore, KeepsSecretsInMemoryForTheRunWhenNoStoreIsReachable)
{
    Fallback f;
    f.platform->setUnavailable(true);
    // The first call to meet the unreachable store makes the change; it reports no value instead
    // of throwing.
    EXPECT_EQ(awaitTask(f.store->read("lumora.a")), std::nullopt);
    awaitTask(f.store->write("lumora.a", "secret"));
    EXPECT_EQ(awaitTask(f.store->read("lumora.a")), std::optional<QString>("secret"));
    f.platform->setUnavailable(false);
    // The platform store is back, but moving to it now would split the secrets between two places.
    awaitTask(f.store->write("lumora.b", "2"));
    EXPECT_TRUE(f.platform->values().isEmpty()) << "stays in memory for the rest of the run";
    awaitTask(f.store->remove("lumora.a"));
    EXPECT_EQ(awaitTask(f.store->read("lumora.a")), std::nullopt);

    // Several calls ran after the change, yet the user is told once.
    ASSERT_EQ(f.notices.size(), 1);
    EXPECT_EQ(f.notices.first(), FallbackCredentialStore::notice());
    EXPECT_TRUE(f.notices.first().contains("will not be remembered"));
    EXPECT_FALSE(f.notices.first().contains("secret"));
}

// A refresh token written to the platform store in an earlier run must go
// at sign-out even when this run fell back to memory, or the next start
// signs the account back in.
TEST(FallbackCredentialStore, RemovalAlsoReachesThePlatformStoreAfterTheFallback)
{
    Fallback f;
    f.platform->setValue("lumora.auth.refresh_token.production", "old-token");
    f.platform->setUnavailable(true);
    // The older token exists in the platform store but cannot be read, so the run starts without
    // one.
    EXPECT_EQ(awaitTask(f.store->read("lumora.auth.refresh_token.production")), std::nullopt);
    ASSERT_TRUE(f.store->isKeepingInMemory());

    // Still unreachable: the memory copy goes, the removal does not fail.
    awaitTask(f.store->write("lumora.auth.refresh_token.production", "new-token"));
    awaitTask(f.store->remove("lumora.auth.refresh_token.production"));
    EXPECT_EQ(awaitTask(f.store->read("lumora.auth.refresh_token.production")), std::nullopt);
    // The fake's contents can be inspected even while it is unavailable: the old token has
    // outlived the failed removal.
    EXPECT_TRUE(f.platform->contains("lumora.auth.refresh_token.production"));

    // Reachable again: the stored token is removed there too.
    f.platform->setUnavailable(false);
    // Memory no longer holds this key, so the removal must reach the platform store without first
    // looking for a copy in memory.
    awaitTask(f.store->remove("lumora.auth.refresh_token.production"));
    EXPECT_FALSE(f.platform->contains("lumora.auth.refresh_token.production"));
    EXPECT_EQ(f.notices.size(), 1);
}
