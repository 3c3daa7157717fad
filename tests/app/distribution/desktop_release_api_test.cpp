/*
 * Runs DesktopReleaseApi against a fake release service, a virtual clock and a temporary folder.
 * Each test scripts the service's answer first and then awaits the call, or, where the call must
 * stay pending for a while, starts it as a coroutine and waits for a flag. What is checked is the
 * request sent, the error text, the files left in the download folder and whether an installer at
 * a path passes verification.
 */
#include "app/distribution/desktop_release_api.h"

#include "support/await_task.h"
#include "support/file_modes.h"
#include "support/fake_release_service.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

AppBuildInfo buildInfo()
{
    return AppBuildInfo{QStringLiteral("1.6.0"), 8, InstallSource::direct, QStringLiteral("x64"), QStringLiteral("linux")};
}

// 65,539 bytes in all. The fixture's manifest and the scripted answers both start from these
// bytes, so size and hash agree unless a test alters the body.
QByteArray installerBytes() { return QByteArray(64 * 1024, 'L') + QByteArray("end"); }

class DesktopReleaseApiTest : public ::testing::Test {
protected:
    // The order of these members matters: the service takes the clock's address, and the api takes
    // the service's URL, the clock and the folder's path. Each is therefore built before its users
    // and destroyed after them.
    VirtualClock clock;
    FakeReleaseService service{&clock};
    QTemporaryDir temp;
    // The base URL is given with a slash at its end; the first test compares the request path
    // exactly, so a doubled slash would show there.
    DesktopReleaseApi api{service.baseUrl() + QStringLiteral("/"), clock, temp.path()};

    DesktopReleaseManifest manifest(const QString &version = QStringLiteral("1.7.0"))
    {
        return DesktopReleaseManifest::fromJson(FakeReleaseService::manifest(version, installerBytes()));
    }
    // Files left in the download folder.
    QStringList leftovers() const { return QDir(api.downloadFolder()).entryList(QDir::Files); }

    // Turns an expected failure into its message so that tests can compare the text. Only
    // LumoraException and its subclasses are caught; another exception type escapes and fails the
    // test, and a task that succeeds gives the marker text below.
    QString failureOf(QCoro::Task<QString> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const LumoraException &error) {
            return error.message();
        }
        return QStringLiteral("(no failure)");
    }
};

} // namespace

TEST_F(DesktopReleaseApiTest, FetchLatestAsksForThisBuildWithoutAuthorizationAndReadsTheManifest)
{
    service.setManifest(FakeReleaseService::manifest(QStringLiteral("1.7.0"), installerBytes()));
    const DesktopReleaseManifest latest = awaitTask(api.fetchLatest(buildInfo(), true));
    EXPECT_EQ(latest.latestVersion(), QStringLiteral("1.7.0"));
    const RecordedRequest sent = service.server().requests().first();
    EXPECT_EQ(sent.path, QStringLiteral("/api/v1/desktop/releases/latest"));
    // The whole string is compared, so the order of the parameters counts as well as their values.
    EXPECT_EQ(sent.query.toString(),
              QStringLiteral("version=1.6.0&build=8&includeBeta=true&source=direct&platform=linux&architecture=x64"));
    EXPECT_FALSE(sent.hasHeader("authorization"));
}

TEST_F(DesktopReleaseApiTest, FetchLatestFailsOnARefusedAnEmptyOrASlowAnswer)
{
    service.server().route("GET", QStringLiteral("/api/v1/desktop/releases/latest"), FakeResponse::json(503, Json::object()));
    EXPECT_THROW(
        {
            try {
                awaitTask(api.fetchLatest(buildInfo(), false));
            } catch (const StateError &error) {
                EXPECT_EQ(error.message(), QStringLiteral("Desktop release check failed (503)."));
                // Thrown on after the text is compared, as EXPECT_THROW must still see the
                // StateError.
                throw;
            }
        },
        StateError);
    // An answer without a body counts as a malformed manifest, not as a refused check, hence the
    // different exception type.
    service.server().route("GET", QStringLiteral("/api/v1/desktop/releases/latest"), FakeResponse::empty(204));
    EXPECT_THROW(awaitTask(api.fetchLatest(buildInfo(), false)), FormatException);

    // The held answer keeps the call pending, so only the clock can end it.
    service.server().route("GET", QStringLiteral("/api/v1/desktop/releases/latest"),
                           FakeResponse::json(200, Json::object()).heldBack());
    bool failed = false;
    // The lambda captures nothing: the coroutine keeps its parameters in its own frame, while
    // captures would belong to the temporary lambda object, which is gone once this statement
    // ends. The task starts running at once and is not awaited here.
    auto running = [](QCoro::Task<DesktopReleaseManifest> task, bool *flag) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const StateError &) {
            *flag = true;
        }
    }(api.fetchLatest(buildInfo(), false), &failed);
    // The request has to be at the server before the clock jumps; otherwise the jump could come
    // before there is a pending call to time out.
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    // Eight virtual seconds end the call with a StateError, without the test waiting that long.
    clock.advance(8s);
    EXPECT_TRUE(waitUntil([&] { return failed; }));
    service.server().releaseHeld();
}

TEST_F(DesktopReleaseApiTest, ADownloadReportsProgressAndGetsItsFinalNameOnlyWhenVerified)
{
    const QByteArray bytes = installerBytes();
    // Three pieces of 30,000, 30,000 and 5,539 bytes, which put together are the installer.
    service.setInstallerAnswer(FakeResponse::chunked({bytes.left(30000), bytes.mid(30000, 30000), bytes.mid(60000)},
                                                     "application/octet-stream"));
    QList<double> progress;
    // The space and the slash in this version both become underscores in the file name, so the
    // slash cannot split it into a subfolder.
    const QString path = awaitTask(api.downloadInstaller(manifest(QStringLiteral("1.7.0 beta/2")),
                                                         [&](double fraction) { progress.append(fraction); }));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Lumora-1.7.0_beta_2.exe"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    // A single entry shows that the partial file is gone once the installer has its final name.
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("Lumora-1.7.0_beta_2.exe")});
    EXPECT_TRUE(awaitTask(api.verifyInstaller(path, manifest().directInstaller()->sha256())));
    // A missing file makes verification answer false instead of throwing.
    EXPECT_FALSE(awaitTask(api.verifyInstaller(path + QStringLiteral(".missing"), manifest().directInstaller()->sha256())));
}

TEST_F(DesktopReleaseApiTest, TheDownloadFolderAndTheInstallerAreTheUsersAloneUnderTheUsualUmask)
{
    // Under this umask a file created with the common 0666 comes out as 0644 and a folder created
    // with 0777 as 0755, so the stricter modes below cannot come from the defaults.
    const ScopedUmask umask(022);
    service.setInstallerAnswer(FakeResponse::chunked({installerBytes()}, "application/octet-stream"));
    const QString path = awaitTask(api.downloadInstaller(manifest(), {}));
    EXPECT_EQ(fileModeOf(api.downloadFolder()), 0700);
    EXPECT_EQ(fileModeOf(path), 0600);
}

// Someone else got to write into the folder first and put a link where the
// partial download goes, aiming at one of the user's files.
TEST_F(DesktopReleaseApiTest, APlantedLinkLeavesTheVictimFileUntouchedAndFailsClearly)
{
    ASSERT_TRUE(QDir().mkpath(api.downloadFolder()));
    const QString victim = temp.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own file");
    }
    // The partial download's name is the installer's path plus ".part", so it can be worked out,
    // and occupied, before the download starts.
    const QString part = api.installerPath(QStringLiteral("1.7.0")) + QStringLiteral(".part");
    ASSERT_TRUE(QFile::link(victim, part));
    service.setInstallerAnswer(FakeResponse::chunked({installerBytes()}, "application/octet-stream"));

    EXPECT_EQ(failureOf(api.downloadInstaller(manifest(), {})),
              QStringLiteral("Could not create %1: something else already has that name.").arg(part));
    QFile check(victim);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "the user's own file");
    EXPECT_FALSE(QFile::exists(api.installerPath(QStringLiteral("1.7.0"))));
    EXPECT_EQ(QFileInfo(part).symLinkTarget(), victim) << "what is not ours is left alone";
}

TEST_F(DesktopReleaseApiTest, ADownloadFolderThatIsALinkOrAnotherUsersIsRefused)
{
    const QString elsewhere = temp.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // Nothing has created the download folder yet, so the link can take its name. The empty target
    // checked below shows that the refusal comes before a file is written through the link.
    ASSERT_TRUE(QFile::link(elsewhere, api.downloadFolder()));
    service.setInstallerAnswer(FakeResponse::chunked({installerBytes()}, "application/octet-stream"));
    EXPECT_EQ(failureOf(api.downloadInstaller(manifest(), {})),
              QStringLiteral("Could not prepare the download folder: Refusing to use %1: it is not a folder of its "
                             "own (a link or a file).")
                  .arg(api.downloadFolder()));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    // Only the second half needs root. The link half has already run by now, and its expectations
    // count even when the test is reported as skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    // This removes the link itself, not the folder it points to, so that a real folder can take
    // the name.
    ASSERT_TRUE(QFile::remove(api.downloadFolder()));
    ASSERT_TRUE(QDir().mkpath(api.downloadFolder()));
    ASSERT_EQ(::chown(QFile::encodeName(api.downloadFolder()).constData(), 65534, 65534), 0);
    EXPECT_EQ(failureOf(api.downloadInstaller(manifest(), {})),
              QStringLiteral("Could not prepare the download folder: Refusing to use %1: the folder belongs to another "
                             "user.")
                  .arg(api.downloadFolder()));
    EXPECT_TRUE(leftovers().isEmpty());
}

// The installer is started by its path after this check: a name that no
// longer holds the checked file of ours is not trusted, whatever its bytes.
TEST_F(DesktopReleaseApiTest, AnInstallerSwappedForALinkIsNotVerified)
{
    service.setInstallerAnswer(FakeResponse::chunked({installerBytes()}, "application/octet-stream"));
    const QString path = awaitTask(api.downloadInstaller(manifest(), {}));
    const QString sha256 = manifest().directInstaller()->sha256();
    // Passing here first shows that the refusal at the end comes from the swap alone.
    ASSERT_TRUE(awaitTask(api.verifyInstaller(path, sha256)));

    // The copy holds the same bytes, so a check by hash alone would still accept it; what changed
    // is that the path is now a link.
    const QString copy = temp.filePath(QStringLiteral("same-bytes.exe"));
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(copy, path));
    EXPECT_FALSE(awaitTask(api.verifyInstaller(path, sha256)));
}

// One bad answer and the failure it must cause. The answer is made from the good installer bytes
// when the test runs; a null error means that the exact text is left open and only a failure is
// required.
struct DownloadFault {
    const char *name;
    std::function<FakeResponse(const QByteArray &)> answer;
    const char *error;
};

class DownloadFaults : public DesktopReleaseApiTest, public ::testing::WithParamInterface<DownloadFault> {};

TEST_P(DownloadFaults, FailWithTheirTextAndLeaveNothingBehind)
{
    service.setInstallerAnswer(GetParam().answer(installerBytes()));
    const QString failure = failureOf(api.downloadInstaller(manifest(), {}));
    if (GetParam().error)
        EXPECT_EQ(failure, QString::fromLatin1(GetParam().error));
    else // "Installer download was interrupted.", or the transport's own error when Qt sees the break before the head
        EXPECT_NE(failure, QStringLiteral("(no failure)"));
    // Holds wherever the fault shows up: at the status, at the length, in the middle of the body
    // or at the final hash.
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(',')).toStdString();
}

// The manifest describes the unchanged 65,539 bytes, so each row departs from it in one way:
// partialContent sends the right bytes under status 206, lengthOneShort sends 65,538 and
// tooManyBytes 65,540. The last lambda names each test after its row, so a new row needs a unique
// name of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, DownloadFaults,
    ::testing::Values(
        DownloadFault{"partialContent", [](const QByteArray &b) { return FakeResponse::text(206, b); },
                      "Installer download failed (206)."},
        DownloadFault{"lengthOneShort", [](const QByteArray &b) { return FakeResponse::text(200, b.chopped(1)); },
                      "Installer size does not match release metadata."},
        DownloadFault{"tooManyBytes",
                      [](const QByteArray &b) { return FakeResponse::chunked({b, QByteArray("x")}, "application/octet-stream"); },
                      "Installer download exceeds expected size."},
        DownloadFault{"wrongHash",
                      [](const QByteArray &b) {
                          // Only the first byte differs and the length stays the same, so the size
                          // checks pass and the hash has to catch it.
                          QByteArray changed = b;
                          changed[0] = 'X';
                          return FakeResponse::chunked({changed}, "application/octet-stream");
                      },
                      "Installer integrity check failed (SHA-256)."},
        DownloadFault{"droppedConnection",
                      [](const QByteArray &b) { return FakeResponse::chunked({b.left(1000)}, "application/octet-stream").brokenAfterChunks(); },
                      nullptr}),
    [](const ::testing::TestParamInfo<DownloadFault> &row) { return std::string(row.param.name); });

TEST_F(DesktopReleaseApiTest, ACancelledDownloadLeavesNoPartFileAndKeepsAnOlderInstaller)
{
    // The older installer has the very name the new download would take, so removing or replacing
    // it too early would show.
    const QString older = api.installerPath(QStringLiteral("1.7.0"));
    QDir().mkpath(api.downloadFolder());
    QFile previous(older);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("older complete installer");
    previous.close();

    // The long pause after the first 100 bytes keeps the download unfinished, so the cancel
    // arrives in the middle of the body.
    service.setInstallerAnswer(FakeResponse::chunked({installerBytes().left(100), installerBytes().mid(100)},
                                                     "application/octet-stream")
                                   .withChunkInterval(30s));
    CancellationToken cancel;
    bool cancelled = false;
    auto running = [](QCoro::Task<QString> task, bool *flag) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const CancelledException &) {
            *flag = true;
        }
    }(api.downloadInstaller(manifest(), {}, cancel), &cancelled);
    // Once the partial file exists there is something to clean up; cancelling sooner could pass
    // without testing that.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(older + QStringLiteral(".part")); }));
    cancel.cancel();
    ASSERT_TRUE(waitUntil([&] { return cancelled; }));
    EXPECT_EQ(leftovers(), QStringList{QFileInfo(older).fileName()});
}

TEST_F(DesktopReleaseApiTest, AVeryLongVersionGivesABoundedFileName)
{
    // The 11 added to the limit below are the 7 characters of "Lumora-" and the 4 of ".exe".
    const QString path = api.installerPath(QString(5000, QLatin1Char('9')));
    EXPECT_LE(QFileInfo(path).fileName().size(), DesktopReleaseApi::maxVersionNameLength + 11);
    // A manifest whose installer is null still parses, so the failure comes from the download
    // call, which has nothing to fetch.
    EXPECT_THROW(awaitTask(api.downloadInstaller(DesktopReleaseManifest::fromJson([] {
                     Json json = FakeReleaseService::manifest(QStringLiteral("1"), QByteArray("x"));
                     json["directInstaller"] = nullptr;
                     return json;
                 }()),
                                                 {})),
                 StateError);
}
