#pragma once

#include "app/distribution/app_build_info.h"
#include "app/distribution/desktop_release_api.h"
#include "app/distribution/desktop_release_manifest.h"
#include "app/distribution/desktop_update_preferences.h"
#include "core/auth/domain/system_browser.h"
#include "core/common/enum_names.h"
#include "core/common/lifetime_guard.h"

#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

enum class DesktopUpdateStatus { idle, checking, upToDate, optional, required, unavailable };

template<>
struct EnumNames<DesktopUpdateStatus> {
    static constexpr std::array<std::string_view, 6> names{"idle", "checking", "upToDate", "optional", "required",
                                                           "unavailable"};
};

struct DesktopUpdateSnapshot {
    DesktopUpdateStatus status = DesktopUpdateStatus::idle;
    AppBuildInfo buildInfo;
    std::optional<DesktopReleaseManifest> manifest;
    std::optional<QString> error;
};

// Everything the program knows about updates: the running build, the beta
// choice, the last release check, and the in-program download and start of
// an installer (for builds delivered as a download; other builds send the
// streamer to the web site). Every change ends with changed(), except where
// a method says otherwise. Results that arrive after dispose() change nothing.
class DesktopUpdateController final : public QObject {
    Q_OBJECT

public:
    using ExitHandler = std::function<QCoro::Task<void>()>;

    // `opener` opens addresses and files with the system's default handler.
    DesktopUpdateController(std::unique_ptr<DesktopReleaseApi> releaseApi, AppBuildInfo buildInfo,
                            DesktopUpdatePreferencesStore preferencesStore, SystemBrowser &opener,
                            QUrl websiteUrl, QObject *parent = nullptr);
    ~DesktopUpdateController() override;

    QCoro::Task<void> initialize();
    QCoro::Task<void> checkForUpdates();
    QCoro::Task<void> checkRealBackend() { return checkForUpdates(); }
    QCoro::Task<void> setReceiveBetaUpdates(bool value);
    // Developer tools: the state a release check with that outcome gives
    // (an update is a made-up release one build ahead, without an
    // installer), kept until the next real check. Ignored while a check runs.
    void simulateUpToDate();
    void simulateOptionalUpdate();
    void simulateRequiredUpdate();
    void simulateUnavailable(const QString &error);
    bool isSimulated() const { return _simulated; }
    QCoro::Task<void> openUpdateDestination();
    void showDownloadDialog();
    void dismissDownloadDialog();
    QCoro::Task<void> installDownloadedUpdate();
    void dispose();

    void setExitHandler(ExitHandler handler) { _exitHandler = std::move(handler); }

    const DesktopUpdateSnapshot &snapshot() const { return _snapshot; }
    const DesktopUpdatePreferences &preferences() const { return _preferences; }
    // The name the preferences file was kept under when it could not be read.
    const std::optional<QString> &preferencesSetAside() const { return _preferencesStore.setAside(); }
    bool isChecking() const { return _isChecking; }
    const std::optional<QString> &statusMessage() const { return _statusMessage; }
    bool isDownloading() const { return _isDownloading; }
    bool downloadDialogVisible() const { return _downloadDialogVisible; }
    double downloadProgress() const { return _downloadProgress; }
    const std::optional<QString> &downloadError() const { return _downloadError; }
    const std::optional<QString> &downloadedInstaller() const { return _downloadedInstaller; }
    const std::optional<QString> &downloadedVersion() const { return _downloadedVersion; }
    bool isDisposed() const { return _disposed; }

    bool canUpdate() const;
    // None for builds that download their own installer.
    std::optional<QUrl> updateDestination() const;

Q_SIGNALS:
    void changed();

private:
    void notify();
    void simulate(DesktopUpdateStatus status, std::optional<QString> error);
    void onProgress(double fraction);
    // Built outside the coroutine: g++ 12 miscompiles capturing lambdas there.
    std::function<void(double)> progressReporter();

    std::unique_ptr<DesktopReleaseApi> _releaseApi;
    DesktopUpdatePreferencesStore _preferencesStore;
    SystemBrowser &_opener;
    QUrl _websiteUrl;
    DesktopUpdateSnapshot _snapshot;
    DesktopUpdatePreferences _preferences;
    bool _isChecking = false;
    bool _simulated = false;
    std::optional<QString> _statusMessage;
    bool _isDownloading = false;
    bool _downloadDialogVisible = false;
    double _downloadProgress = 0;
    std::optional<QString> _downloadError;
    std::optional<QString> _downloadedInstaller;
    std::optional<QString> _downloadedVersion;
    ExitHandler _exitHandler;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
