/*
 * Checks that one process at a time holds the single-instance lock of a directory, that later
 * launches pass their arguments to the holder, and how such arguments are then routed inside the
 * program. The first three tests run the probe as child processes and judge it by its output lines
 * and exit code. They read "acquired" from the holder before going on, because the next step
 * relies on the lock being held. A temporary directory per lock test keeps one test's lock apart
 * from another's. The last two tests work in the test process itself.
 */
#include "app/presentation/launch_argument_router.h"
#include "app/presentation/single_instance_lock.h"

#include "core/deep_links/application/deep_link_service.h"

#include "support/await_task.h"
#include "support/file_modes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace {

QString probePath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/single_instance_probe"); }

// Starts a probe and waits for its first line.
std::unique_ptr<QProcess> startProbe(const QString &directory, const QStringList &arguments = {})
{
    // Returns null when the program could not be started, so callers assert on the pointer before
    // reading from it.
    auto process = std::make_unique<QProcess>();
    process->start(probePath(), QStringList{directory} + arguments);
    if (!process->waitForStarted(5000))
        return nullptr;
    // A probe that hands over or fails ends at once, so the end of the process stops the wait as
    // well as a line does. A timeout is not reported here: the caller then reads an empty line and
    // its comparison fails.
    waitUntil([&] { return process->canReadLine() || process->state() == QProcess::NotRunning; }, 10000);
    return process;
}

} // namespace

TEST(SingleInstanceLock, ASecondLaunchHandsItsArgumentsToTheFirstAndEndsWithZero)
{
    QTemporaryDir dir;
    auto first = startProbe(dir.path());
    ASSERT_TRUE(first);
    // Proves that the first probe holds the lock. Without this step the second could win the claim
    // and the roles would be swapped.
    ASSERT_EQ(first->readLine().trimmed(), "acquired");

    auto second = startProbe(dir.path(), {QStringLiteral("lumora://auth/callback?code=abc"), QStringLiteral("--minimized")});
    ASSERT_TRUE(second);
    // waitForFinished() returns false for a process that has already ended, so the state is looked
    // at first. The same pair of checks recurs below.
    ASSERT_TRUE(second->state() == QProcess::NotRunning || second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second->readAll().trimmed()),
              QStringLiteral("Lumora Desk is already running: this launch was handed to it."));

    ASSERT_TRUE(waitUntil([&] { return first->canReadLine(); }, 10000));
    // The probe takes the directory off its argument list, so only the two real arguments arrive,
    // joined with a bar in the order they were given.
    EXPECT_EQ(first->readLine().trimmed(), "received: lumora://auth/callback?code=abc|--minimized");
    EXPECT_TRUE(first->state() == QProcess::NotRunning || first->waitForFinished(10000));
}

TEST(SingleInstanceLock, ASocketLeftByAKilledInstanceDoesNotBlockTheNextStart)
{
    QTemporaryDir dir;
    auto killed = startProbe(dir.path());
    ASSERT_TRUE(killed);
    // SIGKILL lets the process run no clean-up, so whatever it put in the directory stays there
    // for the next start.
    ASSERT_EQ(killed->readLine().trimmed(), "acquired");
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    // The old process must be gone before the next claim, or this would test a live holder
    // instead.
    ASSERT_TRUE(killed->state() == QProcess::NotRunning || killed->waitForFinished(5000));

    auto next = startProbe(dir.path());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->readLine().trimmed(), "acquired");
    // A holder with no later launch would stay until its own 30-second timer ends it.
    next->kill();
    next->waitForFinished(5000);
}

TEST(SingleInstanceLock, AStalledInstanceIsNotReplacedAndServesTheNextLaunchOnceItGoesOn)
{
    QTemporaryDir dir;
    auto stalled = startProbe(dir.path());
    ASSERT_TRUE(stalled);
    ASSERT_EQ(stalled->readLine().trimmed(), "acquired");
    ::kill(static_cast<pid_t>(stalled->processId()), SIGSTOP);

    auto second = startProbe(dir.path(), {QStringLiteral("--while-stalled")});
    ASSERT_TRUE(second);
    // The claim has to give up on a silent holder by itself. The limit is longer than elsewhere to
    // leave room for that wait.
    ASSERT_TRUE(second->state() == QProcess::NotRunning || second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(second->readAll().trimmed()),
              QStringLiteral("failed: Lumora Desk is already running but does not answer. "
                             "Try again once it responds, or end it first."));

    // Once it goes on, the one instance still serves and even gets the
    // arguments the refused launch had already sent.
    ::kill(static_cast<pid_t>(stalled->processId()), SIGCONT);
    ASSERT_TRUE(waitUntil([&] { return stalled->canReadLine(); }, 10000));
    EXPECT_EQ(stalled->readLine().trimmed(), "received: --while-stalled");
    EXPECT_TRUE(stalled->state() == QProcess::NotRunning || stalled->waitForFinished(10000));
}

TEST(SingleInstanceLock, WithoutARuntimeFolderTheSocketLivesInAFolderOfTheUsersOwn)
{
    QTemporaryDir temp;
    const QByteArray previousTmp = qgetenv("TMPDIR");
    const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    // The folder is worked out and the lock claimed while both variables are changed. They are put
    // back before the checks, since later tests in this process share the environment.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString directory = SingleInstanceLock::defaultDirectory();
    SingleInstanceLock lock(QStringLiteral("lumora_desk_folder_probe"), directory);
    const SingleInstanceLock::Claim claim = lock.claim({});
    if (previousTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTmp);
    if (!previousRuntime.isEmpty())
        qputenv("XDG_RUNTIME_DIR", previousRuntime);

    EXPECT_EQ(claim, SingleInstanceLock::Claim::acquired);
    // The effective user id is part of the name, so users sharing one temporary folder get
    // different ones: id 1000 gives "lumora-1000".
    EXPECT_EQ(directory, QDir(temp.path()).filePath(QStringLiteral("lumora-%1").arg(::geteuid())));
    EXPECT_EQ(fileModeOf(directory), 0700);
    EXPECT_TRUE(lock.serverName().startsWith(directory + QLatin1Char('/')));
    EXPECT_TRUE(QFile::exists(lock.serverName()));
    lock.release();
}

TEST(LaunchArgumentRouter, KeepsEarlyArgumentsAndPassesOnlyLumoraAddressesToTheDeepLinkService)
{
    LaunchArgumentRouter router;
    int activations = 0;
    router.setActivateWindow([&] { ++activations; });
    router.accept({QStringLiteral("lumora://auth/callback?code=1"), QStringLiteral("https://evil.example/x"),
                   QStringLiteral("not a url at all")});
    EXPECT_TRUE(router.wasActivated());
    // The window is activated once for each accept() call, not for each argument: three arguments
    // here count as one.
    EXPECT_EQ(activations, 1);
    // Before a service is attached everything is kept, even what is no address. The sorting shows
    // only in what the service receives later.
    EXPECT_EQ(router.pendingArguments().size(), 3);

    DeepLinkService deepLinks;
    QSignalSpy received(&deepLinks, &DeepLinkService::linkReceived);
    router.attachDeepLinkService(&deepLinks);
    EXPECT_TRUE(router.pendingArguments().isEmpty());
    router.accept({QStringLiteral("--flag"), QStringLiteral("LUMORA://auth/callback?code=2")});
    EXPECT_EQ(activations, 2);

    ASSERT_TRUE(waitUntil([&] { return received.count() == 2; }));
    EXPECT_EQ(received.at(0).at(0).toUrl(), QUrl(QStringLiteral("lumora://auth/callback?code=1")));
    // The scheme is matched without regard to case, so LUMORA: gets through as well.
    EXPECT_EQ(received.at(1).at(0).toUrl().query(), QStringLiteral("code=2"));
    // One more round of events gives a stray third link the chance to arrive before the count is
    // checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(received.count(), 2) << "nothing but lumora: addresses reaches the service";
}
