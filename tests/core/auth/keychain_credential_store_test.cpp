#include "core/auth/data/keychain_credential_store.h"

#include "support/qt_printers.h"
#include "support/await_task.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

// These run against the session's real credential store, e.g.:
//   dbus-run-session -- sh -c 'printf pass | gnome-keyring-daemon --unlock
//       --components=secrets >/dev/null; ctest -L keychain'
// (one line).

namespace {

bool hasSessionBus()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
           || QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus"))
           || !qEnvironmentVariableIsEmpty("DISPLAY");
}

QString uniqueKey()
{
    return QStringLiteral("lumora.test.%1").arg(QRandomGenerator::global()->generate());
}

} // namespace

TEST(KeychainCredentialStore, WithoutASessionBusTheStoreIsUnavailable)
{
#ifdef Q_OS_LINUX
    if (hasSessionBus())
        GTEST_SKIP() << "This session has a bus.";
    KeychainCredentialStore store(QStringLiteral("Lumora Desk tests"));
    try {
        awaitTask(store.read(uniqueKey()));
        FAIL() << "a read without a session bus succeeded";
    } catch (const CredentialStoreException &error) {
        EXPECT_TRUE(error.isUnavailable()) << error.message().toStdString();
    }
#else
    GTEST_SKIP() << "Linux only.";
#endif
}

TEST(KeychainCredentialStore, RoundTripsThroughTheSessionsStore)
{
    KeychainCredentialStore store(QStringLiteral("Lumora Desk tests"));
    const QString key = uniqueKey();
    try {
        awaitTask(store.write(key, QStringLiteral("value \u00e9")));
    } catch (const CredentialStoreException &error) {
        GTEST_SKIP() << "No usable credential store here: " << error.message().toStdString();
    }
    EXPECT_EQ(awaitTask(store.read(key)), std::optional<QString>(QStringLiteral("value \u00e9")));
    awaitTask(store.remove(key));
    EXPECT_EQ(awaitTask(store.read(key)), std::nullopt);
    awaitTask(store.remove(key)); // removing a missing key succeeds
}
