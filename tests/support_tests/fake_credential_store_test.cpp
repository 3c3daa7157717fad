/*
 * Takes one fake store through normal use, a single scripted failure and a lasting unavailability.
 * The steps build on each other: later reads rely on the earlier removal, and the final log check
 * expects the calls in exactly this order.
 */
#include "support/await_task.h"
#include "support/fake_credential_store.h"

#include <QCoroTask>

#include <gtest/gtest.h>

TEST(FakeCredentialStore, StoresSuspendsAndFailsAsScripted)
{
    FakeCredentialStore store;
    awaitTask(store.write("lumora.k", "secret"));
    EXPECT_EQ(store.value("lumora.k"), "secret");
    EXPECT_EQ(awaitTask(store.read("lumora.k")), std::optional<QString>("secret"));

    bool finished = false;
    // The store and the flag are references, so both must outlive the pending task.
    const auto removeAndMark = [](FakeCredentialStore &s, bool &done) -> QCoro::Task<void> {
        co_await s.remove("lumora.k");
        done = true;
    };
    QCoro::Task<void> pending = removeAndMark(store, finished);
    EXPECT_FALSE(finished); // completes only in a later turn of the event loop
    awaitTask(std::move(pending));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(store.contains("lumora.k"));

    store.failNext(FakeCredentialStore::Operation::read, "locked");
    EXPECT_THROW(awaitTask(store.read("lumora.k")), CredentialStoreException);
    // The scripted failure was used up by the read before; this one succeeds and finds nothing
    // because the key was removed.
    EXPECT_EQ(awaitTask(store.read("lumora.k")), std::nullopt);

    store.setUnavailable(true);
    try {
        awaitTask(store.write("lumora.k", "v"));
        FAIL() << "expected a failure";
    } catch (const CredentialStoreException &error) {
        EXPECT_TRUE(error.isUnavailable());
    }
    // Failed calls are logged too, the refused read and the refused write among them, while
    // value() and contains() leave no entry.
    EXPECT_EQ(store.log(), (QStringList{"write lumora.k", "read lumora.k", "remove lumora.k", "read lumora.k",
                                        "read lumora.k", "write lumora.k"}));
}
