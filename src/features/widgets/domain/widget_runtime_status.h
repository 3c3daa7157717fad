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
    // While the server runs on another port than the one the streamer's
    // saved browser-source addresses carry (that port was taken at this
    // start): the saved addresses' port. Those addresses reach nothing until
    // they are copied again or the port is free at a later start.
    std::optional<int> savedAddressPort;

    bool operator==(const WidgetRuntimeStatus &) const = default;
};
