#pragma once

#include "app/distribution/app_build_info.h"
#include "app/distribution/desktop_release_manifest.h"
#include "core/common/cancellation_token.h"
#include "core/common/clock.h"
#include "core/net/http_client.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>

// The client of the product API's anonymous release service: the latest
// release for this build, and the download of its installer to a ".part"
// file that gets its final name only after its size and SHA-256 match.
// Nothing is held in memory: chunks go straight to disk and are hashed as
// they are written. The folder is the user's alone (0700, owned by them)
// and the ".part" file is created fresh, never through a link, since the
// installer is later started by its path. A failed or cancelled download
// leaves no ".part" file and never touches an older complete installer.
class DesktopReleaseApi {
public:
    static constexpr Clock::Duration manifestTimeout = std::chrono::seconds(8);
    static constexpr Clock::Duration headTimeout = std::chrono::seconds(20);
    static constexpr Clock::Duration chunkTimeout = std::chrono::seconds(90);
    // The version part of a local installer's name is cut to this many
    // characters, so a long version cannot exceed the system's name limit.
    static constexpr int maxVersionNameLength = 100;
    static constexpr qint64 maxManifestBytes = 1024 * 1024;

    // `downloadDirectory`: the per-user temporary folder; the installer goes
    // into its "lumora-updates" sub-folder.
    DesktopReleaseApi(const QString &baseUrl, Clock &clock, QString downloadDirectory);
    virtual ~DesktopReleaseApi();

    virtual QCoro::Task<DesktopReleaseManifest> fetchLatest(AppBuildInfo buildInfo, bool includeBeta);
    // Returns the verified installer's path. onProgress gets received / size.
    virtual QCoro::Task<QString> downloadInstaller(DesktopReleaseManifest manifest,
                                                   std::function<void(double)> onProgress,
                                                   CancellationToken cancel = CancellationToken());
    // True when `path` is still our own regular file (not a link) in a
    // private folder and its bytes have that SHA-256.
    virtual QCoro::Task<bool> verifyInstaller(QString path, QString sha256);
    virtual void dispose();

    QUrl baseUrl() const { return _baseUrl; }
    QString downloadFolder() const;
    // "Lumora-<version with other characters as _>.exe" in the download folder.
    QString installerPath(const QString &latestVersion) const;

private:
    QCoro::Task<QString> download(DesktopReleaseManifest manifest, std::function<void(double)> onProgress,
                                  CancellationToken cancel);

    QUrl _baseUrl;
    Clock &_clock;
    QString _downloadDirectory;
    HttpClient _http;
};
