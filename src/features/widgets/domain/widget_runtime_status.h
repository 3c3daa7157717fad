#pragma once

#include <QList>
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
    // While the server runs: the names of the widgets, oldest first, whose
    // browser-source address carries a port this run does not serve (the
    // saved one, or another port a copy made in an earlier run carries that
    // another program holds now). Empty while the host has not read the
    // widgets yet.
    QStringList widgetsOnSavedPort;
    // After a failed start while no server is bound: the first and the last
    // port that were tried (the same one for a range of one).
    std::optional<std::pair<int, int>> triedPorts;
    // While the server runs: the ports, lowest first, that the addresses of
    // `widgetsOnSavedPort` carry; before the widgets are read, every port
    // some copied address may carry that this run does not serve. The
    // widgets screen tells the streamer while this is not empty.
    QList<int> unreachedAddressPorts;

    bool operator==(const WidgetRuntimeStatus &) const = default;
};
