#pragma once

#include "core/common/json.h"

#include <QString>

#include <optional>

// An installer the program may download itself: a path relative to the API
// base, the name shown to the user, its exact size and SHA-256 (lower-case).
class DirectInstaller {
public:
    static constexpr qint64 maxSizeBytes = 838'860'800; // 800 MiB

    DirectInstaller(QString url, QString filename, qint64 size, QString sha256)
        : _url(std::move(url)), _filename(std::move(filename)), _size(size), _sha256(std::move(sha256))
    {
    }

    // None for null or absent; FormatException "Invalid installer manifest."
    // for a value that is not an object, "Invalid installer metadata." for
    // any field that breaks its rule.
    static std::optional<DirectInstaller> tryParse(const Json *value);

    const QString &url() const { return _url; }
    const QString &filename() const { return _filename; }
    qint64 size() const { return _size; }
    const QString &sha256() const { return _sha256; }

private:
    QString _url;
    QString _filename;
    qint64 _size;
    QString _sha256;
};

// The release service's answer to an update check, validated as a whole: a
// malformed or self-contradictory answer is a FormatException with a fixed
// English message, never a partial manifest. Integer fields must be JSON
// integers (9.0 is refused); versions are only shown, never compared.
class DesktopReleaseManifest {
public:
    static DesktopReleaseManifest fromJson(const Json &json);

    const QString &currentVersion() const { return _currentVersion; }
    const QString &latestVersion() const { return _latestVersion; }
    bool latestIsBeta() const { return _latestIsBeta; }
    const std::optional<QString> &latestReleaseNotes() const { return _latestReleaseNotes; }
    const QString &minimumSupportedVersion() const { return _minimumSupportedVersion; }
    bool updateAvailable() const { return _updateAvailable; }
    bool updateRequired() const { return _updateRequired; }
    const std::optional<DirectInstaller> &directInstaller() const { return _directInstaller; }

private:
    DesktopReleaseManifest() = default;

    QString _currentVersion;
    QString _latestVersion;
    bool _latestIsBeta = false;
    std::optional<QString> _latestReleaseNotes;
    QString _minimumSupportedVersion;
    bool _updateAvailable = false;
    bool _updateRequired = false;
    std::optional<DirectInstaller> _directInstaller;
};
