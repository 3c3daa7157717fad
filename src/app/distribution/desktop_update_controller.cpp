/*
 * Runs the desktop update flow: it asks for the latest release, then either downloads, verifies
 * and starts an installer or opens the website, depending on the install source. A snapshot holds
 * the last check's outcome, separate fields hold the download's progress, and methods announce
 * their changes through notify(). initialize() belongs before the first check, which sends the
 * stored beta preference. Installing needs a finished download whose version still matches the
 * manifest. After each wait on outside work the coroutines test a lifetime token before they touch
 * members, since the controller may be gone.
 */
#include "app/distribution/desktop_update_controller.h"

#include "core/common/lumora_exception.h"
#include "core/common/utc_time.h"

DesktopUpdateController::DesktopUpdateController(std::unique_ptr<DesktopReleaseApi> releaseApi, AppBuildInfo buildInfo,
                                                 DesktopUpdatePreferencesStore preferencesStore, SystemBrowser &opener,
                                                 QUrl websiteUrl, QObject *parent)
    : QObject(parent),
      _releaseApi(std::move(releaseApi)),
      _preferencesStore(std::move(preferencesStore)),
      _opener(opener),
      _websiteUrl(std::move(websiteUrl))
{
    // Later snapshots copy this value from the one they replace, so a new snapshot must carry it
    // over or the install source is lost.
    _snapshot.buildInfo = std::move(buildInfo);
}

DesktopUpdateController::~DesktopUpdateController() = default;

// Silent after dispose(), so a coroutine that finishes late may still call it.
void DesktopUpdateController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

// A self-updating build needs a manifest that names an installer. Simulated manifests name none,
// so for such a build this is false during a simulation.
bool DesktopUpdateController::canUpdate() const
{
    if (_snapshot.buildInfo.downloadsItsOwnInstaller())
        return _snapshot.manifest && _snapshot.manifest->directInstaller().has_value();
    return true;
}

std::optional<QUrl> DesktopUpdateController::updateDestination() const
{
    if (_snapshot.buildInfo.downloadsItsOwnInstaller())
        return std::nullopt;
    return _websiteUrl;
}

QCoro::Task<void> DesktopUpdateController::initialize()
{
    _preferences = _preferencesStore.read();
    notify();
    co_return;
}

QCoro::Task<void> DesktopUpdateController::checkForUpdates()
{
    // One check runs at a time; a second call returns at once without waiting for the first.
    if (_disposed || _isChecking)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // A simulated update confirms nothing: a failed real check shows as one.
    const bool confirmed = !_simulated && _snapshot.manifest
                           && (_snapshot.status == DesktopUpdateStatus::required
                               || _snapshot.status == DesktopUpdateStatus::optional);
    _statusMessage.reset();
    _isChecking = true;
    // Cleared only after `confirmed` has read it.
    _simulated = false;
    // A confirmed update stays in the snapshot while it is checked again, and only _isChecking
    // shows the work.
    if (!confirmed)
        _snapshot = DesktopUpdateSnapshot{DesktopUpdateStatus::checking, _snapshot.buildInfo, std::nullopt, std::nullopt};
    notify();
    std::optional<DesktopReleaseManifest> manifest;
    // Kept instead of handled in the catch, so success and failure both pass the lifetime test
    // below.
    std::exception_ptr failure;
    try {
        manifest = co_await _releaseApi->fetchLatest(_snapshot.buildInfo, _preferences.receiveBetaUpdates);
    } catch (...) {
        failure = std::current_exception();
    }
    // `alive` has to be tested first: if the controller is destroyed, reading _disposed would
    // touch freed memory.
    if (!alive || _disposed)
        co_return;
    _isChecking = false;
    if (manifest) {
        // Required is tested first because a required update is also marked available and would
        // otherwise show as optional.
        const DesktopUpdateStatus status = manifest->updateRequired()    ? DesktopUpdateStatus::required
                                           : manifest->updateAvailable() ? DesktopUpdateStatus::optional
                                                                         : DesktopUpdateStatus::upToDate;
        _snapshot = DesktopUpdateSnapshot{status, _snapshot.buildInfo, manifest, std::nullopt};
    } else if (confirmed) {
        // The snapshot is left as it was, so a failed check cannot lift a required update.
        _statusMessage = QStringLiteral(
            "Could not refresh the update status. The previously confirmed update policy is still in effect.");
    } else {
        _snapshot = DesktopUpdateSnapshot{DesktopUpdateStatus::unavailable, _snapshot.buildInfo, std::nullopt,
                                          exceptionText(failure)};
    }
    notify();
}

void DesktopUpdateController::simulateUpToDate() { simulate(DesktopUpdateStatus::upToDate, std::nullopt); }
void DesktopUpdateController::simulateOptionalUpdate() { simulate(DesktopUpdateStatus::optional, std::nullopt); }
void DesktopUpdateController::simulateRequiredUpdate() { simulate(DesktopUpdateStatus::required, std::nullopt); }
void DesktopUpdateController::simulateUnavailable(const QString &error)
{
    simulate(DesktopUpdateStatus::unavailable, error);
}

void DesktopUpdateController::simulate(DesktopUpdateStatus status, std::optional<QString> error)
{
    // Refused during a check, whose answer would otherwise replace the simulated state.
    if (_disposed || _isChecking)
        return;
    std::optional<DesktopReleaseManifest> manifest;
    if (status != DesktopUpdateStatus::unavailable) {
        // Shaped as the release service answers, so it passes the same checks.
        const AppBuildInfo &build = _snapshot.buildInfo;
        const bool update = status != DesktopUpdateStatus::upToDate;
        const bool required = status == DesktopUpdateStatus::required;
        const std::string version = build.version.toStdString();
        // For version 1.7.0 build 9, a required update gives latest 1.7.0-simulated build 10 with
        // the same pair as the minimum; an optional one keeps 1.7.0 build 9 as the minimum.
        const std::string latest = update ? version + "-simulated" : version;
        const int latestBuild = update ? build.build + 1 : build.build;
        // Counts are raised to at least 0 because fromJson() refuses negative ones.
        manifest = DesktopReleaseManifest::fromJson(Json{
            {"policy", required ? "required" : update ? "optional" : "none"},
            {"updateAvailable", update},
            {"updateRequired", required},
            {"checkedAt", UtcTime::fromMicros(0).toIso8601().toStdString()},
            {"currentVersion", version},
            {"currentBuild", std::max(0, build.build)},
            {"latestVersion", latest},
            {"latestBuild", std::max(0, latestBuild)},
            {"latestIsBeta", false},
            {"minimumSupportedVersion", required ? latest : version},
            {"minimumSupportedBuild", std::max(0, required ? latestBuild : build.build)},
            {"betaUpdatesEnabled", _preferences.receiveBetaUpdates},
        });
    }
    _simulated = true;
    _statusMessage.reset();
    _snapshot = DesktopUpdateSnapshot{status, _snapshot.buildInfo, std::move(manifest), std::move(error)};
    notify();
}

QCoro::Task<void> DesktopUpdateController::setReceiveBetaUpdates(bool value)
{
    if (_disposed || value == _preferences.receiveBetaUpdates)
        co_return;
    _preferences.receiveBetaUpdates = value;
    _statusMessage.reset();
    notify();
    // The value is announced before it is stored. No check starts here, so the snapshot reflects
    // the new choice only after the next one.
    _preferencesStore.write(_preferences);
}

void DesktopUpdateController::onProgress(double fraction)
{
    if (_disposed)
        return;
    // Limits signals to steps of about one percent: after 0.50, 0.505 is ignored and 0.52 is
    // announced. The second condition lets the end through even when the last step is smaller, as
    // from 0.995 to 1.0.
    if (fraction >= _downloadProgress + 0.01 || (fraction >= 1.0 && _downloadProgress < 1.0)) {
        _downloadProgress = fraction;
        notify();
    }
}

// The download may outlive the controller, so the callback carries a token and tests it before
// using `this`.
std::function<void(double)> DesktopUpdateController::progressReporter()
{
    return [this, alive = _lifetime.token()](double fraction) {
        if (alive)
            onProgress(fraction);
    };
}

QCoro::Task<void> DesktopUpdateController::openUpdateDestination()
{
    if (_disposed)
        co_return;
    if (!canUpdate()) {
        _statusMessage =
            QStringLiteral("No update destination is configured in this desktop build for the current installation source.");
        notify();
        co_return;
    }
    _statusMessage.reset();
    if (!_snapshot.buildInfo.downloadsItsOwnInstaller()) {
        bool opened = false;
        try {
            // The destination has a value here, because updateDestination() tests the same build
            // condition as the branch above.
            opened = _opener.open(*updateDestination());
        } catch (const std::exception &) {
            opened = false;
        }
        if (!opened)
            _statusMessage = QStringLiteral("Windows could not open the update destination.");
        notify();
        co_return;
    }
    const QString latestVersion = _snapshot.manifest->latestVersion();
    // A running download, or a finished one of this version, only brings the dialog back. After a
    // failure _downloadedInstaller is empty, so calling again retries; a finished 1.7.0 is
    // likewise replaced once the manifest names 1.8.0.
    if (_isDownloading || (_downloadedInstaller && _downloadedVersion == latestVersion)) {
        showDownloadDialog();
        co_return;
    }
    const LifetimeToken alive = _lifetime.token();
    _downloadDialogVisible = true;
    _isDownloading = true;
    _downloadProgress = 0;
    _downloadError.reset();
    _downloadedInstaller.reset();
    // Recorded before the wait, since a check may replace the manifest meanwhile; installing later
    // compares this version with the current one.
    _downloadedVersion = latestVersion;
    notify();
    std::optional<QString> installer;
    std::exception_ptr failure;
    try {
        // The manifest is passed by value, so a new snapshot does not disturb the running
        // download.
        installer = co_await _releaseApi->downloadInstaller(*_snapshot.manifest, progressReporter());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (!_disposed) {
        if (installer)
            _downloadedInstaller = installer;
        else
            _downloadError = exceptionText(failure);
    }
    _isDownloading = false;
    notify();
}

void DesktopUpdateController::showDownloadDialog()
{
    _downloadDialogVisible = true;
    notify();
}

// Only hides the dialog. A running download goes on, and its result is still recorded.
void DesktopUpdateController::dismissDownloadDialog()
{
    _downloadDialogVisible = false;
    notify();
}

QCoro::Task<void> DesktopUpdateController::installDownloadedUpdate()
{
    // The versions must match because the SHA-256 below comes from the current manifest, not from
    // the one the file was downloaded for.
    if (_disposed || _isDownloading || !_downloadedInstaller || !_snapshot.manifest
        || !_snapshot.manifest->directInstaller() || _downloadedVersion != _snapshot.manifest->latestVersion())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Path and digest are copied because the members may change during the wait.
    const QString installer = *_downloadedInstaller;
    const QString sha256 = _snapshot.manifest->directInstaller()->sha256();
    std::exception_ptr failure;
    try {
        const bool intact = co_await _releaseApi->verifyInstaller(installer, sha256);
        if (!alive)
            co_return;
        if (!intact) {
            // Forgetting the path makes the next openUpdateDestination() download again instead of
            // showing the dialog.
            _downloadedInstaller.reset();
            throw StateError(QStringLiteral("The downloaded installer has changed. Download it again."));
        }
        // Tested before the installer starts, so it is not launched when the application has no
        // way to exit for it.
        if (!_exitHandler)
            throw StateError(QStringLiteral("The application exit handler is not available."));
        if (!_opener.open(QUrl::fromLocalFile(installer)))
            throw StateError(QStringLiteral("Windows could not start the installer."));
        // The copy lives in this coroutine's frame, so the handler's callable survives its own run
        // even if the controller is destroyed meanwhile.
        const ExitHandler exit = _exitHandler;
        co_await exit();
    } catch (...) {
        failure = std::current_exception();
    }
    // `alive` comes first again, as the exit may have destroyed the controller.
    if (!alive || !failure || _disposed)
        co_return;
    _downloadError = exceptionText(failure);
    notify();
}

void DesktopUpdateController::dispose()
{
    if (_disposed)
        return;
    // Set first, so that nothing triggered by the following steps emits a signal. The release
    // client's dispose() closes the connection used for checks; an installer download has its own
    // and is not ended by it.
    _disposed = true;
    _lifetime.dispose();
    _releaseApi->dispose();
}
