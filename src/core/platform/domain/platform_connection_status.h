#pragma once

#include "core/common/enum_names.h"

#include <QMetaType>

enum class PlatformConnectionStatus {
    unlinked,         // no platform account is linked
    ready,            // linked and idle
    connecting,
    connected,
    waitingForStream, // connected to the platform, but the channel is not live
    reconnecting,
    retryAvailable,   // automatic attempts have stopped; the user may retry
    error,
    disconnected,
};

template <>
struct EnumNames<PlatformConnectionStatus> {
    static constexpr std::array<std::string_view, 9> names{
        "unlinked",     "ready",          "connecting", "connected",   "waitingForStream",
        "reconnecting", "retryAvailable", "error",      "disconnected",
    };
};

// connected, waitingForStream, connecting or reconnecting.
bool isActiveConnectionStatus(PlatformConnectionStatus status);
// The active statuses, retryAvailable and error.
bool isWorthDisconnecting(PlatformConnectionStatus status);

Q_DECLARE_METATYPE(PlatformConnectionStatus)
