/*
 * Turns install sources and update states into fixed translation keys with two plain switches;
 * looking up the text is left to the caller.
 */
#include "app/distribution/desktop_update_text_keys.h"

QString installSourceTextKey(InstallSource source)
{
    switch (source) {
    case InstallSource::development:
        return QStringLiteral("ui.development_4c17aa");
    case InstallSource::microsoftStore:
        return QStringLiteral("ui.microsoftStore_9e774e");
    case InstallSource::steam:
        return QStringLiteral("ui.steam_4ebc18");
    case InstallSource::direct:
        return QStringLiteral("ui.directDownload_9f5371");
    case InstallSource::unknown:
        // Falls to the return below, which also covers a value outside the named enumerators.
        break;
    }
    return QStringLiteral("ui.unknown_bc7819");
}

QString updateStatusTextKey(DesktopUpdateStatus status)
{
    switch (status) {
    case DesktopUpdateStatus::idle:
        return QStringLiteral("ui.updateStateNotChecked");
    case DesktopUpdateStatus::checking:
        return QStringLiteral("ui.checking_97876b");
    case DesktopUpdateStatus::upToDate:
        return QStringLiteral("ui.updateStateUpToDate");
    case DesktopUpdateStatus::optional:
        return QStringLiteral("ui.updateAvailable_21f186");
    case DesktopUpdateStatus::required:
        return QStringLiteral("ui.updateRequired_f440d8");
    case DesktopUpdateStatus::unavailable:
        // There is no default label, so compilers that warn about unhandled enumerators can point
        // here when a state is added.
        break;
    }
    return QStringLiteral("ui.unavailable_2c9c1f");
}
