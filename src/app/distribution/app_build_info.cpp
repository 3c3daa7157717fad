/*
 * Gathers version, build number, install source, architecture and platform into one value.
 */
#include "app/distribution/app_build_info.h"

#include "core/config/build_settings.h"

#include <QSysInfo>

InstallSource parseInstallSource(const QString &text)
{
    const auto source = fromName<InstallSource>(QStringView(text.trimmed()));
    return source && *source != InstallSource::unknown ? *source : InstallSource::unknown;
}

AppBuildInfo AppBuildInfo::resolve()
{
    AppBuildInfo info;
    info.version = BuildSettings::version();
    info.build = BuildSettings::buildNumber();
    const QString source = BuildSettings::installSource();
    // A blank setting means direct; other text that matches no name becomes unknown.
    info.installSource = source.trimmed().isEmpty() ? InstallSource::direct : parseInstallSource(source);
    const QString cpu = QSysInfo::currentCpuArchitecture();
    // Only Qt's "x86_64" is renamed; other names, such as "arm64", pass through.
    info.architecture = cpu == QLatin1String("x86_64") ? QStringLiteral("x64") : cpu;
#ifdef Q_OS_WIN
    info.platform = QStringLiteral("windows");
#else
    info.platform = QSysInfo::kernelType();
#endif
    return info;
}
