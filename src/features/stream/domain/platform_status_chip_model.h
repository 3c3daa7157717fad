#pragma once

#include "core/platform/domain/platform_connection.h"

#include <QList>
#include <QString>

#include <optional>

// What a platform's status chip in the workspace header says and does.
struct PlatformStatusChipModel {
    enum class Press { openConnections, connect, nothing };

    // The keys of the chip's label ("ui.live_65c821") and of its tooltip
    // (translated by the caller, with the "platform" argument where it has one).
    static QString labelKey(PlatformConnectionStatus status);
    static QString tooltipKey(PlatformConnectionStatus status, StreamPlatform platform);
    // Unlinked opens the connections screen; ready, retry, error and
    // offline connect; the rest do nothing and show no click cursor.
    static Press press(PlatformConnectionStatus status);
    static bool isActionable(PlatformConnectionStatus status) { return press(status) != Press::nothing; }
};

// "Connect all": enabled when a linked connection is not active; shown
// with the accent look when, in addition, none is active.
struct ConnectAllState {
    bool enabled = false;
    bool highlighted = false;

    static ConnectAllState of(const QList<PlatformConnection> &connections);
};
