#include "support/without_permission_override.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// What overrides a file's or a folder's mode bits: CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH and CAP_FOWNER (capability numbers 1 to 3).
constexpr quint64 permissionOverrideCapabilities = (1u << 1) | (1u << 2) | (1u << 3);

// A child that runs one test case; it takes seconds, the bound is for a
// loaded machine.
constexpr int permissionChildHangMs = 120000;

// Set in the child, so a child that still overrides permissions fails
// instead of starting a child of its own.
constexpr const char *permissionChildVariable = "LUMORA_TEST_WITHOUT_PERMISSION_OVERRIDE";

quint64 effectiveCapabilities()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("CapEff:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

} // namespace

bool overridesFilePermissions() { return (effectiveCapabilities() & permissionOverrideCapabilities) != 0; }

void expectThisTestPassesWithoutPermissionOverride()
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    ASSERT_FALSE(qEnvironmentVariableIsSet(permissionChildVariable))
        << "this child still overrides file permissions: the capabilities were not dropped";
    const QString name = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    ASSERT_FALSE(setpriv.isEmpty()) << "setpriv (util-linux) is needed to run this test without the superuser's "
                                       "permission override";

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child's report is read here; it writes no report file of its own
    // over this process's.
    environment.remove(QStringLiteral("GTEST_OUTPUT"));
    environment.insert(QString::fromLatin1(permissionChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv, {QStringLiteral("--bounding-set=-dac_override,-dac_read_search,-fowner"),
                          QStringLiteral("--inh-caps=-dac_override,-dac_read_search,-fowner"), QStringLiteral("--"),
                          QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
    ASSERT_TRUE(child.waitForStarted(permissionChildHangMs)) << child.errorString().toStdString();
    if (!child.waitForFinished(permissionChildHangMs)) {
        child.kill();
        child.waitForFinished();
        FAIL() << "the run without the permission override did not end: " << child.readAll().toStdString();
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[       OK ] " + name.toUtf8()))
        << "the test did not run and pass without the permission override: " << output.toStdString();
}
