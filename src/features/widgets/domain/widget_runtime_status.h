#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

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
    // While `savedAddressPort` is set: the names of the widgets whose
    // browser-source addresses may still carry it, oldest first (the
    // widgets that existed before this run and whose address was not copied
    // during it). The saved port is kept until this is empty after a copy;
    // empty too while the host has not read the widgets yet.
    QStringList widgetsOnSavedPort;
    // After a failed start while no server is bound: the first and the last
    // port that were tried (the same one for a range of one).
    std::optional<std::pair<int, int>> triedPorts;

    bool operator==(const WidgetRuntimeStatus &) const = default;
};
