#pragma once

#include "ui/design_system/controls/lumora_chip.h"
#include "core/platform/domain/platform_connection.h"

#include <QColor>
#include <QString>

#include <optional>

// How every card reads a connection status: the groups that decide its main
// button, and the label key and tone of its status chip.

// connecting, connected, waitingForStream, reconnecting.
bool isConnectionActive(PlatformConnectionStatus status);
// retryAvailable, error.
bool connectionNeedsRetry(PlatformConnectionStatus status);
// A platform without a connection counts as unlinked.
PlatformConnectionStatus connectionStatusOf(const std::optional<PlatformConnection> &connection);

// The localization key of the status label ("ui.notLinked_0196fd"…).
QString connectionStatusLabelKey(PlatformConnectionStatus status);
LumoraChipTone connectionStatusTone(PlatformConnectionStatus status);
// The localization key of the Kick card's status label.
QString kickConnectionStatusLabelKey(PlatformConnectionStatus status);

