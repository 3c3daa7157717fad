#pragma once

#include "core/common/enum_names.h"

#include <QString>

enum class InstallSource { development, microsoftStore, steam, direct, unknown };

template<>
struct EnumNames<InstallSource> {
    static constexpr std::array<std::string_view, 5> names{"development", "microsoftStore", "steam", "direct",
                                                           "unknown"};
};

// The trimmed name of a source; anything else is `unknown`.
InstallSource parseInstallSource(const QString &text);

// The identity of the running build, as the release service is told it.
struct AppBuildInfo {
    QString version;
    int build = 0;
    InstallSource installSource = InstallSource::direct;
    QString architecture;
    // The operating system the installer is for.
    QString platform;

    // "1.7.0+9"
    QString displayVersion() const { return version + QLatin1Char('+') + QString::number(build); }
    // Builds delivered as a download (or run in development) update themselves.
    bool downloadsItsOwnInstaller() const
    {
        return installSource == InstallSource::direct || installSource == InstallSource::development;
    }

    // This build: the build settings, this machine's architecture and system.
    static AppBuildInfo resolve();
};
