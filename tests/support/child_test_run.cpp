#include "support/child_test_run.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>

namespace {

// A child that runs one test case; it takes seconds, the bound is for a
// loaded machine.
constexpr int childTestRunHangMs = 120000;

// Names the test the child was started for.
constexpr const char *childTestRunVariable = "LUMORA_TEST_CHILD_RUN";

} // namespace

void expectThisTestPassesInAChild(const QStringList &wrapper)
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    const QString name = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());
    ASSERT_NE(qEnvironmentVariable(childTestRunVariable), name)
        << "the child run meets the condition that sent the test to a child";

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child's report is read here; it writes no report file of its own
    // over this process's.
    environment.remove(QStringLiteral("GTEST_OUTPUT"));
    environment.insert(QString::fromLatin1(childTestRunVariable), name);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QStringList command = wrapper;
    command << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=") + name;
    child.start(command.takeFirst(), command);
    ASSERT_TRUE(child.waitForStarted(childTestRunHangMs)) << child.errorString().toStdString();
    if (!child.waitForFinished(childTestRunHangMs)) {
        child.kill();
        child.waitForFinished();
        FAIL() << "the test's run in a child did not end: " << child.readAll().toStdString();
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[       OK ] " + name.toUtf8()))
        << "the test did not run and pass in the child: " << output.toStdString();
}

bool runsAsThisTestsChild()
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    return test && qEnvironmentVariable(childTestRunVariable)
                       == QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());
}
