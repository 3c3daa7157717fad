#pragma once

#include <QString>

#include <optional>

// The loopback widget runtime as the studio sees it: whether its server is
// bound, where, and "portUnavailable" after a failed start while no server
// is bound.
struct WidgetRuntimeStatus {
    static constexpr int preferredPort = 17816;

    bool running = false;
    QString host = QStringLiteral("127.0.0.1");
    int port = preferredPort;
    std::optional<QString> error;
};
