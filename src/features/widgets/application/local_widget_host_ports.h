#pragma once

#include <QList>

#include <optional>

class WidgetAddressStore;
class WidgetHostPortStore;

// The ports the loopback host tries, in order: the range from `first`,
// `count` of them (none above 65535), with the remembered port moved to the
// front when that one is in the range. A browser source keeps the address,
// port included, that was copied at some start, so coming back to that port
// matters more than the range's order. `first` 0 asks the system for any
// free port.
struct LocalWidgetHostPorts {
    quint16 first = 17816;
    int count = 16;
    // Where the remembered port is kept; none keeps nothing.
    WidgetHostPortStore *memory = nullptr;
    // Where the port of each widget's last copied address is kept; the host
    // also serves those ports while they are free. None keeps nothing.
    WidgetAddressStore *addresses = nullptr;

    QList<quint16> candidates(std::optional<quint16> remembered) const;
    bool contains(quint16 port) const;
};
