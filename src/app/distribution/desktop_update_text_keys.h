#pragma once

#include "app/distribution/app_build_info.h"
#include "app/distribution/desktop_update_controller.h"

#include <QString>

// The translation keys of the build's install source and of the update
// state, as the about dialog and the developer tools show them.
QString installSourceTextKey(InstallSource source);
QString updateStatusTextKey(DesktopUpdateStatus status);
