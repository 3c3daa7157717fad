#include "connector_fault_harness.h"

#include "connector_road.h"
#include "core/platform/application/platform_connection_manager.h"
#include "core/runtime/lumora_core_runtime.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <random>

using namespace std::chrono_literals;

ConnectorFaultHarness::ConnectorFaultHarness(VirtualClock &clock, ConnectorRoad &road) : _clock(clock), _road(road) {}

bool ConnectorFaultHarness::awaitChannel(ConnectorFaultPeer &peer, int brokenChannels)
{
    auto ready = [&] { return peer.channelsOpened() > brokenChannels && peer.channelOpen(); };
    // The longest reconnect wait of any connector is well below ten minutes.
    for (int second = 0; second < 600; ++second) {
        if (ready())
            return true;
        const int attempts = peer.connectionAttempts();
        QCoreApplication::processEvents();
        _clock.advance(1s);
        // An attempt went out: let it open. One that fails is retried on a
        // later tick of the clock.
        if (peer.connectionAttempts() > attempts || waitUntil([&] { return peer.connectionAttempts() > attempts; }, 2))
            waitUntil(ready, 300);
    }
    return ready();
}

bool ConnectorFaultHarness::awaitStored(ConnectorFaultPeer &peer, int count)
{
    for (int round = 0; round < 100; ++round) {
        _road.settle();
        const QStringList stored = _road.storedPlatformEventIds(peer.platform());
        const auto messages = std::count_if(stored.begin(), stored.end(),
                                            [&](const QString &id) { return !peer.isConnectorOwnEvent(id); });
        if (messages >= count)
            return true;
        waitUntil([] { return false; }, 20);
    }
    return false;
}

FaultRunReport ConnectorFaultHarness::run(ConnectorFaultPeer &peer, const FaultMix &mix)
{
    FaultRunReport report;
    std::mt19937 random(mix.seed);
    std::uniform_real_distribution<double> roll(0.0, 1.0);

    awaitTask(_road.runtime().connectionManager().connect(peer.platform()));
    if (!awaitChannel(peer, 0))
        return report;

    QSet<int> deliveredWhole; // for peers that cannot resume
    int next = 0;
    int highest = -1;
    int channel = peer.channelsOpened();
    // A peer that cannot resume loses what is still on the wire when its
    // channel breaks or goes silent: first let the connector take every
    // message sent whole so far, however long a busy machine needs.
    auto drainWhole = [&] {
        if (peer.resumesInOrder())
            return;
        peer.flush();
        awaitStored(peer, static_cast<int>(deliveredWhole.size()));
    };
    auto breakChannel = [&](auto action) {
        drainWhole();
        const int broken = peer.channelsOpened();
        action();
        awaitChannel(peer, broken);
    };
    while (next < mix.messages) {
        if (peer.channelsOpened() != channel) {
            channel = peer.channelsOpened();
            next = peer.resumeIndex(next);
            // Only what came before the resume point counts as delivered.
            highest = next - 1;
        }
        const double r = roll(random);
        if (r < mix.drop) {
            ++report.torn;
            const int torn = next;
            breakChannel([&] { peer.sendTorn(torn); });
            if (!peer.resumesInOrder())
                ++next; // gone for good
        } else if (r < mix.drop + mix.resend && highest >= 0) {
            ++report.resent;
            std::uniform_int_distribution<int> pick(std::max(0, highest - 30), highest);
            int index = pick(random);
            // Without a resume a torn message never arrived: it cannot be
            // delivered again, only an earlier one can.
            if (!peer.resumesInOrder()) {
                while (index > 0 && !deliveredWhole.contains(index))
                    --index;
            }
            if (peer.resumesInOrder() || deliveredWhole.contains(index))
                peer.send(index);
        } else if (r < mix.drop + mix.resend + mix.stall) {
            ++report.stalls;
            // What was sent before the silence is read before the connector
            // may give the channel up as dead.
            drainWhole();
            const int before = peer.channelsOpened();
            std::uniform_int_distribution<int> seconds(5, 120);
            QCoreApplication::processEvents();
            _clock.advance(std::chrono::seconds(seconds(random)));
            QCoreApplication::processEvents();
            // A connector that watches for silence (a keepalive timeout)
            // dropped the channel: nothing is sent until it is back.
            if (!peer.channelOpen())
                awaitChannel(peer, before);
        } else if (r < mix.drop + mix.resend + mix.stall + mix.close) {
            ++report.closes;
            const bool graceful = random() % 2 == 0;
            breakChannel([&] { peer.close(graceful); });
        } else {
            ++report.sent;
            peer.send(next);
            deliveredWhole.insert(next);
            highest = std::max(highest, next);
            ++next;
        }
        QCoreApplication::processEvents();
    }
    drainWhole();
    report.channels = peer.channelsOpened();

    for (int index = 0; index < mix.messages; ++index) {
        if (peer.resumesInOrder() || deliveredWhole.contains(index))
            report.expected.append(peer.platformEventIdOf(index));
    }
    awaitStored(peer, static_cast<int>(report.expected.size()));
    for (const QString &id : _road.storedPlatformEventIds(peer.platform()))
        (peer.isConnectorOwnEvent(id) ? report.connectorEvents : report.stored).append(id);

    return report;
}
