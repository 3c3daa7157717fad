#include "core/auth/data/keychain_credential_store.h"

#include "support/qt_printers.h"
#include "support/await_task.h"
#include "support/hang_limit.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// These run against the session's real credential store; scripts/test.sh
// runs the tests in a session of their own with one
// (scripts/test-session.sh ctest -L keychain runs only these).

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

// With a bus in the session (scripts/test.sh gives the tests one), the case
// runs in a child of this binary started without one: a process that has
// reached a bus once keeps its connection.
TEST(KeychainCredentialStore, WithoutASessionBusTheStoreIsUnavailable)
{
#ifdef Q_OS_LINUX
    if (hasSessionBus()) {
        QTemporaryDir runtime; // holds no "bus"
        ASSERT_TRUE(runtime.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=KeychainCredentialStore.WithoutASessionBusTheStoreIsUnavailable")});
        ASSERT_TRUE(child.waitForFinished(hangLimitMs)) << "the child without a bus did not end";
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
        return;
    }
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
