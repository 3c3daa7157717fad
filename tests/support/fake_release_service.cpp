/*
 * Serves a release manifest and an installer from a local HTTP server. The constructor adds no
 * routes, so a test calls setManifest and setInstallerAnswer before its client asks. The static
 * manifest() only builds JSON and can be altered before it is set.
 */
#include "support/fake_release_service.h"

#include <QCryptographicHash>

FakeReleaseService::FakeReleaseService(Clock *clock) : _server(clock) {}

QString FakeReleaseService::baseUrl() const { return _server.url(QStringLiteral("/api/v1")).toString(); }

QString FakeReleaseService::installerPath()
{
    return QStringLiteral("/api/v1/desktop/releases/%1/installer").arg(QLatin1String(releaseId));
}

Json FakeReleaseService::manifest(const QString &latestVersion, const QByteArray &installer)
{
    Json json = Json::object();
    json["policy"] = "optional";
    json["updateAvailable"] = true;
    json["updateRequired"] = false;
    json["checkedAt"] = "2026-12-14T10:00:00Z";
    json["currentVersion"] = "0.1.0";
    json["currentBuild"] = 1;
    json["latestVersion"] = latestVersion;
    json["latestBuild"] = 2;
    json["latestIsBeta"] = false;
    json["minimumSupportedVersion"] = "0.0.1";
    json["minimumSupportedBuild"] = 0;
    json["betaUpdatesEnabled"] = false;
    // The blanks at both ends belong to the value, so a reader that trims gets "Faster chat.".
    json["latestReleaseNotes"] = "  Faster chat.  ";
    // The URL is relative: appended to baseUrl() and a slash, it names the route of
    // installerPath(). Size and hash must match the bytes the installer route answers.
    json["directInstaller"] = Json{
        {"url", QStringLiteral("desktop/releases/%1/installer").arg(QLatin1String(releaseId))},
        {"filename", "Lumora-Setup.exe"},
        {"size", installer.size()},
        {"sha256", QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex())}};
    return json;
}

void FakeReleaseService::setManifest(const Json &manifest)
{
    _server.route("GET", QStringLiteral("/api/v1/desktop/releases/latest"), FakeResponse::json(200, manifest));
}

void FakeReleaseService::setInstallerAnswer(FakeResponse answer)
{
    _server.route("GET", installerPath(), std::move(answer));
}
