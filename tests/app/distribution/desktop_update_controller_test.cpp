/*
 * Runs a DesktopUpdateController against a fake release service, a recording browser and a
 * temporary folder, and checks what it reports, stores and opens. A case typically builds the
 * controller through the fixture, sets the service's answer, awaits a check or an update action,
 * then reads the snapshot, the messages and the recorded calls. The answer has to be in place
 * before the check that should see it. Later steps often depend on the state earlier ones left in
 * the same controller, so their order matters.
 */
#include "app/distribution/desktop_update_controller.h"

#include "support/await_task.h"
#include "support/fake_release_service.h"
#include "support/recording_system_browser.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {


// The manifests are built from the same 4096 bytes that the download case serves, so the served
// file matches what its manifest was made from.
QByteArray updateInstallerBytes() { return QByteArray(4096, 'I'); }

// Both fields are set over the fake's default manifest, which for the same version 2.0.0 yields
// only an optional update.
Json requiredManifest()
{
    Json json = FakeReleaseService::manifest(QStringLiteral("2.0.0"), updateInstallerBytes());
    json["policy"] = "required";
    json["updateRequired"] = true;
    return json;
}

// Members are destroyed in reverse order, so the controller goes first, while the browser, folder,
// service and clock it was built with still exist. The clock is declared first because the service
// takes its address.
class DesktopUpdateControllerTest : public ::testing::Test {
protected:
    VirtualClock clock;
    FakeReleaseService service{&clock};
    QTemporaryDir temp;
    RecordingSystemBrowser opener;
    std::unique_ptr<DesktopUpdateController> controller;

    // A second call in one case replaces the controller but keeps the folder, the service and the
    // browser's record.
    void make(InstallSource source)
    {
        // The cases' manifests are measured against this running version: 2.0.0 is an update,
        // 1.6.0 is up to date.
        AppBuildInfo info{QStringLiteral("1.6.0"), 8, source, QStringLiteral("x64"), QStringLiteral("linux")};
        controller = std::make_unique<DesktopUpdateController>(
            std::make_unique<DesktopReleaseApi>(service.baseUrl(), clock, temp.filePath(QStringLiteral("tmp"))), info,
            DesktopUpdatePreferencesStore(temp.filePath(QStringLiteral("app"))), opener,
            QUrl(QStringLiteral("https://lumora.example/download")));
        awaitTask(controller->initialize());
    }
    // Takes over the path that served the manifest, so a check made after this call gets a 500
    // with an empty object.
    void failChecks()
    {
        service.server().route("GET", QStringLiteral("/api/v1/desktop/releases/latest"), FakeResponse::json(500, Json::object()));
    }
};

} // namespace

TEST_F(DesktopUpdateControllerTest, ChecksGiveTheStatusOfTheManifestAndAConfirmedPolicySurvivesAFailedRecheck)
{
    make(InstallSource::direct);
    service.setManifest(requiredManifest());
    awaitTask(controller->checkForUpdates());
    EXPECT_EQ(controller->snapshot().status, DesktopUpdateStatus::required);
    EXPECT_FALSE(controller->isChecking());

    // From here the service gives no manifest, so a required status can only be the one the first
    // check confirmed.
    failChecks();
    awaitTask(controller->checkForUpdates());
    EXPECT_EQ(controller->snapshot().status, DesktopUpdateStatus::required);
    EXPECT_TRUE(controller->snapshot().manifest);
    EXPECT_EQ(controller->statusMessage(),
              QStringLiteral("Could not refresh the update status. The previously confirmed update policy is still in effect."));
}

TEST_F(DesktopUpdateControllerTest, AFailedCheckWithoutAConfirmedPolicyIsUnavailableWithTheErrorText)
{
    make(InstallSource::direct);
    // The manifest names the running version, so this check succeeds without confirming a required
    // update. That leaves nothing for the failed check below to hold on to.
    Json upToDate = FakeReleaseService::manifest(QStringLiteral("1.6.0"), updateInstallerBytes());
    upToDate["policy"] = "none";
    upToDate["updateAvailable"] = false;
    service.setManifest(upToDate);
    awaitTask(controller->checkForUpdates());
    EXPECT_EQ(controller->snapshot().status, DesktopUpdateStatus::upToDate);

    failChecks();
    awaitTask(controller->checkForUpdates());
    EXPECT_EQ(controller->snapshot().status, DesktopUpdateStatus::unavailable);
    // The number in parentheses is the HTTP status that failChecks answers with.
    EXPECT_EQ(controller->snapshot().error, QStringLiteral("Bad state: Desktop release check failed (500)."));
}

TEST_F(DesktopUpdateControllerTest, WhoCanUpdateDependsOnTheInstallSource)
{
    Json withoutInstaller = FakeReleaseService::manifest(QStringLiteral("2.0.0"), updateInstallerBytes());
    // Without a direct installer a direct install has nothing to download, while a Steam install
    // can still be sent to the download page given in make.
    withoutInstaller["directInstaller"] = nullptr;
    service.setManifest(withoutInstaller);

    make(InstallSource::direct);
    awaitTask(controller->checkForUpdates());
    EXPECT_FALSE(controller->canUpdate());
    awaitTask(controller->openUpdateDestination());
    EXPECT_EQ(controller->statusMessage(),
              QStringLiteral("No update destination is configured in this desktop build for the current installation source."));

    make(InstallSource::steam);
    awaitTask(controller->checkForUpdates());
    EXPECT_TRUE(controller->canUpdate());
    awaitTask(controller->openUpdateDestination());
    // Comparing the whole list also proves that the direct install's attempt above opened nothing,
    // as both controllers share this browser.
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://lumora.example/download"))});
    // Makes the browser report failure, which must reach the user as a status message.
    opener.opens = false;
    awaitTask(controller->openUpdateDestination());
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Windows could not open the update destination."));
}

TEST_F(DesktopUpdateControllerTest, DownloadsOnceShowsTheDialogAgainAndInstallsThroughTheExitHandler)
{
    make(InstallSource::direct);
    service.setManifest(FakeReleaseService::manifest(QStringLiteral("2.0.0"), updateInstallerBytes()));
    service.setInstallerAnswer(FakeResponse::chunked({updateInstallerBytes()}, "application/octet-stream"));
    awaitTask(controller->checkForUpdates());

    awaitTask(controller->openUpdateDestination());
    // An assertion rather than an expectation, because the path is dereferenced further down; the
    // download error is printed if there is none.
    ASSERT_TRUE(controller->downloadedInstaller()) << controller->downloadError().value_or(QString()).toStdString();
    EXPECT_DOUBLE_EQ(controller->downloadProgress(), 1.0);
    EXPECT_FALSE(controller->isDownloading());
    controller->dismissDownloadDialog();

    // The count is taken after the first download, so any further request for the installer would
    // show as a difference.
    const int downloads = service.server().requestCount("GET", FakeReleaseService::installerPath());
    awaitTask(controller->openUpdateDestination());
    EXPECT_TRUE(controller->downloadDialogVisible());
    EXPECT_EQ(service.server().requestCount("GET", FakeReleaseService::installerPath()), downloads);

    // No exit handler is set yet, so installing stops with an error although the installer is
    // ready.
    awaitTask(controller->installDownloadedUpdate());
    EXPECT_EQ(controller->downloadError(), QStringLiteral("Bad state: The application exit handler is not available."));

    bool exited = false;
    // The handler only records the call and finishes at once, so the test process lives on to
    // check what was opened.
    controller->setExitHandler([&exited]() -> QCoro::Task<void> {
        exited = true;
        co_return;
    });
    awaitTask(controller->installDownloadedUpdate());
    EXPECT_TRUE(exited);
    EXPECT_EQ(opener.opened.last(), QUrl::fromLocalFile(*controller->downloadedInstaller()));

    // One appended byte makes the file 4097 bytes long, so it no longer matches the download. The
    // next install must refuse it, forget it and leave the program running.
    QFile tampered(*controller->downloadedInstaller());
    ASSERT_TRUE(tampered.open(QIODevice::Append));
    tampered.write("!");
    tampered.close();
    // The successful install above left this true, so it has to be cleared to show that the
    // handler is not called again.
    exited = false;
    awaitTask(controller->installDownloadedUpdate());
    EXPECT_FALSE(exited);
    EXPECT_FALSE(controller->downloadedInstaller());
    EXPECT_EQ(controller->downloadError(), QStringLiteral("Bad state: The downloaded installer has changed. Download it again."));
}

TEST_F(DesktopUpdateControllerTest, TheBetaChoiceIsStoredOnlyWhenItChangesAndReadStrictly)
{
    make(InstallSource::direct);
    const QString file = temp.filePath(QStringLiteral("app/desktop_update_preferences.json"));
    // False is already the value in force, so nothing is written and the file must not appear.
    awaitTask(controller->setReceiveBetaUpdates(false));
    EXPECT_FALSE(QFile::exists(file));
    awaitTask(controller->setReceiveBetaUpdates(true));
    // A new store on the same folder reads the value back from disk, not from the controller's
    // memory.
    EXPECT_TRUE(DesktopUpdatePreferencesStore(temp.filePath(QStringLiteral("app"))).read().receiveBetaUpdates);

    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The value is the string "true", not a JSON boolean, and must read as false.
    text.write(R"({"receiveBetaUpdates": "true"})");
    text.close();
    EXPECT_FALSE(DesktopUpdatePreferencesStore(temp.filePath(QStringLiteral("app"))).read().receiveBetaUpdates);
}

TEST_F(DesktopUpdateControllerTest, ACheckThatEndsAfterDisposeChangesNothing)
{
    make(InstallSource::direct);
    service.server().route("GET", QStringLiteral("/api/v1/desktop/releases/latest"),
                           FakeResponse::json(200, requiredManifest()).heldBack());
    QSignalSpy changes(controller.get(), &DesktopUpdateController::changed);
    // Not awaited here, since the answer is held back until releaseHeld and the wait could not
    // end.
    auto check = controller->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    controller->dispose();
    // Counted after dispose, so a signal sent by dispose itself would not matter; only those
    // caused by the late answer would.
    const int before = changes.count();
    service.server().releaseHeld();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), before);
    // The status stays as it was when the check was cut off, although the released manifest says
    // required.
    EXPECT_EQ(controller->snapshot().status, DesktopUpdateStatus::checking);
}

// The developer tools' simulated outcomes: each shows as a real check's
// would, and the next real check against the release service replaces it;
// a simulated update is no confirmed policy that survives a failed check.
TEST_F(DesktopUpdateControllerTest, ASimulatedOutcomeHoldsUntilTheNextRealCheck)
{
    make(InstallSource::direct);
    QSignalSpy changes(controller.get(), &DesktopUpdateController::changed);
    controller->simulateRequiredUpdate();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(controller->snapshot().status, DesktopUpdateStatus::required);
    ASSERT_TRUE(controller->snapshot().manifest);
    EXPECT_TRUE(controller->snapshot().manifest->updateRequired());
    // The simulated version is the running version from make with a suffix.
    EXPECT_EQ(controller->snapshot().manifest->latestVersion(), QStringLiteral("1.6.0-simulated"));
    EXPECT_TRUE(controller->isSimulated());

    controller->simulateOptionalUpdate();
    EXPECT_EQ(controller->snapshot().status, DesktopUpdateStatus::optional);
    EXPECT_FALSE(controller->snapshot().manifest->updateRequired());
    controller->simulateUpToDate();
    EXPECT_EQ(controller->snapshot().status, DesktopUpdateStatus::upToDate);
    controller->simulateUnavailable(QStringLiteral("simulated failure"));
    EXPECT_EQ(controller->snapshot().status, DesktopUpdateStatus::unavailable);
    EXPECT_EQ(controller->snapshot().error, QStringLiteral("simulated failure"));
    EXPECT_FALSE(controller->snapshot().manifest);

    // The real check against the release service replaces the simulation.
    controller->simulateRequiredUpdate();
    // The manifest is left without the required policy, so the optional status cannot be left over
    // from the simulated required update.
    Json optional = FakeReleaseService::manifest(QStringLiteral("2.0.0"), updateInstallerBytes());
    service.setManifest(optional);
    awaitTask(controller->checkRealBackend());
    EXPECT_FALSE(controller->isSimulated());
    EXPECT_EQ(controller->snapshot().status, DesktopUpdateStatus::optional);
    EXPECT_EQ(controller->snapshot().manifest->latestVersion(), QStringLiteral("2.0.0"));

    // A failed real check after a simulated update shows the failure.
    controller->simulateRequiredUpdate();
    // The optional result of the real check before this simulation does not come back either: the
    // failure is what shows.
    failChecks();
    awaitTask(controller->checkRealBackend());
    EXPECT_EQ(controller->snapshot().status, DesktopUpdateStatus::unavailable);
    EXPECT_TRUE(controller->snapshot().error.has_value());
}
