// The meta-object code of the settings screen's ports.
#include "features/settings/application/settings_account_port.h"
#include "features/settings/application/settings_core_port.h"
#include "features/settings/application/settings_overlay_port.h"
#include "features/settings/application/settings_update_port.h"
#include "features/settings/application/settings_window_port.h"

#include "moc_settings_account_port.cpp"
#include "moc_settings_core_port.cpp"
#include "moc_settings_overlay_port.cpp"
#include "moc_settings_update_port.cpp"
#include "moc_settings_window_port.cpp"
