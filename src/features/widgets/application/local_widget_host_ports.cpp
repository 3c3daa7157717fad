/*
 * Builds the list of ports to try, with a remembered port that lies in the range first and not
 * repeated.
 */
#include "features/widgets/application/local_widget_host_ports.h"

bool LocalWidgetHostPorts::contains(quint16 port) const
{
    return first != 0 && port >= first && port - first < count;
}

QList<quint16> LocalWidgetHostPorts::candidates(std::optional<quint16> remembered) const
{
    QList<quint16> ports;
    const bool rememberedFirst = remembered && contains(*remembered);
    if (rememberedFirst)
        ports.append(*remembered);
    for (int i = 0; i < count; ++i) {
        const int port = first + i;
        if (port > 65535)
            break;
        // With first 17816, count 16 and 17820 remembered: 17820, 17816 to 17819, then 17821 to
        // 17831.
        if (!rememberedFirst || port != *remembered)
            ports.append(static_cast<quint16>(port));
    }
    return ports;
}
