#pragma once

#include "support/fake_http_server.h"

#include <QByteArray>
#include <QString>

// The product API's release service on a FakeHttpServer: the manifest at
// "desktop/releases/latest" and one installer under its own path.
class FakeReleaseService {
public:
    static constexpr const char *releaseId = "0123abcd-0123-4567-89ab-0123456789ab";

    explicit FakeReleaseService(Clock *clock = nullptr);

    // "http://127.0.0.1:<port>/api/v1"
    QString baseUrl() const;
    FakeHttpServer &server() { return _server; }

    // A valid manifest of an optional update to `latestVersion` whose
    // installer is `installer` (size and SHA-256 taken from the bytes).
    static Json manifest(const QString &latestVersion, const QByteArray &installer);
    void setManifest(const Json &manifest);
    // The installer's answer (by default the bytes, whole, with their length).
    void setInstallerAnswer(FakeResponse answer);
    static QString installerPath();

private:
    FakeHttpServer _server;
};
